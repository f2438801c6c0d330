// The uninstaller's windows: the uninstall window with its event loop and the
// administrator login window. The program's body is in uninstaller_win32.cpp.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "display_throttle.h"
#include "login_window_win32.h"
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
    ScopedIcon icon;
    FontSet fonts;
    bool running = false;       // inside the run: presses wait for its end
    bool readyPressed = false;  // Ready was pressed during the run
    uint64_t answeredAt = 0;    // when the run last handled the window's messages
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
    p.readyPressed = false;
    p.answeredAt = DisplayClockNow();
    UninstallRun(p.state, p.io);
    p.status.Flush();
    p.running = false;
    // Ready, pressed while the run went on, takes effect now (not after a
    // failed removal, which ends the program without it).
    if (p.readyPressed && !p.state.quit) UninstallReady(p.state, p.io);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    UninstallProgram& p = Program();
    switch (msg) {
        case WM_CLOSE:
            return 0;  // no close box: a close request does nothing
        case WM_COMMAND:
            if (HIWORD(wp) != BN_CLICKED || p.state.quit) return 0;
            if (p.running) {
                if (LOWORD(wp) == kCtlReady) p.readyPressed = true;
                return 0;
            }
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
            if (p.state.quit) WakeLoop(hwnd);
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

// Between the entries of the run: at the status line's pace, the newest
// status is shown and the messages that wait for the window are handled, so
// that it is drawn, moved and asked like any other window while a long
// record is removed. Presses are held until the run ends (WindowProc).
void KeepAnsweringIo(void* context)
{
    auto* p = static_cast<UninstallProgram*>(context);
    const uint64_t now = DisplayClockNow();
    if (now - p->answeredAt < kDisplayInterval) return;
    p->status.Flush();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // for the window's own loop
            break;
        }
        if (!IsDialogMessageA(p->window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    p->answeredAt = DisplayClockNow();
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

}  // namespace

HWND OpenUninstallWindow()
{
    UninstallProgram& p = Program();
    const std::string* t = p.state.texts;
    if (!RegisterWindowClass(kWindowClass, WindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)) ||
        !RegisterWhitePanelClass(kPanelClass))
        return nullptr;
    TopWindowSpec top;
    top.className = kWindowClass;
    top.title = " " + t[kUtProgramName];
    top.style = WS_POPUP | WS_CAPTION;
    top.innerWidth = 400;
    top.innerHeight = 200;
    HWND w = CreateTopWindow(top);
    if (!w) return nullptr;
    p.window = w;
    const int titleFont = p.fonts.Add("Arial", 8, true);
    const int messageFont = p.fonts.Add("Arial", 8, false);
    const int infoFont = p.fonts.Add("Arial", 10, false);
    const int programFont = p.fonts.Add("Arial", 10, true);
    constexpr DWORD kPlain = SS_NOPREFIX;  // texts from the record: "&" is no accelerator
    using C = ControlType;
    const ControlRow rows[] = {
        {kCtlHeader, C::kPanel, 0, 0, 0, 480, 48, "", kDialogFont, 0, kPanelClass},
        {kCtlTitle, C::kText, kCtlHeader, 10, 10, 345, 15, t[kUtTitle], titleFont, kPlain},
        {kCtlMessage, C::kText, kCtlHeader, 20, 24, 335, 15, t[kUtMessage], messageFont, kPlain},
        {kCtlIcon, C::kIcon, kCtlHeader, 360, 8, 32, 32, ""},
        {kCtlInfo, C::kText, 0, 10, 60, 380, 18, t[kUtInfo], infoFont, kPlain},
        {kCtlProgram, C::kText, 0, 10, 80, 380, 18, t[kUtProgram], programFont, kPlain},
        {kCtlDeleteAll, C::kCheck, 0, 10, 110, 380, 15, " " + t[kUtDeleteAll]},
        {0, C::kEtchedLine, 0, 2, 144, 399, 2, "", kOwnFont},
        {kCtlOk, C::kButton, 0, 5, 151, 60, 20, t[kUtOk]},
        {kCtlCancel, C::kButton, 0, 325, 151, 70, 20, t[kUtCancel]},
        {kCtlReady, C::kButton, 0, 325, 151, 70, 20, t[kUtReady]},
        {0, C::kStatusBar, 0, 0, 0, 0, 0, "", kOwnFont},
    };
    std::vector<HWND> made;
    CreateControls(w, rows, &p.fonts, &made);  // a control that cannot be made leaves a gap, as it always has
    if (p.icon) SendDlgItemMessageA(made[0], kCtlIcon, STM_SETICON, reinterpret_cast<WPARAM>(p.icon.Get()), 0);
    p.statusBar = made.back();
    int parts[1] = {400};
    if (p.statusBar) SendMessageA(p.statusBar, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(parts));
    Show(kCtlReady, false);
    ShowWindow(w, SW_SHOW);
    return w;
}

int RunUninstallLogin()
{
    LoginWindowSpec spec;
    spec.className = kLoginClass;
    spec.userLabel = kCtlUserLabel;
    spec.user = kCtlUser;
    spec.passwordLabel = kCtlPasswordLabel;
    spec.password = kCtlPassword;
    spec.login = kCtlLogin;
    spec.frame = kCtlFrame;
    spec.frameUnderFields = true;
    const std::string* t = Program().state.texts;
    LoginTexts texts;
    texts.window = t[kUtLoginTitle];
    texts.user = t[kUtUser];
    texts.password = t[kUtPassword];
    texts.login = t[kUtLogin];
    texts.errorTitle = t[kUtLoginErrorTitle];
    texts.errorText = t[kUtLoginErrorText];
    const auto logon = [](void* context, const std::string& user, std::string& password) {
        return SwitchLogon(static_cast<UninstallState*>(context)->logonToken, user, password);
    };
    RunLoginWindow(spec, texts, logon, &Program().state);
    return 0;
}

UninstallState& UninstallProgramState() { return Program().state; }
SetupIo& UninstallProgramIo() { return Program().io; }

void UninstallWindowStart(HINSTANCE instance)
{
    UninstallProgram& p = Program();
    p.icon.Reset(LoadProgramIcon(instance));
    p.io = RealSetupIo();
    p.io.context = &p;
    p.io.showStatus = ShowStatusIo;
    p.io.keepAnswering = KeepAnsweringIo;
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
    p.fonts.Clear();
    p.icon.Reset();
}
