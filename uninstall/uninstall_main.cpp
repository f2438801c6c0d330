/*
 * Entry point that hands the program instance to UninstallerMain and returns its result.
 */
#include <windows.h>

#include "uninstaller_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return UninstallerMain(instance); }
