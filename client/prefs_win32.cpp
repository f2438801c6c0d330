// The Windows side of the settings: the login name, the options window's
// buttons, the input dialog and the start-up password prompt.
#include <windows.h>

#include <vector>

#include "connection.h"
#include "drawn.h"
#include "gui.h"
#include "prefs.h"
#include "text.h"

// GetUserNameA takes the buffer size in and writes back the length used; on any failure, including
// a name longer than 255 characters, the nickname is empty.
std::string DefaultNickname()
{
    char name[256];
    DWORD size = sizeof name;
    if (!GetUserNameA(name, &size)) return std::string();
    // Forces a terminator into the last byte so the text handed on always ends inside the buffer.
    name[sizeof name - 1] = '\0';
    return NicknameFromLoginName(name);
}

bool SaveSettings()
{
    // Only the too-long case is reported; SavePreferences has already written start.prefs either
    // way, and preferences.prefs keeps its old contents.
    if (SavePreferences()) return true;
    ShowError(kPreferencesTooLong);
    return false;
}

void ApplyOptions()
{
    ClientSettings& s = g_settings;
    // The controls are copied into g_settings before any check, so a rejected apply leaves them
    // changed in memory, though unsaved, with the window still open.
    s.soundUse = GetControlState(kSoundOnBox);
    s.soundPattern = GetControlState(kSoundPatternList);
    s.autoConnect = GetControlState(kAutoConnectBox);
    const std::string typed = GetControlText(kNicknameField);
    // Offline, the typed nickname takes effect at once; while connected, the nickname in use stays
    // until the next login and only the stored one changes, with no notice when it is unchanged.
    if (!g_connection.connected) {
        g_connection.activeNickname = typed;
        s.nick = typed;
    } else if (typed != g_connection.activeNickname) {
        s.nick = typed;
        ShowNotice(
            "Ihr Nickname wird erst bei der n\xe4"
            "chsten Anmeldung im Chatroom g\xfcltig!");
    }
    s.passwordUse = GetControlState(kPasswordUseBox);
    // The check is on the nickname in use, not the stored one: while connected, an empty field
    // still passes with the old active nickname.
    if (g_connection.activeNickname.empty()) {
        ShowError("Geben Sie einen Nickname an!");
    } else if (s.passwordUse == 1 && s.password.empty()) {
        ShowError("Geben Sie erst ein Passwort ein!");
    } else {
        SaveSettings();
        CloseClientWindow(kOptionsWindow);
    }
}

void ChangePassword()
{
    ClientSettings& s = g_settings;
    const std::string typed = GetControlText(kPasswordField);
    const std::string confirmation = GetControlText(kConfirmField);
    // Typing the current password again leaves everything as it was.
    if (!s.password.empty() && s.password == typed) {
        ShowNotice("Dieses Passwort verwenden Sie bereits!");
        return;
    }
    // From here every failure (an empty field, a mismatch or a too-long save) leaves the settings
    // with no password.
    s.password.clear();
    if (typed.empty()) {
        ShowError("Um es \xe4ndern zu k\xf6nnen, m\xfcssen Sie erst ein Passwort angeben!");
        return;
    }
    if (typed != confirmation) {
        ShowError(
            "Das Passwort konnte nicht best\xe4tigt werden! Die Passw\xf6rter stimmen nicht \xfc"
            "berein.");
        // Only the confirmation field is emptied, so the user types just that again.
        SetControlText(kConfirmField, "");
        return;
    }
    // Kept to put back when the new values cannot be saved.
    const std::string oldQuestion = s.question, oldAnswer = s.answer;
    s.password = typed;
    // The question field starts with the old question and the answer field starts empty; Escape in
    // either gives an empty text.
    s.question = InputDialog("\"Geheime Frage\"", "Geben Sie hier Ihre \"Geheime Frage\" ein:", s.question);
    s.answer = InputDialog("\"Geheime Antwort\"", "Geben Sie hier Ihre \"Geheime Antwort\" ein:", "");
    if (!SaveSettings()) {
        // Too long to be kept: the change fails as a mismatch would.
        s.password.clear();
        s.question = oldQuestion;
        s.answer = oldAnswer;
        return;
    }
    ShowNotice("Das Passwort wurde erfolgreich ge\xe4ndert!");
}

bool AskPassword()
{
    const ClientSettings& s = g_settings;
    // Without the prompt window the user cannot pass, so the result is false.
    if (!OpenClientWindowFromSpec(kPasswordPrompt, 1)) return false;
    BuildWindowBackground(kPasswordPrompt, kPasswordBackground);
    BuildPasswordOkButton();
    BuildForgotPasswordButton();
    ControlSpec field = {kPromptPasswordField, kKindPasswordField, 40, 50, 200, 25, "", kCaptionFont,
                         kSystemColour,        kSystemColour,      0,  15};
    CreateControl(field);
    ShowClientWindow(kPasswordPrompt);
    SetControlFocus(kPromptPasswordField);

    bool passed = false, ended = false;
    WindowEvent event;
    // A wrong password only warns and the loop waits again; it ends on success, on a close event,
    // on a wrong secret answer, or when WaitWindowEvent reports no more events.
    while (!passed && !ended && WaitWindowEvent(&event)) {
        if (event.kind == kCloseEvent) {
            ended = true;
        } else if (event.kind == kControlEvent && event.number == kPasswordOkButton) {
            if (GetControlText(kPromptPasswordField) == s.password)
                passed = true;
            else
                ShowWarning("Das von Ihnen eingegebene Kennwort ist falsch!");
        } else if (event.kind == kControlEvent && event.number == kForgotPasswordButton) {
            ShowNotice("Beantworten Sie Ihre \"Geheime Frage\". Klicken Sie auf 'OK', um fortzufahren.");
            // The stored question is the dialog's prompt text.
            const std::string reply = InputDialog("Passwort vergessen", s.question, "");
            // A right answer shows the password but does not pass the prompt; the user must still
            // type it in.
            if (TextEqualNoCase(reply, s.answer)) {
                ShowNotice("Richtig! Ihr Kennwort lautet:\n\n\"" + s.password + "\"");
            } else {
                ShowWarning("Diese Antwort ist falsch!");
                // One wrong answer ends the prompt with false.
                ended = true;
            }
        }
    }
    // Reached on every way out of the loop.
    CloseClientWindow(kPasswordPrompt);
    return passed;
}

