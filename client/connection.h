// The chat client's side of the chat protocol: the connection state, what
// each message from the server does to it, and the chat output lines, sounds
// and history entries that go with it. The Win32 glue (connection_win32.cpp)
// writes the lines into the chat window and plays the sounds.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "look.h"
#include "net.h"

// State of the connection, one set for the whole program.
struct ConnectionState {
    int connected = 0;                         // 1 while the client counts itself online
    NetConnection server = NetNoConnection;    // never closed by the client; replaced at the next connect
    std::string activeNickname;                // nickname of the current connection
    std::string reportedStatus;                // status text of the last \information
    std::vector<std::string> onlineNicknames;  // as the server announced them, blanks restored
    // How many of the online nicknames the online list control shows, in
    // order, as its only items; -1 when it shows something else (at start
    // and after going offline: "[Keiner Online]").
    int shownNicknames = -1;
    int outputLines = 0;  // lines appended to the chat output so far
};
extern ConnectionState g_connection;

void ConnectionStart();
void ConnectionEnd();

// Blue of the own message header; the other colours are the look's.
constexpr uint32_t kChatBlue = LookRgb(0, 100, 255);

// Character effects of a line (bits as SetSelectionEffects takes them).
enum { kEffectBold = 1, kEffectItalic = 2, kEffectUnderline = 4 };

// One line of the chat output with its format; an unformatted line keeps
// whatever format the output gives it.
struct ChatLine {
    std::string text;
    int effects = 0;
    uint32_t colour = 0;
    int points = 10;
    bool formatted = true;
};

ChatLine IncomingHeaderLine(const std::string& nickname, const std::string& hhmm);
ChatLine IncomingBodyLine(const std::string& line);
ChatLine OwnHeaderLine(const std::string& hhmm);
ChatLine OwnBodyLine(const std::string& line);
ChatLine GreetingLine(const std::string& activeNickname);
ChatLine JoinLine(const std::string& nickname);
ChatLine LeaveLine(const std::string& nickname);
std::vector<ChatLine> ServerOfflineLines();

// "HH:MM" of a date value.
std::string ChatTime(int value);

// Sound events.
enum { kSoundIncoming = 0, kSoundOnline = 1, kSoundOffline = 2, kSoundNewUser = 3, kSoundUserLeft = 4 };

// What one received text does, for the glue to show. The state changes
// (online nicknames, reported server data, history entries) are made by
// ApplyServerMessage itself; an incoming \message is left to
// ShowIncomingMessage, which needs the window to wrap the text.
struct ServerMessageEffect {
    enum Kind { Ignored, Incoming, Information, Connected, Disconnected, ServerOffline } kind = Ignored;
    std::string nickname;         // Incoming, Connected, Disconnected
    std::string text;             // Incoming: the chat text
    std::vector<ChatLine> lines;  // lines to append (ServerOffline: after GoOffline)
    int sound = -1;               // sound event to play afterwards, -1 none
    int removedNickname = -1;     // Disconnected: position of the online nickname removed, -1 none
};

// Takes apart one received text and applies it to the state; now is the
// date value of the history entries it makes.
ServerMessageEffect ApplyServerMessage(std::string_view text, int now);

// The state part of a successful connect: active nickname = Nick, online,
// join time and date = now. The text to send is the result.
std::string BeginConnection(NetConnection server, int now);

// The state part of going offline: no online nicknames, offline, status
// "Nicht verbunden", leave time = now, history file written.
void EndConnection(int now);

// The chat message that SendChatMessage sends for the input field's text.
std::string OwnChatMessage(const std::string& inputText);

// Takes the connection window's fields as the new server: an empty name
// field means the IP field's text in ConnectionMode 0, else the name in
// ConnectionMode 1. True when that is the server last reported (its computer
// name or IP), so nothing is to be done.
bool ChooseServer(const std::string& ipText, const std::string& nameText);

constexpr const char* kStatusOffline = "Nicht verbunden";

// ---- The connection in the chat window (Windows) -------------------------

// Connects to serverId and registers; 1 when connected, 0 when not (the
// failure is reported to the user).
int ConnectToServer(const std::string& serverId);
// Handles one receive from the server connection.
void HandleServerMessage();
// Handles one received text as HandleServerMessage does.
void HandleServerText(const std::string& text);
// Sends the input field's text as a chat message.
void SendChatMessage();
// Shows the input field's text as the user's own message and empties the field.
void EchoOwnMessage();
// Shows a received chat message, wrapped as the input field would wrap it.
void ShowIncomingMessage(const std::string& nickname, const std::string& text);
// The online list shows the online nicknames. Only what changed since the
// last refresh is added to the control (removals: ForgetShownNickname).
void RefreshOnlineList();
// The online nickname at position index was removed: so is its item.
void ForgetShownNickname(int index);
// Goes offline: the history file of the connection is written.
void GoOffline();
// The connection window's change button: takes the new server and connects.
void ChangeServer();
// Appends lines to the chat output and formats them.
void AppendChatLines(const std::vector<ChatLine>& lines);

constexpr const char* kServerNotFoundText =
    "Der von Ihnen gew\xfcnschte Server kann nicht gefunden werden. \xdc"
    "berpr\xfc"
    "fen Sie Ihre Angaben "
    "bez\xfcglich IP-Nummer bzw. Computername des laufenden Servers.";
constexpr const char* kConnectedNotice =
    "Der Server wurde gefunden. Eine Verbindung wurde mit ihm hergestellt. Ab nun befinden Sie sich im "
    "Chatroom des Servers.";
constexpr const char* kServerGoneWarning =
    "Der Server ist nicht mehr verf\xfc"
    "gbar. Versuchen Sie sp\xe4ter erneut eine Verbindung aufzubauen!";
constexpr const char* kAlreadyCurrentServerText = "Dies ist bereits Ihr aktueller Server!";
