// The login window of both programs: a frame, user and password fields with
// their labels and a login button, centred over the screen. While it is
// open, keyboard and mouse input to the program's other windows is dropped.
#pragma once
#include <string>

#include "logon.h"

// What differs between the programs' login windows.
struct LoginWindowSpec {
    const char* className = nullptr;
    int windowId = 0;  // the window's own number (GWLP_ID); 0 leaves it unset
    // Control numbers.
    int frame = 0, userLabel = 0, user = 0, passwordLabel = 0, password = 0, login = 0;
    // The frame made after the fields and clipped by them, so that it never
    // paints over them; else it is made first.
    bool frameUnderFields = false;
};

// What the login button does with the user name and the password (which it
// may wipe; it is wiped after the call in any case): true when the logon
// succeeded and the window ends, false to show the failure box and empty
// both fields.
using LoginAction = bool (*)(void* context, const std::string& user, std::string& password);

// Shows the login window (title " " + texts.window) and runs it until a
// logon succeeds (true) or the window is closed (false; also when it cannot
// be made). A WM_QUIT that comes meanwhile ends it and is posted again.
bool RunLoginWindow(const LoginWindowSpec& spec, const LoginTexts& texts, LoginAction action, void* context);

// The installer's login window (window 5): a successful logon replaces an
// earlier one in state (whose token is closed once the new one is in force)
// and sets state.flag; a failed one leaves the earlier logon as it was.
// Returns 0.
int RunSetupLogin(LogonState& state, const LoginTexts& texts);
