// The chat client's windows and the four enabling rules.
#include <windows.h>

#include "assets.h"
#include "background.h"
#include "chat_windows.h"
#include "drawn.h"
#include "gui_win32.h"

namespace {

void Create(int control, int image = -1)
{
    // Control numbers without a spec create nothing; image is passed on unchanged.
    if (const ControlSpec* spec = FindControlSpec(control)) CreateControl(*spec, image);
}

// Draws a carried bitmap whole and unscaled into image 6 through its key
// colour (its top-right pixel).
void DrawIntoChatBackground(int bitmap, int x, int y)
{
    int w = ImageWidth(bitmap), h = ImageHeight(bitmap);
    // Copies the whole bitmap unscaled at (x, y) into the chat background image.
    DrawTransparent(bitmap, kChatBackground, x, y, w, h, 0, 0, w, h, -1);
}

}  // namespace

void OpenChatWindow()
{
    // The window must exist before its background image and controls are built.
    if (!OpenClientWindowFromSpec(kChatWindow, 1)) return;
    BuildWindowBackground(kChatWindow, kChatBackground);
    CreateStatusBar(kChatWindow);
    SetStatusBarText(kChatWindow, "Zurzeit sind Sie Offline", 1);
    SetStatusBarColour(kChatWindow, kRed);
    Create(kWrapField);
    Create(kChatOutput);
    Create(kInputField);
    BuildSendButton();
    // The send button starts disabled; UpdateSendButton enables it once the input field has text.
    EnableControl(kSendButton, 0);
    Create(kOnlineList);
    AddControlItem(kOnlineList, "[Keiner Online]", kIconNobody);
    Create(kSidebarContainer);
    // Controls created between these two calls go into the sidebar container; the later ones go
    // back onto the window.
    UseContainerForControls(kSidebarContainer);
    BuildSidebar();
    UseWindowForControls(kChatWindow);
    DrawIntoChatBackground(kBitmapMessageCaption, 201, 310);
    DrawIntoChatBackground(kBitmapHistoryCaption, 150, 60);
    DrawIntoChatBackground(kBitmapLogo, 570, 5);
    // The captions and logo are drawn into the background image before it is handed to the window.
    SetBackgroundBitmap(ClientWindowHandle(kChatWindow), ImageBitmap(kChatBackground));
    ShowClientWindow(kChatWindow);
}

void WriteConnectionValues(const std::string& ip, const std::string& server, const std::string& port,
                           const std::string& status)
{
    // Label and value lines alternate; each value starts with a space.
    const std::string lines[8] = {"IP-Nummer:", " " + ip,   "Computername:", " " + server,
                                  "Port:",      " " + port, "Status:",       " " + status};
    std::string text;
    for (int i = 0; i < 8; ++i) text += (i ? "\r\n" : "") + lines[i];
    SetControlText(kValueLines, text);
    for (int line = 0; line < 8; ++line) {
        uint32_t colour = kWhite;
        if (line % 2 == 1) colour = (line == 7 && status == "Verbunden") ? kGreen : kRed;
        SelectChatText(kValueLines, line, 1, line, -1);
        SetSelectionColour(kValueLines, colour);
    }
    SelectChatText(kValueLines, 0, 0, 0, 0);
}

int OpenConnectionWindow(const WindowValues& values)
{
    if (!OpenClientWindowFromSpec(kConnectionWindow, 1)) return 0;
    BuildWindowBackground(kConnectionWindow, kConnectionBackground);
    Create(kValueLines);
    // The returned flag only says whether the value lines control was created.
    int flag = ControlExists(kValueLines);
    WriteConnectionValues(values.reportedIp, values.reportedServer, values.reportedPort,
                          values.connected == 1 ? "Verbunden" : "Nicht verbunden");
    BuildServerChangeButton();
    BuildConnectButton();
    Create(kServerFrame);
    Create(kIpField);
    Create(kServerRule);
    Create(kNameField);
    // Mode 1 prefills the name field with the reported server and mode 0 prefills the IP field
    // with serverId; any other mode prefills neither.
    if (values.connectionMode == 1)
        SetControlText(kNameField, values.reportedServer);
    else if (values.connectionMode == 0)
        SetControlText(kIpField, values.serverId);
    ShowClientWindow(kConnectionWindow);
    return flag;
}

