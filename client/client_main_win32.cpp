// ClientMain: start-up, the main loop with its control table, and shutdown.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <string>

#include "assets.h"
#include "background.h"
#include "chat_protocol.h"
#include "client_main.h"
#include "connection.h"
#include "gui.h"
#include "gui_win32.h"
#include "history.h"
#include "net.h"
#include "pack.h"
#include "pref.h"
#include "prefs.h"
#include "sound.h"

namespace {

// A main-loop turn that found nothing to do waits this long at most for a
// window event or server data (they end the wait at once).
constexpr long kIdleWaitMs = 250;

std::string CurrentFolder()
{
    char folder[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(MAX_PATH, folder);
    std::string out = (n > 0 && n < MAX_PATH) ? std::string(folder, n) : std::string();
    if (out.empty() || out.back() != '\\') out += '\\';
    return out;
}

void OpenHelpPage()
{
    const std::string path = CurrentFolder() + "Help\\help.htm";
    ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The history file dialog: the chosen file's full name, "" when cancelled.
std::string ChooseHistoryFile()
{
    char file[MAX_PATH] = "";
    const std::string folder = CurrentFolder() + HistoryFolder();
    const char filter[] = "Korvane Parlin 2 Verlaufsdateien (*.his)\0*.his\0";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = ClientWindowHandle(kChatWindow);  // the chat window waits meanwhile
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrTitle = kHistoryDialogTitle;
    // The client's files lie in the current folder: the dialog must not move it.
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    return GetOpenFileNameA(&ofn) ? std::string(file) : std::string();
}

void OpenConnectionWindowNow() { g_client.connectionWindowOpen = OpenConnectionWindow(CurrentWindowValues()); }

void CloseConnectionWindow()
{
    CloseClientWindow(kConnectionWindow);
    g_client.connectionWindowOpen = 0;
}

void SendTypedText()
{
    if (g_connection.connected) {
        SendChatMessage();
        EchoOwnMessage();
    } else {
        ShowError(kNotConnectedText);
    }
}

void ConnectButton()
{
    if (g_connection.connected) {
        CloseConnectionWindow();
    } else if (g_settings.serverId.empty()) {
        ShowError(kNoServerChosenText);
    } else if (ConnectToServer(g_settings.serverId)) {
        CloseConnectionWindow();
    }
}

void DeleteHistoryFile()
{
    if (!AskYesNo("Hinweis!", HistoryDeleteQuestion(g_client.historyFileName))) return;
    DeleteFileA(g_client.historyFileName.c_str());
    CloseClientWindow(kHistoryReader);
}

void HandleControlEvent(int control)
{
    switch (control) {
        case kInputField:
            AddShortcutCtrlS(kChatWindow, 0);
            break;
        case kSendButton:
            SendTypedText();
            break;
        case kHistoryButton:
            g_client.historyFileName = ChooseHistoryFile();
            if (!g_client.historyFileName.empty()) OpenHistoryReader(g_client.historyFileName);
            break;
        case kOptionsButton:
            OpenOptionsWindow(CurrentWindowValues());
            break;
        case kConnectionsButton:
            OpenConnectionWindowNow();
            break;
        case kHelpButton:
            OpenHelpPage();
            break;
        case kQuitButton:
            g_client.exitFlag = 1;
            break;
        case kAboutButton:
            ShowAbout();
            break;
        case kServerChangeButton:
            ChangeServer();
            break;
        case kConnectButton:
            ConnectButton();
            break;
        case kSoundOnBox:
            UpdateSoundOptions();
            break;
        case kPlayButton:
            PlayEventSound(GetControlState(kSoundPatternList), GetControlState(kSoundEventList));
            break;
        case kApplyButton:
            ApplyOptions();
            break;
        case kPasswordUseBox:
            UpdatePasswordFields(g_settings.password);
            break;
        case kPasswordChangeButton:
            ChangePassword();
            break;
        case kHistoryOpenButton:
            g_client.historyFileName = ChooseHistoryFile();
            LoadHistoryFile(g_client.historyFileName);
            break;
        case kHistoryDeleteButton:
            DeleteHistoryFile();
            break;
        default:
            break;
    }
    UpdateSendButton();
    if (g_client.connectionWindowOpen) UpdateServerChangeButton();
}

// True when the event closes the chat window.
bool HandleCloseEvent(int window)
{
    switch (window) {
        case kConnectionWindow:
            CloseConnectionWindow();
            return false;
        case kOptionsWindow:
        case kHistoryReader:
            CloseClientWindow(window);
            return false;
        case kChatWindow:
            return true;
        default:
            return false;
    }
}

// One window event and then at most one server message per turn. A turn
// with neither waits until a window event or server data arrives, so the
// idle client keeps no processor busy.
void RunMainLoop()
{
    for (;;) {
        if (GetFocusedControl() != kInputField) RemoveShortcutCtrlS(kChatWindow);
        bool busy = false, closeChat = false;
        WindowEvent event;
        if (PollWindowEvent(&event)) {
            busy = true;
            if (event.kind == kControlEvent)
                HandleControlEvent(event.number);
            else if (event.kind == kMenuEvent && event.number == 0)
                SendTypedText();
            else if (event.kind == kCloseEvent)
                closeChat = HandleCloseEvent(event.number);
        }
        if (g_connection.connected && NetDataWaiting(g_connection.server)) {
            busy = true;
            HandleServerMessage();
        }
        if (closeChat || g_client.exitFlag) return;
        if (!busy) NetWaitForActivity(kIdleWaitMs);
    }
}

uint32_t TickMs() { return GetTickCount(); }
void SoundWaitPause() { Sleep(10); }
const SoundWaitHooks kSoundWait = {IsSoundPlaying, TickMs, SoundWaitPause};

// Last step of every way out: the window background, then the services.
int EndServices()
{
    BackgroundEnd();
    SoundEnd();
    PrefEnd();
    PackEnd();
    NetEnd();
    HistoryEnd();
    ConnectionEnd();
    AssetsEnd();
    GuiEnd();
    SettingsEnd();
    ClientMainEnd();
    return 0;
}

}  // namespace

int ClientMain()
{
    // 1-4: services and the client's own state.
    GuiStart();
    AssetsStart();
    PrefStart();
    PackStart();
    ClientMainStart();
    SettingsStart();
    ConnectionStart();
    HistoryStart();
    g_connection.activeNickname = DefaultNickname();
    g_settings.nick = g_connection.activeNickname;

    if (!NetStart()) {
        ShowError(std::string(kNetworkFailedText) + std::to_string(ChatPort) + kNetworkFailedTail);
        return EndServices();
    }
    LoadPreferences();
    if (!SoundStart()) {
        ShowError(kSoundFailedText);
        g_client.soundUnavailable = 1;
    }
    RegisterClientImages();
    if (g_client.soundUnavailable)
        g_settings.soundUse = 0;
    else
        RegisterClientSounds();
    if (g_settings.passwordUse == 1 && !AskPassword()) return EndServices();

    OpenChatWindow();
    if (g_settings.firstStart == 1 && AskYesNo(kWelcomeTitle, kWelcomeText)) OpenHelpPage();
    if (g_settings.autoConnect == 1) ConnectToServer(g_settings.serverId);

    RunMainLoop();

    if (g_connection.connected) GoOffline();
    SaveSettings();
    if (g_settings.soundUse == 1) {
        // Let the offline sound end, but not wait on a device that never stops.
        const int offline = SoundNumber(static_cast<int>(g_settings.soundPattern), kSoundOffline);
        WaitForSoundEnd(offline, SoundLengthMs(offline), kSoundWait);
    }
    return EndServices();
}
