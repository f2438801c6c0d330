// The wizard window's Win32 routines (see wizard.h for RunWizard).
#pragma once
#include <windows.h>

#include <string>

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
