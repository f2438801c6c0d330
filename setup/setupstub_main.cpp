// setupstub: the stub of a self-extracting setup.
#include <windows.h>

#include "installer.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return InstallerMain(); }
