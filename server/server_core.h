// The chat server's protocol core: the two parallel lists of registered
// users, registration, relay of chat messages, departures and the shutdown
// notice. Portable: it reaches the transport only through ServerIo, so tests
// drive it without sockets.
#pragma once
#include "net.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the core needs from the outside world.
struct ServerIo {
    void* context = nullptr;
    // One receive on the connection (NetReceive).
    std::string (*receive)(void* context, NetConnection connection) = nullptr;
    // One send of text on the connection (NetSend).
    void (*send)(void* context, NetConnection connection, std::string_view text) = nullptr;
    // The head of \information (BuildInformation).
    std::string (*information)(void* context) = nullptr;
};

struct ServerState {
    // Parallel lists in join order: element i of both is one registered user.
    // Nicknames are kept as \connect carried them (blanks as the space
    // substitute); duplicates are allowed.
    std::vector<std::string> nicknames;
    std::vector<NetConnection> clients;
    // 0 while the server runs, 1 once shutdown has begun; read by the status
    // animation thread.
    std::atomic<std::int32_t> stopFlag{0};
    ServerIo io;
};

// Empty lists, stop flag 0, the given transport.
void ServerStart(ServerState& state, const ServerIo& io);
// Forgets the lists.
void ServerEnd(ServerState& state);

// One event of the transport: data and closings go to the handlers below;
// new connections and "nothing" change nothing.
void HandleServerEvent(ServerState& state, const NetEvent& event);

// Receives one message from the connection and handles \connect and
// \message; everything else is ignored.
void HandleClientData(ServerState& state, NetConnection connection);

// A connection has closed: a registered user is removed and announced to the
// rest; an unregistered connection changes nothing.
void HandleClientGone(ServerState& state, NetConnection connection);

// Shutdown notice: "\serveroffline" to every registered connection, in join
// order.
void SendServerOffline(ServerState& state);

// The head of \information from the server's address and the computer name
// as the system reported it (trailing blanks are removed).
std::string ServerInformationHead(std::string_view ip, std::string_view computerName);

// Address written when the server's own host name gives no IPv4 address.
constexpr std::string_view ServerFallbackIp = "127.0.0.1";

// The server window and its status texts.
constexpr std::string_view ServerWindowTitle = "Korvane Parlin v2.0 - Chat Server";
constexpr std::string_view ServerStatusStart = "Server l\xe4uft";
constexpr std::string_view ServerCreditLine = "Ein Programm von Korvane";
constexpr int ServerStatusSteps = 4;
constexpr int ServerStatusStepMs = 500;
// Text of the status control after animation step 0..3 of a cycle.
std::string_view ServerStatusText(int step);

// The error shown when the network or the listener cannot be started.
std::string ServerNetworkErrorText(int port);
