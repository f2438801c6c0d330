// The uninstaller's windows and its program body (Windows only).
#pragma once
#include <windows.h>

// Builds and shows the uninstall window from the loaded texts; nullptr on failure.
HWND OpenUninstallWindow();
// The administrator login window with its own loop; the token it obtains
// stays in the program's state until the end. Returns 0.
int RunUninstallLogin();
// The whole program: start-up, window, event loop, end. Returns 0.
int UninstallerMain(HINSTANCE instance);

// The program's state and the SetupIo of its window, reachable from tests:
// the text table the windows show, the logon token RunUninstallLogin leaves.
struct UninstallState;
struct SetupIo;
UninstallState& UninstallProgramState();
SetupIo& UninstallProgramIo();
