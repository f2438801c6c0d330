// The install wizard on Win32: its window, pages and event loop.
#pragma once
#include <windows.h>

#include <string>

struct InstallState;
struct SetupIo;

// Opens the wizard, prepares it, runs its event loop until the quit flag is
// set and closes it: 1, or 0 when its window cannot be made (nothing is
// shown then).
int RunWizard(InstallState& state, const SetupIo& io);

// Shows the install page's newest progress position when one still waits
// for its turn; called before a box or the login window stops the run, so
// that the bar does not stand short of where the install got.
void ShowWaitingProgress();

// Creates fonts, the wizard window (window 1) and its controls, hides the
// controls of the later pages and shows the window; nullptr when the window or
// a control cannot be made (then no window exists).
HWND OpenWizardWindow(const std::string& title);
// The colour messages go to the control colour handler; 0 (default
// processing) for every other message.
LRESULT WizardWindowCallback(HWND window, UINT message, WPARAM first, LPARAM second);
// Paints what waits to be painted; drops keys, mouse input, button commands
// and close requests that came meanwhile.
void DrainUserInput();
