// The wizard window's Win32 routines (see wizard.h for RunWizard).
#pragma once
#include <windows.h>

#include <richedit.h>

#include <string>

// Creates fonts, the wizard window (window 1) and its controls, hides the
// controls of the later pages and shows the window; nullptr when the window or
// a control cannot be made (then no window exists).
HWND OpenWizardWindow(const std::string& title);
// The colour messages go to the control colour handler; 0 (default
// processing) for every other message.
LRESULT WizardWindowCallback(HWND window, UINT message, WPARAM first, LPARAM second);
// Fills read-only editor control with the file's text (rich text for .rtf,
// else plain text); nothing when the file cannot be opened. 0.
int LoadTextFile(int control, const std::string& path);
// The stream-in reader: cookie is the file's handle.
DWORD CALLBACK StreamInCallback(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* got);
// Paints what waits to be painted; drops keys, mouse input, button commands
// and close requests that came meanwhile.
void DrainUserInput();
