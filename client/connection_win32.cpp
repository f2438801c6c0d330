// The connection as the chat window shows it: chat output, online list,
// status bar, the connection window's value lines and the event sounds.
#include "chat_protocol.h"
#include "chat_windows.h"
#include "connection.h"
#include "date.h"
#include "drawn.h"
#include "gui.h"
#include "history.h"
#include "prefs.h"
#include "sound.h"

namespace {

void PlayEvent(int event)
{
    // The event is played in the chosen sound pattern, and only while sound use is 1.
    if (g_settings.soundUse == 1) PlayEventSound(static_cast<int>(g_settings.soundPattern), event);
}

void AppendChatLine(const ChatLine& line)
{
    // The chat output never ends with a line break: each line after the
    // first starts with one. Its first line is the line after the last one.
    int first = 0;
    if (g_connection.outputLines > 0) {
        first = GetControlLineCount(kChatOutput);
        AppendControlText(kChatOutput, "\r\n" + line.text);
    } else {
        AppendControlText(kChatOutput, line.text);
    }
    ++g_connection.outputLines;
    // Unformatted lines are appended as text only, but they still count toward outputLines.
    if (!line.formatted) return;
    // Selects the new line, gives it the line's effects, colour and size, then puts the selection
    // back at the start.
    SelectChatText(kChatOutput, first, 1, -1, -1);
    SetSelectionEffects(kChatOutput, line.effects);
    SetSelectionColour(kChatOutput, line.colour);
    SetSelectionSize(kChatOutput, line.points);
    SelectChatText(kChatOutput, 0, 0, 0, 0);
}

// The connection window's value lines from the reported server data.
void WriteValueLines()
{
    WriteConnectionValues(g_settings.reportedIp, g_settings.reportedServer, g_settings.reportedPort,
                          g_connection.reportedStatus);
}

void SetStatusBar(bool online)
{
    SetStatusBarColour(kChatWindow, online ? kGreen : kRed);
    SetStatusBarText(kChatWindow, online ? "Sie sind Online" : "Sie sind Offline", 1);
}

}  // namespace

void AppendChatLines(const std::vector<ChatLine>& lines)
{
    for (const ChatLine& line : lines) AppendChatLine(line);
}

int ConnectToServer(const std::string& serverId)
{
    ShowWaitWindow();
    NetConnection server = NetConnect(serverId, ChatPort);
    CloseClientWindow(kWaitWindow);
    // The result is stored even when the connect failed, so the server handle then becomes
    // NetNoConnection.
    g_connection.server = server;
    if (server == NetNoConnection) {
        ShowError(kServerNotFoundText);
        return 0;
    }
    // BeginConnection marks the client online and returns the registration text, which is sent at
    // once.
    NetSend(server, BeginConnection(server, DateNow()));
    SetStatusBar(true);
    ShowNotice(kConnectedNotice);
    return 1;
}

void HandleServerMessage() { HandleServerText(NetReceive(g_connection.server)); }

void HandleServerText(const std::string& text)
{
    // ApplyServerMessage changes the state first; the switch only brings the window in line with
    // it.
    ServerMessageEffect effect = ApplyServerMessage(text, DateNow());
    switch (effect.kind) {
        case ServerMessageEffect::Incoming:
            ShowIncomingMessage(effect.nickname, effect.text);
            break;
        case ServerMessageEffect::Information:
            if (IsClientWindowOpen(kConnectionWindow)) WriteValueLines();
            RefreshOnlineList();
            AppendChatLines(effect.lines);
            break;
        case ServerMessageEffect::Connected:
            RefreshOnlineList();
            AppendChatLines(effect.lines);
            break;
        case ServerMessageEffect::Disconnected:
            AppendChatLines(effect.lines);
            // The item is removed before the refresh. ForgetShownNickname lowers shownNicknames
            // together with the list, so RefreshOnlineList finds nothing new to add. Without it,
            // the count would exceed the list and the control would be rebuilt from empty.
            ForgetShownNickname(effect.removedNickname);
            RefreshOnlineList();
            break;
        case ServerMessageEffect::ServerOffline:
            // GoOffline runs first, so the list, the status and the history file reflect the
            // offline state before the notice lines and the warning appear.
            GoOffline();
            AppendChatLines(effect.lines);
            ShowWarning(kServerGoneWarning);
            break;
        case ServerMessageEffect::Ignored:
            break;
    }
    // The sound follows the window update. ServerOffline carries no sound here because GoOffline
    // has already played the offline sound.
    if (effect.sound >= 0) PlayEvent(effect.sound);
}

