/*
 * Runs a modal login window. RunLoginWindow builds the window hidden through OpenLoginWindow, with
 * a LoginRun as its creation data, then runs a modal loop until run.done is set. LoginProc only
 * records a click on the login button in run.pressed and wakes the loop. AfterMessage, which the
 * loop calls after each message, reads both fields, calls the LoginAction and wipes its password
 * copy. It then either marks the run done or shows the failure box and empties the fields.
 * RunSetupLogin fills a spec with the installer's numbers and supplies an action that switches the
 * logon kept in a LogonState.
 */
#include "login_window_win32.h"

#include <windows.h>

#include <vector>

#include "window_win32.h"

namespace {

// The client area that every control row below must fit: the frame ends at x 10 + 240 = 250 and
// the button at y 104 + 22 = 126.
constexpr int kInnerWidth = 260, kInnerHeight = 135;

// The installer's login window: its own number and its controls' numbers.
enum SetupLoginNumber {
    kSetupLoginWindow = 5,
    kSetupLoginUserLabel = 59,
    kSetupLoginUser = 60,
    kSetupLoginPasswordLabel = 61,
    kSetupLoginPassword = 62,
    kSetupLoginButton = 63,
    kSetupLoginFrame = 64,
};

// The window's state while it runs.
struct LoginRun {
    const LoginWindowSpec* spec;
    const LoginTexts* texts;
    LoginAction action;
    void* context;
    HWND window = nullptr;
    bool done = false;  // closed, or logged on
    bool loggedOn = false;
    bool pressed = false;  // the login button, handled by the loop after the message
};

LRESULT CALLBACK LoginProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // run can be null, so each use below checks it before touching its members.
    auto* run = WindowCreationData<LoginRun>(hwnd, msg, lp);
    switch (msg) {
        case WM_CLOSE:
            if (run) EndModalLoop(hwnd, run->done);
            // Returning 0 keeps DefWindowProcA from destroying the window here; RunLoginWindow
            // destroys it after the loop ends.
            return 0;
        case WM_COMMAND:
            // Only a BN_CLICKED notification from the login control counts; any other command is
            // swallowed.
            if (run && LOWORD(wp) == run->spec->login && HIWORD(wp) == BN_CLICKED) {
                // The logon is not run inside the procedure; the flag hands it to AfterMessage.
                run->pressed = true;
                WakeLoop(hwnd);
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// One press of the login button, outside the window procedure: the failure
// box is modal and the press may have come as a sent message.
void AfterMessage(void* context)
{
    auto& run = *static_cast<LoginRun*>(context);
    // The loop calls this after every message, and most messages bring no press.
    if (!run.pressed) return;
    // Cleared before any work so that one click runs the action once.
    run.pressed = false;
    const LoginWindowSpec& spec = *run.spec;
    std::string user = WipedFieldText(run.window, spec.user);
    std::string password = WipedFieldText(run.window, spec.password);
    // The control is emptied before the action runs, so the password stays only in the local copy
    // while the action has it.
    SetDlgItemTextA(run.window, spec.password, "");
    const bool ok = run.action(run.context, user, password);
    // The action may already have wiped it; it is wiped here in any case before the string is
    // dropped.
    if (!password.empty()) SecureZeroMemory(&password[0], password.size());
    if (ok) {
        // done is the flag that loop.done points at, so setting it ends RunModalLoop.
        run.loggedOn = run.done = true;
        return;
    }
    ShowMessageBox(run.window, run.texts->errorTitle, run.texts->errorText, MB_OK | MB_ICONERROR);
    // After a failure both fields start empty again for the next try.
    SetDlgItemTextA(run.window, spec.user, "");
    SetDlgItemTextA(run.window, spec.password, "");
}

// Builds the window hidden and shows it once complete; nullptr when it
// cannot be made.
HWND OpenLoginWindow(LoginRun& run, const FontSet& fonts, int buttonFont)
{
    const LoginWindowSpec& spec = *run.spec;
    const LoginTexts& texts = *run.texts;
    // COLOR_BTNFACE + 1 is the Win32 form for a system-colour background brush.
    if (!RegisterWindowClass(spec.className, LoginProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1))) return nullptr;
    TopWindowSpec top;
    top.className = spec.className;
    top.title = " " + texts.window;
    top.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    top.innerWidth = kInnerWidth;
    top.innerHeight = kInnerHeight;
    // The creation parameter is how LoginProc finds this LoginRun.
    top.param = &run;
    HWND window = CreateTopWindow(top);
    if (!window) return nullptr;
    // A windowId of 0 leaves the window's GWLP_ID as created.
    if (spec.windowId) SetWindowLongPtrA(window, GWLP_ID, spec.windowId);

    const ControlRow frame = {spec.frame,  ControlType::kFrame,
                              0,           10,
                              10,          240,
                              85,          "",
                              kDialogFont, spec.frameUnderFields ? static_cast<DWORD>(WS_CLIPSIBLINGS) : 0};
    std::vector<ControlRow> rows = {
        {spec.userLabel, ControlType::kTextRight, 0, 20, 27, 90, 15, texts.user},
        {spec.user, ControlType::kField, 0, 115, 25, 120, 20, ""},
        {spec.passwordLabel, ControlType::kTextRight, 0, 20, 62, 90, 15, texts.password},
        {spec.password, ControlType::kPasswordField, 0, 115, 60, 120, 20, ""},
        {spec.login, ControlType::kButton, 0, 90, 104, 80, 22, texts.login, buttonFont},
    };
    // With frameUnderFields the frame is created last and carries WS_CLIPSIBLINGS; otherwise it is
    // created first with no extra style.
    rows.insert(spec.frameUnderFields ? rows.end() : rows.begin(), frame);
    CreateControls(window, rows.data(), rows.size(), &fonts);  // a control that cannot be made leaves a gap
    // The window is shown only after all controls exist, so it never appears half built.
    ShowWindow(window, SW_SHOW);
    SetFocus(GetDlgItem(window, spec.user));
    return window;
}

}  // namespace

bool RunLoginWindow(const LoginWindowSpec& spec, const LoginTexts& texts, LoginAction action, void* context)
{
    // Declared before the window is made; the window is destroyed before this function returns.
    FontSet fonts;  // outlives the window
    const int buttonFont = fonts.Add("System", 10, true);
    // The remaining members keep their defaults: no window yet, not done, not pressed.
    LoginRun run{&spec, &texts, action, context};
    run.window = OpenLoginWindow(run, fonts, buttonFont);
    if (!run.window) return false;
    ModalLoop loop;
    loop.window = run.window;
    loop.done = &run.done;
    loop.dropOtherInput = true;
    loop.afterMessage = AfterMessage;
    loop.context = &run;
    RunModalLoop(loop);
    // Needed here because WM_CLOSE only ends the loop and never destroys the window.
    DestroyWindow(run.window);
    return run.loggedOn;
}

int RunSetupLogin(LogonState& state, const LoginTexts& texts)
{
    LoginWindowSpec spec;
    spec.className = "ParlinSetupLogin";
    spec.windowId = kSetupLoginWindow;
    spec.userLabel = kSetupLoginUserLabel;
    spec.user = kSetupLoginUser;
    spec.passwordLabel = kSetupLoginPasswordLabel;
    spec.password = kSetupLoginPassword;
    spec.login = kSetupLoginButton;
    spec.frame = kSetupLoginFrame;
    // The lambda captures nothing, so it converts to the LoginAction function pointer.
    const auto logon = [](void* context, const std::string& user, std::string& password) {
        auto& logonState = *static_cast<LogonState*>(context);
        if (!SwitchLogon(logonState.token, user, password)) return false;
        // Reached only on success; on failure SwitchLogon leaves the token unchanged and flag
        // keeps its value.
        logonState.flag = 1;
        return true;
    };
    RunLoginWindow(spec, texts, logon, &state);
    // Always 0, whatever the outcome; a successful logon shows only in state.
    return 0;
}
