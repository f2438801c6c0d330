// The logon seam of the login-window tests (installer and uninstaller): a
// logon that records its calls and fails as often as asked, and the driving
// of a login window from a second thread.
#pragma once
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "logon.h"
#include "windriver.h"

struct FakeLogon {
    std::vector<std::string> calls;  // user|domain|password
    int failuresLeft = 0;
    HANDLE lastToken = nullptr;
    HANDLE nextToken = nullptr;  // handed out by the next successful logon when set
    int impersonations = 0;
    int impersonationFailures = 0;  // impersonations still to fail
};

inline FakeLogon& Fake()
{
    static FakeLogon f;
    return f;
}

inline void* FakeLogonCall(const std::string& user, const std::string& domain, const std::string& password)
{
    Fake().calls.push_back(user + "|" + domain + "|" + password);
    if (Fake().failuresLeft > 0) {
        --Fake().failuresLeft;
        return nullptr;
    }
    // A real handle that EndLogon may close.
    Fake().lastToken = Fake().nextToken ? Fake().nextToken : CreateEventA(nullptr, FALSE, FALSE, nullptr);
    Fake().nextToken = nullptr;
    return Fake().lastToken;
}

// The impersonation seam beside it: the fake token is no real logon token, so
// the real impersonation would refuse it.
inline int FakeImpersonateCall(void*)
{
    ++Fake().impersonations;
    if (Fake().impersonationFailures == 0) return 1;
    --Fake().impersonationFailures;
    return 0;
}

// Runs a login window on this thread (runWindow) while script drives it from
// a second one; whatever goes wrong, the driver closes the window so the loop
// ends. "" when the window with this title came, else what went wrong.
template <typename RunWindow, typename Script>
std::string DriveLoginWindow(const std::string& title, RunWindow runWindow, Script script)
{
    std::string failure;
    std::thread driver([&] {
        HWND w = DrvFindWindow(title.c_str(), 10000);
        if (!w) {
            failure = "login window not found";
            return;
        }
        if (!script(w)) DrvClose(w);
    });
    runWindow();
    driver.join();
    return failure;
}
