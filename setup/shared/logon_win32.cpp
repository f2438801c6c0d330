#include <windows.h>

#include "logon.h"
#include "scoped_win32.h"
#include "window_win32.h"

namespace {

// The seams in force (all null: the real calls).
LogonSeams& Seams()
{
    static LogonSeams seams;
    return seams;
}

// Overwrites a text's bytes before it is dropped.
void Wipe(std::string& text)
{
    if (!text.empty()) SecureZeroMemory(&text[0], text.size());
    text.clear();
}

void* RealLogon(const std::string& user, const std::string& domain, const std::string& password)
{
    HANDLE token = nullptr;
    if (!LogonUserA(user.c_str(), domain.c_str(), password.c_str(), LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT,
                    &token))
        return nullptr;
    return token;
}

int RealImpersonate(void* token) { return ImpersonateLoggedOnUser(static_cast<HANDLE>(token)) ? 1 : 0; }

// ---- The login window ------------------------------------------------------

const char kLoginClass[] = "ParlinSetupLogin";
constexpr int kLoginWindow = 5;
enum { kUserLabel = 59, kUserField = 60, kPasswordLabel = 61, kPasswordField = 62, kLoginButton = 63, kFrame = 64 };

// What the window's procedure saw since the loop last looked.
struct LoginWindow {
    HWND window = nullptr;
    bool closeRequested = false;
    bool loginPressed = false;
    ScopedFont buttonFont;  // outlives the window: deleted after it
};

LRESULT CALLBACK LoginProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* w = reinterpret_cast<LoginWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (msg) {
        case WM_NCCREATE:
            SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
            break;
        case WM_CLOSE:
            if (w) w->closeRequested = true;
            PostMessageA(hwnd, WM_NULL, 0, 0);  // wakes the loop when the request came as a sent message
            return 0;
        case WM_COMMAND:
            if (w && LOWORD(wp) == kLoginButton && HIWORD(wp) == BN_CLICKED) {
                w->loginPressed = true;
                PostMessageA(hwnd, WM_NULL, 0, 0);
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND AddControl(HWND parent, const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h,
                DWORD exStyle = 0)
{
    HWND c = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    if (c) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return c;
}

// Builds the window hidden, shows it when complete; false when it cannot be made.
bool OpenSetupLoginWindow(LoginWindow& w, const LoginTexts& texts)
{
    WNDCLASSA wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.lpfnWndProc = LoginProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kLoginClass;
    RegisterClassA(&wc);  // fails harmlessly when already registered

    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_POPUP;
    RECT r = {0, 0, 260, 135};
    AdjustWindowRect(&r, style, FALSE);
    int width = r.right - r.left, height = r.bottom - r.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    std::string title = " " + texts.window;
    w.window = CreateWindowExA(0, kLoginClass, title.c_str(), style, x, y, width, height, nullptr, nullptr,
                               GetModuleHandleA(nullptr), &w);
    if (!w.window) return false;
    SetWindowLongPtrA(w.window, GWLP_ID, kLoginWindow);

    AddControl(w.window, "STATIC", "", 0, kFrame, 10, 10, 240, 85, WS_EX_STATICEDGE);
    AddControl(w.window, "STATIC", texts.user.c_str(), SS_RIGHT, kUserLabel, 20, 27, 90, 15);
    AddControl(w.window, "EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, kUserField, 115, 25, 120, 20, WS_EX_CLIENTEDGE);
    AddControl(w.window, "STATIC", texts.password.c_str(), SS_RIGHT, kPasswordLabel, 20, 62, 90, 15);
    AddControl(w.window, "EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, kPasswordField, 115, 60, 120, 20,
               WS_EX_CLIENTEDGE);
    HWND button =
        AddControl(w.window, "BUTTON", texts.login.c_str(), WS_TABSTOP | BS_PUSHBUTTON, kLoginButton, 90, 104, 80, 22);
    HDC dc = GetDC(nullptr);
    int pixels = -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
    w.buttonFont.Reset(CreateFontA(pixels, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "System"));
    if (button && w.buttonFont) SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(w.buttonFont.Get()), FALSE);
    ShowWindow(w.window, SW_SHOW);
    SetFocus(GetDlgItem(w.window, kUserField));
    return true;
}

// One press of the login button: true when the logon succeeded.
bool TryLogon(LoginWindow& w, LogonState& state, const LoginTexts& texts)
{
    std::string user = WipedFieldText(w.window, kUserField);
    std::string password = WipedFieldText(w.window, kPasswordField);
    SetDlgItemTextA(w.window, kPasswordField, "");
    // The earlier logon stays in force until the new one has taken over.
    void* token = LogonAsUser(user, ".", password);
    if (token) {
        ReleaseLogonToken(state.token);
        state.token = token;
        state.flag = 1;
        return true;
    }
    MessageBoxA(w.window, texts.errorText.c_str(), texts.errorTitle.c_str(), MB_OK | MB_ICONERROR);
    SetDlgItemTextA(w.window, kUserField, "");
    SetDlgItemTextA(w.window, kPasswordField, "");
    return false;
}

}  // namespace

void SetLogonSeams(const LogonSeams& seams) { Seams() = seams; }

int IsAdministrator()
{
    if (Seams().isAdministrator) return Seams().isAdministrator();
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, 0xF000F);
    if (!manager) return 0;
    CloseServiceHandle(manager);
    return 1;
}

void* LogonAsUser(const std::string& user, const std::string& domain, std::string& password)
{
    std::string where = domain.empty() ? "." : domain;
    void* token = Seams().logon ? Seams().logon(user, where, password) : RealLogon(user, where, password);
    Wipe(password);
    if (!token) return nullptr;
    // Without the impersonation the logon is no use: the thread stays as it was.
    if (!(Seams().impersonate ? Seams().impersonate(token) : RealImpersonate(token))) {
        CloseHandle(static_cast<HANDLE>(token));
        return nullptr;
    }
    return token;
}

void ReleaseLogonToken(void* token)
{
    if (token) CloseHandle(static_cast<HANDLE>(token));
}

void EndLogon(void* token)
{
    RevertToSelf();
    if (token) CloseHandle(static_cast<HANDLE>(token));
}

int RunSetupLogin(LogonState& state, const LoginTexts& texts)
{
    LoginWindow w;
    if (!OpenSetupLoginWindow(w, texts)) return 0;
    MSG msg = {};
    while (!w.closeRequested && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        bool ours = msg.hwnd == w.window || IsChild(w.window, msg.hwnd);
        if (!ours && IsUserInputMessage(msg.message)) continue;  // other windows' events are dropped
        if (ours && IsDialogMessageA(w.window, &msg)) {
            // handled: Tab and the like
        } else {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (w.loginPressed) {
            w.loginPressed = false;
            if (TryLogon(w, state, texts)) break;
        }
    }
    if (msg.message == WM_QUIT) PostQuitMessage(static_cast<int>(msg.wParam));
    DestroyWindow(w.window);
    return 0;
}
