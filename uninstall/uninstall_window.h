// The uninstaller's windows (Windows only); the program body is in
// uninstaller_win32.h.
#pragma once
#include <windows.h>

// Start and end of the window module: the window's icon and the SetupIo
// whose status line and waits pass through the window (UninstallProgramIo);
// at the end the window's fonts and brush are released.
void UninstallWindowStart(HINSTANCE instance);
void UninstallWindowEnd();
// Builds and shows the uninstall window from the loaded texts; nullptr on failure.
HWND OpenUninstallWindow();
// The administrator login window with its own loop; the token it obtains
// stays in the program's state until the end. Returns 0.
int RunUninstallLogin();
// The uninstall window's event loop, until the run ends or is cancelled;
// then the logon ends and the window goes.
void RunUninstallWindow();

// The program's state and the SetupIo of its window, reachable from tests:
// the text table the windows show, the logon token RunUninstallLogin leaves.
struct UninstallState;
struct SetupIo;
UninstallState& UninstallProgramState();
SetupIo& UninstallProgramIo();
