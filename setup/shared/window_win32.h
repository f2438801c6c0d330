// Small window helpers that the installer's and the uninstaller's windows share.
#pragma once
#include <windows.h>

#include <string>

// A field's text; the buffer it passed through is wiped (for passwords).
std::string WipedFieldText(HWND window, int id);

// Keyboard and mouse messages, client and non-client: what a window that
// waits for something else drops.
bool IsUserInputMessage(UINT msg);