// ---- Input dialog ---------------------------------------------------------

namespace {

const char kInputDialogClass[] = "ParlinInputDialog";

// Shared between InputDialog and the window procedure through the window's user data; done ends
// the message loop, and accepted says whether text holds the field's text.
struct InputDialogState {
    HWND window = nullptr;
    bool done = false;
    bool accepted = false;
    std::string text;
};

LRESULT CALLBACK InputDialogProc(HWND window, UINT message, WPARAM wp, LPARAM lp)
{
    // Null for the messages that arrive before WM_NCCREATE stores the pointer; those go only to
    // DefWindowProcA.
    auto* state = reinterpret_cast<InputDialogState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lp);
        // lpCreateParams is the &state that InputDialog passes to CreateWindowExA.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (state && message == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        state->accepted = LOWORD(wp) == IDOK;
        if (state->accepted) {
            HWND field = GetDlgItem(window, kInputDialogFieldId);
            int length = GetWindowTextLengthA(field);
            // One byte more than the length, for the terminator GetWindowTextA writes; resize then
            // drops it.
            std::string text(static_cast<size_t>(length) + 1, '\0');
            GetWindowTextA(field, &text[0], length + 1);
            text.resize(static_cast<size_t>(length));
            state->text = text;
        }
        state->done = true;
        return 0;
    } else if (state && message == WM_CLOSE) {
        state->done = true;
        return 0;
    }
    return DefWindowProcA(window, message, wp, lp);
}

// EnumThreadWindows callback: disables each visible, enabled top-level window of the thread and
// records it, so only the windows this dialog disabled are enabled again; TRUE continues the
// enumeration.
BOOL CALLBACK DisableOther(HWND window, LPARAM lp)
{
    auto* disabled = reinterpret_cast<std::vector<HWND>*>(lp);
    if (IsWindowVisible(window) && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        disabled->push_back(window);
    }
    return TRUE;
}

}  // namespace

std::string InputDialog(const std::string& title, const std::string& prompt, const std::string& text)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = InputDialogProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kInputDialogClass;
    RegisterClassA(&wc);  // fails harmlessly when already registered

    // Done before the dialog exists, so the dialog itself is never disabled.
    std::vector<HWND> disabled;
    EnumThreadWindows(GetCurrentThreadId(), DisableOther, reinterpret_cast<LPARAM>(&disabled));

    const DWORD style = WS_POPUP | WS_CAPTION;  // no system menu: no close box
    // The client area is 300 by 130; AdjustWindowRectEx adds caption and frame so the controls
    // fit, and the outer size is centred on the primary screen.
    RECT r = {0, 0, 300, 130};
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_DLGMODALFRAME);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    // Lives on this stack frame while the window holds its address, so the window is destroyed
    // before the function returns.
    InputDialogState state;
    HWND dialog = CreateWindowExA(WS_EX_DLGMODALFRAME, kInputDialogClass, title.c_str(), style, x, y, w, h, nullptr,
                                  nullptr, instance, &state);
    if (dialog) {
        HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        HWND label =
            CreateWindowExA(0, "STATIC", prompt.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 10, 10, 280, 22, dialog,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kInputDialogPromptId)), instance, nullptr);
        HWND field = CreateWindowExA(
            WS_EX_CLIENTEDGE, "EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 10, 32, 275,
            21, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kInputDialogFieldId)), instance, nullptr);
        HWND ok = CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 110, 67, 80,
                                  25, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance, nullptr);
        for (HWND control : {label, field, ok}) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        ShowWindow(dialog, SW_SHOW);
        SetForegroundWindow(dialog);
        SetFocus(field);
        // Start and end both at the text's length: the caret stands after the preset text with
        // nothing selected.
        SendMessageA(field, EM_SETSEL, static_cast<WPARAM>(text.size()), static_cast<LPARAM>(text.size()));
        MSG msg;
        // GetMessageA returns 0 on WM_QUIT and -1 on error; either ends the loop without
        // accepting.
        while (!state.done && GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (!IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }
    // Enabling the other windows before DestroyWindow lets activation pass back to one of them
    // rather than to another program.
    for (HWND window : disabled) EnableWindow(window, TRUE);
    if (dialog) DestroyWindow(dialog);
    // A dialog that could not be created gives "" as Escape does.
    return state.accepted ? state.text : std::string();
}
