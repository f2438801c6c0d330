#include <windows.h>

#include "uninstall_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return UninstallerMain(instance); }
