// The uninstaller's windows: the uninstall window with its event loop and the
// administrator login window. The program's body is in uninstaller_win32.cpp.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "display_throttle.h"
#include "logon.h"
#include "scoped_win32.h"
#include "uninstall_window.h"
#include "uninstaller.h"
#include "window_win32.h"

namespace {

const char kWindowClass[] = "ParlinUninstall";
const char kPanelClass[] = "ParlinUninstallHeader";
const char kLoginClass[] = "ParlinUninstallLogin";

void ShowStatusText(void* context, const std::string& text);

struct UninstallProgram {
    UninstallState state;
    SetupIo io;
    HWND window = nullptr;
    HWND statusBar = nullptr;
    HICON icon = nullptr;
    ScopedBrush white;
    std::vector<ScopedFont> fonts;
    bool running = false;  // inside the run: presses wait for its end
    // Every file of the run passes through the status line: it is redrawn
    // at most every few tens of milliseconds with the newest text, and the
    // last text stands when the run ends or waits.
    DisplayThrottle<std::string> status{ShowStatusText};
};

UninstallProgram& Program()
{
    static UninstallProgram program;
    return program;
}

HFONT MakeFont(const char* face, int points, bool bold)
{
    HDC dc = GetDC(nullptr);
    const int pixels = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
    HFONT f = CreateFontA(pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
    if (f) Program().fonts.emplace_back(f);
    return f;
}

HWND AddControl(HWND parent, const char* cls, const std::string& text, DWORD style, int id, int x, int y, int w, int h,
                HFONT font = nullptr, DWORD exStyle = 0)
{
    HWND c = CreateWindowExA(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    if (c) {
        HGDIOBJ f = font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT);
        SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
    }
    return c;
}

void RegisterClassOnce(const char* name, WNDPROC proc, HBRUSH background)
{
    WNDCLASSA wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClassA(&wc);  // fails harmlessly when already registered
}

// A top-level window of the given inner size, centred, hidden.
HWND CreateCentred(const char* cls, const std::string& title, DWORD style, int width, int height, void* param)
{
    RECT r = {0, 0, width, height};
    AdjustWindowRect(&r, style, FALSE);
    const int w = r.right - r.left, h = r.bottom - r.top;
    return CreateWindowExA(0, cls, title.c_str(), style, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                           (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, nullptr, GetModuleHandleA(nullptr),
                           param);
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_CTLCOLORSTATIC) {
        SetBkColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(Program().white.Get());
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void Show(int id, bool visible) { ShowWindow(GetDlgItem(Program().window, id), visible ? SW_SHOW : SW_HIDE); }

void OnOk()
{
    UninstallProgram& p = Program();
    p.running = true;
    Show(kCtlOk, false);
    Show(kCtlCancel, false);
    Show(kCtlReady, true);
    EnableWindow(GetDlgItem(p.window, kCtlReady), TRUE);
    HWND box = GetDlgItem(p.window, kCtlDeleteAll);
    p.state.deleteAll = SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    EnableWindow(box, FALSE);
    UninstallRun(p.state, p.io);
    p.status.Flush();
    p.running = false;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    UninstallProgram& p = Program();
    switch (msg) {
        case WM_CLOSE:
            return 0;  // no close box: a close request does nothing
        case WM_COMMAND:
            if (HIWORD(wp) != BN_CLICKED || p.running || p.state.quit) return 0;
            switch (LOWORD(wp)) {
                case kCtlOk:
                    OnOk();
                    break;
                case kCtlCancel:
                    p.state.quit = 1;
                    break;
                case kCtlReady:
                    UninstallReady(p.state, p.io);
                    break;
                default:
                    return 0;
            }
            if (p.state.quit) PostMessageA(hwnd, WM_NULL, 0, 0);  // wakes the loop
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void ShowStatusText(void*, const std::string& text)
{
    if (HWND bar = Program().statusBar) SendMessageA(bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ShowStatusIo(void* context, const std::string& text)
{
    static_cast<UninstallProgram*>(context)->status.Update(text);
}

// The run waits for a message box or a started program: the status line
// shows the newest text first.
SetupBoxAnswer MessageBoxAfterStatus(void* context, const std::string& title, const std::string& text,
                                     SetupBoxKind kind)
{
    Program().status.Flush();
    return RealSetupIo().messageBox(context, title, text, kind);
}

int StartProgramAfterStatus(void* context, const std::string& path, const std::string& params,
                            const std::string& folder, ProgramWait wait, unsigned long* exitCode)
{
    Program().status.Flush();
    return RealSetupIo().startProgram(context, path, params, folder, wait, exitCode);
}

// ---- The login window ------------------------------------------------------

struct LoginWindow {
    HWND window = nullptr;
    bool closeRequested = false;
    bool loginPressed = false;
};

LRESULT CALLBACK LoginProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* w = reinterpret_cast<LoginWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
    } else if (msg == WM_CLOSE && w) {
        w->closeRequested = true;
        PostMessageA(hwnd, WM_NULL, 0, 0);
        return 0;
    } else if (msg == WM_COMMAND && w && LOWORD(wp) == kCtlLogin && HIWORD(wp) == BN_CLICKED) {
        w->loginPressed = true;
        PostMessageA(hwnd, WM_NULL, 0, 0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND OpenUninstallLoginWindow(LoginWindow& w)
{
    const std::string* t = Program().state.texts;
    RegisterClassOnce(kLoginClass, LoginProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    w.window = CreateCentred(kLoginClass, " " + t[14], WS_POPUP | WS_CAPTION | WS_SYSMENU, 260, 135, &w);
    if (!w.window) return nullptr;
    AddControl(w.window, "STATIC", t[15], SS_RIGHT, kCtlUserLabel, 20, 27, 90, 15);
    AddControl(w.window, "EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, kCtlUser, 115, 25, 120, 20, nullptr,
               WS_EX_CLIENTEDGE);
    AddControl(w.window, "STATIC", t[16], SS_RIGHT, kCtlPasswordLabel, 20, 62, 90, 15);
    AddControl(w.window, "EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, kCtlPassword, 115, 60, 120, 20, nullptr,
               WS_EX_CLIENTEDGE);
    AddControl(w.window, "BUTTON", t[22], WS_TABSTOP | BS_PUSHBUTTON, kCtlLogin, 90, 104, 80, 22,
               MakeFont("System", 10, true));
    // The frame, made last, lies under the labels and fields: clipped by
    // them, its background never paints over them.
    AddControl(w.window, "STATIC", "", WS_CLIPSIBLINGS, kCtlFrame, 10, 10, 240, 85, nullptr, WS_EX_STATICEDGE);
    ShowWindow(w.window, SW_SHOW);
    SetFocus(GetDlgItem(w.window, kCtlUser));
    return w.window;
}

bool TryLogon(LoginWindow& w)
{
    UninstallProgram& p = Program();
    std::string user = WipedFieldText(w.window, kCtlUser);
    std::string password = WipedFieldText(w.window, kCtlPassword);  // wiped by LogonAsUser
    SetDlgItemTextA(w.window, kCtlPassword, "");
    void* token = LogonAsUser(user, ".", password);
    if (token) {
        ReleaseLogonToken(p.state.logonToken);  // the new logon is in force already
        p.state.logonToken = token;
        return true;
    }
    MessageBoxA(w.window, p.state.texts[18].c_str(), p.state.texts[17].c_str(), MB_OK | MB_ICONERROR);
    SetDlgItemTextA(w.window, kCtlUser, "");
    SetDlgItemTextA(w.window, kCtlPassword, "");
    return false;
}

}  // namespace

HWND OpenUninstallWindow()
{
    UninstallProgram& p = Program();
    const std::string* t = p.state.texts;
    if (!p.white) p.white.Reset(CreateSolidBrush(RGB(255, 255, 255)));
    RegisterClassOnce(kWindowClass, WindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    RegisterClassOnce(kPanelClass, PanelProc, p.white.Get());
    HWND w = CreateCentred(kWindowClass, " " + t[1], WS_POPUP | WS_CAPTION, 400, 200, nullptr);
    if (!w) return nullptr;
    p.window = w;
    HWND panel = AddControl(w, kPanelClass, "", 0, kCtlHeader, 0, 0, 480, 48);
    AddControl(panel, "STATIC", t[2], SS_LEFT | SS_NOPREFIX, kCtlTitle, 10, 10, 345, 15, MakeFont("Arial", 8, true));
    AddControl(panel, "STATIC", t[3], SS_LEFT | SS_NOPREFIX, kCtlMessage, 20, 24, 335, 15, MakeFont("Arial", 8, false));
    HWND image = AddControl(panel, "STATIC", "", SS_ICON, kCtlIcon, 360, 8, 32, 32);
    if (image && p.icon) SendMessageA(image, STM_SETICON, reinterpret_cast<WPARAM>(p.icon), 0);
    AddControl(w, "STATIC", t[5], SS_LEFT | SS_NOPREFIX, kCtlInfo, 10, 60, 380, 18, MakeFont("Arial", 10, false));
    AddControl(w, "STATIC", t[6], SS_LEFT | SS_NOPREFIX, kCtlProgram, 10, 80, 380, 18, MakeFont("Arial", 10, true));
    AddControl(w, "BUTTON", " " + t[8], WS_TABSTOP | BS_AUTOCHECKBOX, kCtlDeleteAll, 10, 110, 380, 15);
    CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 2, 144, 399, 2, w, nullptr,
                    GetModuleHandleA(nullptr), nullptr);
    AddControl(w, "BUTTON", t[19], WS_TABSTOP | BS_PUSHBUTTON, kCtlOk, 5, 151, 60, 20);
    AddControl(w, "BUTTON", t[20], WS_TABSTOP | BS_PUSHBUTTON, kCtlCancel, 325, 151, 70, 20);
    AddControl(w, "BUTTON", t[21], WS_TABSTOP | BS_PUSHBUTTON, kCtlReady, 325, 151, 70, 20);
    p.statusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, w, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    int parts[1] = {400};
    if (p.statusBar) SendMessageA(p.statusBar, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(parts));
    Show(kCtlReady, false);
    ShowWindow(w, SW_SHOW);
    return w;
}

int RunUninstallLogin()
{
    LoginWindow w;
    if (!OpenUninstallLoginWindow(w)) return 0;
    MSG msg = {};
    while (!w.closeRequested && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        const bool ours = msg.hwnd == w.window || IsChild(w.window, msg.hwnd);
        if (!ours && IsUserInputMessage(msg.message)) continue;  // window 1 waits meanwhile
        if (!ours || !IsDialogMessageA(w.window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (w.loginPressed) {
            w.loginPressed = false;
            if (TryLogon(w)) break;
        }
    }
    if (msg.message == WM_QUIT) PostQuitMessage(static_cast<int>(msg.wParam));
    DestroyWindow(w.window);
    return 0;
}

UninstallState& UninstallProgramState() { return Program().state; }
SetupIo& UninstallProgramIo() { return Program().io; }

void UninstallWindowStart(HINSTANCE instance)
{
    UninstallProgram& p = Program();
    p.icon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(1), IMAGE_ICON, 32, 32, 0));
    p.io = RealSetupIo();
    p.io.context = &p;
    p.io.showStatus = ShowStatusIo;
    p.io.messageBox = MessageBoxAfterStatus;
    p.io.startProgram = StartProgramAfterStatus;
}

void RunUninstallWindow()
{
    UninstallProgram& p = Program();
    if (p.state.noDelAll) Show(kCtlDeleteAll, false);
    MSG msg;
    while (!p.state.quit && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageA(p.window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (p.state.logonToken) EndLogon(p.state.logonToken);
    p.state.logonToken = nullptr;
    DestroyWindow(p.window);
}

void UninstallWindowEnd()
{
    UninstallProgram& p = Program();
    p.fonts.clear();
    p.white.Reset();
}
