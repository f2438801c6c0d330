// The logon seam of the login-window tests (installer and uninstaller): a
// logon that records its calls and fails as often as asked, and the driving
// of a login window from a second thread, and its layout read back.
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

// The pixel height of a font of this many points on the screen.
inline std::string ScreenPointHeight(int points)
{
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return std::to_string(-MulDiv(points, dpi, 72));
}

// A login window as text: its client size; each of its six controls
// (numbers first .. first + 5) with place, size, text, "hidden" for the
// password field and "tab" for a tab stop; the order of the children
// (first on top); the login button's font.
inline std::vector<std::string> LoginWindowLayout(HWND w, int first, int password, int button)
{
    std::vector<std::string> layout;
    RECT client;
    GetClientRect(w, &client);
    layout.push_back("client " + std::to_string(client.right) + "x" + std::to_string(client.bottom));
    for (int id = first; id <= first + 5; ++id) {
        HWND c = DrvFindControl(w, id);
        if (!c) {
            layout.push_back(std::to_string(id) + " missing");
            continue;
        }
        RECT r = DrvScreenRect(c);
        MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
        const LONG style = GetWindowLongA(c, GWL_STYLE);
        const bool hidden = id == password && (style & ES_PASSWORD) != 0;
        layout.push_back(std::to_string(id) + " " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + " '" +
                         DrvGetText(c) + "'" + (hidden ? " hidden" : "") + ((style & WS_TABSTOP) ? " tab" : ""));
    }
    std::string order = "order";
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        order += " " + std::to_string(GetDlgCtrlID(c));
    layout.push_back(order);
    LOGFONTA font = {};
    DWORD_PTR handle = 0;
    SendMessageTimeoutA(DrvFindControl(w, button), WM_GETFONT, 0, 0, SMTO_ABORTIFHUNG, 5000, &handle);
    GetObjectA(reinterpret_cast<HFONT>(handle), sizeof font, &font);
    layout.push_back(std::to_string(button) + " font " + font.lfFaceName + (font.lfWeight >= FW_BOLD ? " bold" : "") +
                     " " + std::to_string(font.lfHeight));
    return layout;
}
