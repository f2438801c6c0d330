/*
 * Turns texts from the server into state changes and into the lines, sounds and history entries
 * that go with them, without touching any window. ApplyServerMessage picks a branch by the text's
 * command, updates g_connection, g_settings and g_history, and returns a ServerMessageEffect for
 * the window glue to act on. BeginConnection and EndConnection make the state changes of
 * connecting and going offline. The line builders fix each line's text, colour, effects and size.
 */
#include "connection.h"

#include <algorithm>

#include "chat_protocol.h"
#include "date.h"
#include "history.h"
#include "prefs.h"

ConnectionState g_connection;

void ConnectionStart() { g_connection = ConnectionState(); }

void ConnectionEnd() { g_connection = ConnectionState(); }

namespace {

// Builds a formatted line; points is the text size, 10 unless given, and the server-offline notice
// passes 14.
ChatLine Line(std::string text, int effects, uint32_t colour, int points = 10)
{
    ChatLine line;
    line.text = std::move(text);
    line.effects = effects;
    line.colour = colour;
    line.points = points;
    return line;
}

}  // namespace

ChatLine IncomingHeaderLine(const std::string& nickname, const std::string& hhmm)
{
    return Line(nickname + " schrieb [" + hhmm + " Uhr]:", kEffectBold | kEffectItalic, kRed);
}

ChatLine IncomingBodyLine(const std::string& line) { return Line("  " + line, 0, kYellow); }

ChatLine OwnHeaderLine(const std::string& hhmm)
{
    return Line("Sie schrieben [" + hhmm + " Uhr]:", kEffectBold | kEffectItalic, kChatBlue);
}

ChatLine OwnBodyLine(const std::string& line) { return Line("  " + line, 0, kGreen); }

ChatLine GreetingLine(const std::string& activeNickname)
{
    return Line("Hallo " + activeNickname + "! Sie sind dem Chatroom beigetreten.", kEffectBold | kEffectUnderline,
                kLightGreen);
}

ChatLine JoinLine(const std::string& nickname)
{
    return Line(nickname + " ist dem Chatroom beigetreten.", kEffectBold | kEffectUnderline, kPink);
}

ChatLine LeaveLine(const std::string& nickname)
{
    return Line(nickname + " hat den Chatroom verlassen.", kEffectBold | kEffectUnderline, kWhite);
}

std::vector<ChatLine> ServerOfflineLines()
{
    // These are the blank lines before and after the notice; with formatted cleared,
    // AppendChatLine appends them without selecting or styling them.
    ChatLine empty;
    empty.formatted = false;
    return {empty, Line("Server nicht gefunden!", kEffectBold | kEffectUnderline, kRed, 14), empty};
}

std::string ChatTime(int value) { return FormatDateValue("%hh:%ii", value); }

ServerMessageEffect ApplyServerMessage(std::string_view text, int now)
{
    ServerMessageEffect effect;
    // A text with any other command matches no branch and returns an Ignored effect with no sound.
    const std::string command = ChatCommand(text);
    if (command == ChatMessage) {
        // An incoming message changes no state here: ShowIncomingMessage makes its history entry
        // and lines once the window has wrapped the text.
        ChatMessageParts parts = ChatSplitMessage(text);
        effect.kind = ServerMessageEffect::Incoming;
        effect.nickname = parts.nickname;
        effect.text = parts.text;
        effect.sound = kSoundIncoming;
    } else if (command == ChatInformation) {
        ChatInformationParts parts = ChatSplitInformation(text);
        g_settings.reportedIp = parts.ip;
        g_settings.reportedServer = parts.computerName;
        g_settings.reportedPort = parts.portText;
        g_connection.reportedStatus = parts.statusText;
        // The announced nicknames are appended to the list as it stands rather than replacing it.
        for (std::string& nickname : parts.nicknames) g_connection.onlineNicknames.push_back(std::move(nickname));
        effect.kind = ServerMessageEffect::Information;
        effect.lines.push_back(GreetingLine(g_connection.activeNickname));
        effect.sound = kSoundOnline;
    } else if (command == ChatConnected) {
        effect.kind = ServerMessageEffect::Connected;
        // Field 2 of the text holds the nickname, taken in the form that is listed and shown.
        effect.nickname = ChatShownNickname(ChatField(text, 2));
        g_connection.onlineNicknames.push_back(effect.nickname);
        effect.lines.push_back(JoinLine(effect.nickname));
        effect.sound = kSoundNewUser;
        g_history.entries.push_back(NewUserEntry(effect.nickname, HistoryTime(now)));
    } else if (command == ChatDisconnected) {
        effect.kind = ServerMessageEffect::Disconnected;
        effect.nickname = ChatShownNickname(ChatField(text, 2));
        std::vector<std::string>& online = g_connection.onlineNicknames;
        // Only the first matching nickname is removed, and its position is passed on so the list
        // control can drop the same item. A nickname that is not in the list removes nothing and
        // leaves removedNickname at -1.
        auto found = std::find(online.begin(), online.end(), effect.nickname);
        if (found != online.end()) {
            effect.removedNickname = static_cast<int>(found - online.begin());
            online.erase(found);
        }
        effect.lines.push_back(LeaveLine(effect.nickname));
        effect.sound = kSoundUserLeft;
        g_history.entries.push_back(DisconnectedEntry(effect.nickname, HistoryTime(now)));
    } else if (command == ChatServerOffline) {
        effect.kind = ServerMessageEffect::ServerOffline;
        effect.lines = ServerOfflineLines();
    }
    return effect;
}

std::string BeginConnection(NetConnection server, int now)
{
    // The client counts itself online as soon as the connect succeeds, before the server answers.
    // Join time and join date both take now.
    g_connection.server = server;
    g_connection.activeNickname = g_settings.nick;
    g_connection.connected = 1;
    g_history.joinTime = now;
    g_history.joinDate = now;
    return ChatConnectText(g_settings.nick);
}

void EndConnection(int now)
{
    g_connection.onlineNicknames.clear();
    g_connection.connected = 0;
    g_connection.reportedStatus = kStatusOffline;
    // The leave time is set before WriteHistoryFile, so the file that is written carries it.
    g_history.leaveTime = now;
    WriteHistoryFile();
}

std::string OwnChatMessage(const std::string& inputText)
{
    return ChatMessageText(g_connection.activeNickname, inputText);
}

bool ChooseServer(const std::string& ipText, const std::string& nameText)
{
    // An IP text with an empty name gives mode 0 and the IP; a name given together with any IP
    // gives mode 1 and the name.
    if (nameText.empty()) {
        g_settings.connectionMode = 0;
        g_settings.serverId = ipText;
    } else {
        g_settings.connectionMode = 1;
        g_settings.serverId = nameText;
    }
    // The comparison is made with the data last reported by \information, so picking the server
    // already reported returns true in either mode.
    return g_settings.serverId == g_settings.reportedServer || g_settings.serverId == g_settings.reportedIp;
}