void SendChatMessage() { NetSend(g_connection.server, OwnChatMessage(GetControlText(kInputField))); }

void EchoOwnMessage()
{
    const int now = DateNow();
    // The history entry takes the whole text, while the chat output takes it line by line as the
    // input field wraps it.
    g_history.entries.push_back(OwnMessageEntry(HistoryTime(now), GetControlText(kInputField)));
    std::vector<ChatLine> lines = {OwnHeaderLine(ChatTime(now))};
    const int count = GetControlLineCount(kInputField);
    for (int i = 0; i < count; ++i) lines.push_back(OwnBodyLine(GetControlLine(kInputField, i)));
    AppendChatLines(lines);
    // The field is emptied only after its lines have been read.
    SetControlText(kInputField, "");
    SetControlFocus(kInputField);
}

void ShowIncomingMessage(const std::string& nickname, const std::string& text)
{
    // The wrap field is filled first, so that its line count splits the text the way the input
    // field would. An empty text gives a header with no body lines.
    SetControlText(kWrapField, text);
    const int now = DateNow();
    g_history.entries.push_back(IncomingMessageEntry(nickname, HistoryTime(now), text));
    std::vector<ChatLine> lines = {IncomingHeaderLine(nickname, ChatTime(now))};
    const int count = text.empty() ? 0 : GetControlLineCount(kWrapField);
    for (int i = 0; i < count; ++i) lines.push_back(IncomingBodyLine(GetControlLine(kWrapField, i)));
    AppendChatLines(lines);
}

void RefreshOnlineList()
{
    const std::vector<std::string>& online = g_connection.onlineNicknames;
    int& shown = g_connection.shownNicknames;
    // A negative count (after going offline) or a count beyond the list rebuilds the control from
    // empty; otherwise only the names from position shown onward are added. For example, shown 2
    // with 3 names adds only the third.
    if (shown < 0 || shown > static_cast<int>(online.size())) {
        ClearControlItems(kOnlineList);
        shown = 0;
    }
    for (; shown < static_cast<int>(online.size()); ++shown) AddControlItem(kOnlineList, online[shown], kIconOk);
}

void ForgetShownNickname(int index)
{
    int& shown = g_connection.shownNicknames;
    // Indexes outside the items shown, including -1 for a nickname that was not found, change
    // nothing.
    if (index < 0 || index >= shown) return;
    DeleteControlItem(kOnlineList, index);
    --shown;
}

void GoOffline()
{
    ClearControlItems(kOnlineList);
    AddControlItem(kOnlineList, "[Keiner Online]", kIconNobody);
    // -1 marks the placeholder item, so the next refresh clears it before listing names.
    g_connection.shownNicknames = -1;
    EndConnection(DateNow());
    if (IsClientWindowOpen(kConnectionWindow)) WriteValueLines();
    SetStatusBar(false);
    PlayEvent(kSoundOffline);
}

void ChangeServer()
{
    // ChooseServer has already stored the fields in the settings. When they name the server last
    // reported, only the notice is shown: there is no reconnect and no save.
    if (ChooseServer(GetControlText(kIpField), GetControlText(kNameField))) {
        ShowNotice(kAlreadyCurrentServerText);
        return;
    }
    if (g_connection.connected) GoOffline();
    ConnectToServer(g_settings.serverId);
    // The settings are saved whether or not the connect succeeded.
    SaveSettings();
}
