// The uninstaller program on Win32.
#pragma once
#include <windows.h>

// The whole program: start-up, window, event loop, end. Returns 0.
int UninstallerMain(HINSTANCE instance);