void OpenOptionsWindow(const WindowValues& values)
{
    if (!OpenClientWindowFromSpec(kOptionsWindow, 1)) return;
    BuildWindowBackground(kOptionsWindow, kOptionsBackground);
    Create(kSoundFrame);
    Create(kSoundOnBox);
    // The box is ticked only when sound is in use and available, and it is disabled when sound is
    // unavailable.
    SetControlState(kSoundOnBox, values.soundUse == 1 && !values.soundUnavailable);
    if (values.soundUnavailable) EnableControl(kSoundOnBox, 0);
    Create(kSoundPatternList);
    for (const char* name : kSoundPatternNames) AddControlItem(kSoundPatternList, name);
    SetControlState(kSoundPatternList, values.soundPattern);
    Create(kSoundRule);
    Create(kSoundEventList);
    for (const char* name : kSoundEventNames) AddControlItem(kSoundEventList, name);
    SetControlState(kSoundEventList, 0);
    BuildPlaySoundButton();
    // Runs after the lists and the play button exist, so rule 1 reaches every control it enables.
    UpdateSoundOptions();
    Create(kNameFrame);
    Create(kNicknameField);
    SetControlText(kNicknameField, values.nickname);
    Create(kNameRule);
    Create(kPasswordUseBox);
    SetControlState(kPasswordUseBox, values.passwordUse == 1);
    Create(kAutoConnectBox);
    SetControlState(kAutoConnectBox, values.autoConnect == 1);
    Create(kPasswordField);
    SetControlText(kPasswordField, values.password);
    Create(kConfirmField);
    BuildPasswordChangeButton();
    // Runs after the use box, both fields and the change button exist, and sets the password
    // field's text from the box's state.
    UpdatePasswordFields(values.password);
    BuildApplyButton();
    ShowClientWindow(kOptionsWindow);
}

void ShowWaitWindow()
{
    if (!OpenClientWindowFromSpec(kWaitWindow, 0)) return;
    Create(kWaitText);
    ActivateClientWindow(kWaitWindow);
    // Paints the wait window at once instead of when the message loop next runs.
    UpdateWindow(ClientWindowHandle(kWaitWindow));
}

void ShowAbout()
{
    if (!OpenClientWindowFromSpec(kAboutWindow, 0)) return;
    Create(kAboutFrame);
    Create(kAboutImage, kBitmapAboutLogo);
    Create(kAboutCredit);
    SetControlText(kAboutCredit, kAboutCreditLine);
    Create(kAboutRights);
    SetControlText(kAboutRights, kAboutRightsLine);
    Create(kAboutContact);
    Create(kAboutOk);
    Create(kAboutTitle);
    WindowEvent e;
    // The loop ends on OK, on any close event, or when WaitWindowEvent returns 0; the window is
    // closed in every case.
    while (WaitWindowEvent(&e)) {
        if ((e.kind == kControlEvent && e.number == kAboutOk) || e.kind == kCloseEvent) break;
    }
    CloseClientWindow(kAboutWindow);
}

void UpdateSoundOptions()
{
    int on = GetControlState(kSoundOnBox) == 1;
    EnableControl(kSoundPatternList, on);
    EnableControl(kSoundEventList, on);
    EnableControl(kPlayButton, on);
}

void UpdateSendButton()
{
    HWND input = ControlHandle(kInputField);
    // Nothing changes when the input field does not exist.
    if (input) EnableControl(kSendButton, GetWindowTextLengthA(input) > 0);
}

void UpdateServerChangeButton()
{
    // Only applies while the connection window's change button exists.
    if (!ControlExists(kServerChangeButton)) return;
    EnableControl(kServerChangeButton, ServerChangeEnabled(GetControlText(kIpField), GetControlText(kNameField)));
}

void UpdatePasswordFields(const std::string& storedPassword)
{
    // Ticked: both fields and the button are enabled and the stored password is put back.
    // Unticked: all three are disabled and both fields emptied.
    if (GetControlState(kPasswordUseBox) == 1) {
        EnableControl(kPasswordField, 1);
        SetControlText(kPasswordField, storedPassword);
        EnableControl(kConfirmField, 1);
        EnableControl(kPasswordChangeButton, 1);
    } else {
        EnableControl(kPasswordField, 0);
        SetControlText(kPasswordField, "");
        EnableControl(kConfirmField, 0);
        SetControlText(kConfirmField, "");
        EnableControl(kPasswordChangeButton, 0);
    }
}
