/*
 * Keeps the registered chat users and reacts to the transport's events. HandleServerEvent passes
 * incoming data to HandleClientData, which registers a user on \connect or relays on \message, and
 * closings to HandleClientGone. Every send and receive goes through the ServerIo callbacks that
 * ServerStart stores, so it must run before any event is handled. The nickname and connection
 * lists grow and shrink together, so one index names one user.
 */
#include "server_core.h"

#include "chat_protocol.h"

#include <algorithm>

void ServerStart(ServerState& state, const ServerIo& io)
{
    state.nicknames.clear();
    state.clients.clear();
    // Reset to 0 so that a shutdown left from an earlier run does not stop the status animation.
    state.stopFlag.store(0);
    state.io = io;
}

void ServerEnd(ServerState& state)
{
    state.nicknames.clear();
    state.clients.clear();
}

void HandleServerEvent(ServerState& state, const NetEvent& event)
{
    switch (event.kind) {
        case NetEventKind::DataWaiting:
            HandleClientData(state, event.connection);
            break;
        case NetEventKind::Closed:
            HandleClientGone(state, event.connection);
            break;
        case NetEventKind::NewConnection:  // registered only by its \connect
        case NetEventKind::None:
            break;
    }
}

// Position of the connection in the client list, or -1.
static long ClientIndex(const ServerState& state, NetConnection connection)
{
    // Only the first match is found; RegisterClient keeps a connection from being listed twice.
    auto it = std::find(state.clients.begin(), state.clients.end(), connection);
    return it == state.clients.end() ? -1 : static_cast<long>(it - state.clients.begin());
}

static void Send(ServerState& state, NetConnection connection, std::string_view text)
{
    state.io.send(state.io.context, connection, text);
}

static void RegisterClient(ServerState& state, NetConnection connection, std::string_view text)
{
    if (ClientIndex(state, connection) >= 0) return;  // repeated \connect: the first one stays
    // The nickname is field 2 of the \connect text, kept as received.
    std::string nickname = ChatField(text, 2);
    state.nicknames.push_back(nickname);
    state.clients.push_back(connection);

    // The reply is the information head followed by every nickname, the newcomer last, each with a
    // trailing space: with A and B listed, C joining gets the head plus "A B C ".
    std::string information = state.io.information(state.io.context);
    for (const std::string& each : state.nicknames) {
        information += each;
        information += ' ';
    }
    Send(state, connection, information);

    const std::string connected = ChatConnectedText(nickname);
    // The loop stops before the last element, the newcomer, so only users who joined earlier hear
    // of the join.
    for (std::size_t i = 0; i + 1 < state.clients.size(); ++i) Send(state, state.clients[i], connected);
}

static void RelayMessage(ServerState& state, NetConnection connection, std::string_view text)
{
    long sender = ClientIndex(state, connection);
    if (sender < 0) return;  // never registered
    // A message naming someone other than the sending connection's own nickname is dropped;
    // accepted text goes unchanged to every other client.
    if (ChatClaimedSender(text) != state.nicknames[static_cast<std::size_t>(sender)]) return;
    for (NetConnection each : state.clients)
        if (each != connection) Send(state, each, text);
}

void HandleClientData(ServerState& state, NetConnection connection)
{
    // Exactly one receive per data event; a text with any other command is read and discarded.
    const std::string text = state.io.receive(state.io.context, connection);
    const std::string command = ChatCommand(text);
    if (command == ChatConnect)
        RegisterClient(state, connection, text);
    else if (command == ChatMessage)
        RelayMessage(state, connection, text);
}

void HandleClientGone(ServerState& state, NetConnection connection)
{
    long i = ClientIndex(state, connection);
    if (i < 0) return;
    // Copied before the erase, which would invalidate a reference into the list.
    const std::string nickname = state.nicknames[static_cast<std::size_t>(i)];
    // Both lists lose the same index, which keeps them parallel.
    state.nicknames.erase(state.nicknames.begin() + i);
    state.clients.erase(state.clients.begin() + i);
    const std::string notice = ChatDisconnectedText(nickname);
    for (NetConnection each : state.clients) Send(state, each, notice);
}

void SendServerOffline(ServerState& state)
{
    for (NetConnection each : state.clients) Send(state, each, ChatServerOffline);
}

std::string ServerInformationHead(std::string_view ip, std::string_view computerName)
{
    std::size_t end = computerName.find_last_not_of(' ');
    // An empty or all-blank name becomes empty; an empty address is replaced by ServerFallbackIp.
    computerName = end == std::string_view::npos ? std::string_view() : computerName.substr(0, end + 1);
    return ChatInformationHead(ip.empty() ? ServerFallbackIp : ip, computerName);
}

std::string_view ServerStatusText(int step)
{
    static const std::string_view texts[ServerStatusSteps] = {"Server l\xe4uft.", "Server l\xe4uft..",
                                                              "Server l\xe4uft...", ServerStatusStart};
    // The double modulo keeps negative steps in range: step 5 gives index 1, step -1 gives 3, the
    // text without dots.
    return texts[((step % ServerStatusSteps) + ServerStatusSteps) % ServerStatusSteps];
}

std::string ServerNetworkErrorText(int port)
{
    // The literals are split after each \x escape because a following hex letter such as b or f
    // would otherwise be read as part of that escape.
    return "Das Netzwerk kann nicht initialisiert werden oder es kann auf diesem Rechner kein "
           "Server am Port " +
           std::to_string(port) +
           " eingerichtet werden!\n"
           "\xdc"
           "berpr\xfc"
           "fen Sie die angeschlossenen Ger\xe4te bzw. "
           "\xfc"
           "berpr\xfc"
           "fen Sie, ob dieser Port noch frei ist!";
}
