// Chat transport: TCP connections for the chat server and the chat client.
// Windows Sockets underneath (net_win32.cpp); this header stays portable so
// that portable code can name connections and events.
//
// The module keeps its state in one place (listener, accepted connections,
// outgoing connections, the activity event). NetStart begins it, NetEnd
// closes whatever is still open and ends it.
//
// Waiting without spinning: every socket of the module reports to one shared
// activity event. A main loop that found nothing to do in a pass calls
// NetWaitForActivity, which returns as soon as network activity or window
// input for the calling thread arrives (or the timeout passes). It clears the
// activity event when it wakes, before the caller looks again, so whatever
// arrives while the caller looks wakes the next wait at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A connection's identity; NetNoConnection (0) is none. Identities are
// compared, never interpreted.
using NetConnection = std::uintptr_t;
constexpr NetConnection NetNoConnection = 0;

// Largest message that one NetReceive takes.
constexpr std::size_t NetReceiveSize = 4096;

enum class NetEventKind { None, NewConnection, DataWaiting, Closed };

struct NetEvent {
    NetEventKind kind = NetEventKind::None;
    NetConnection connection = NetNoConnection;
};

// Starts the system's network service; false when it cannot be started.
bool NetStart();

// Closes every connection and the listener that are still open and stops the
// network service.
void NetEnd();

// Server: non-blocking TCP listener on all interfaces at port, backlog 100.
// False when the port cannot be bound or listened on.
bool NetListen(int port);

// Server: at most one event, without waiting. A new connection is accepted
// and reported; data waiting stays unread for NetReceive; a closed connection
// is closed on this side and forgotten before it is reported (its identity is
// not reused before the next call).
NetEvent NetPollServer();

// Server: closes every accepted connection, registered or not, then the
// listener.
void NetCloseServer();

// Client: blocking TCP connect to serverId (a dotted IPv4 address, else a host
// name whose first IPv4 address is used) at port. NetNoConnection on failure.
NetConnection NetConnect(std::string_view serverId, int port);

// One send of the text's bytes; the result is not reported.
void NetSend(NetConnection connection, std::string_view text);

// One receive of at most NetReceiveSize bytes; the received bytes up to the
// first byte 0. The empty text when nothing was received.
std::string NetReceive(NetConnection connection);

// True when at least one byte waits to be read on the connection.
bool NetDataWaiting(NetConnection connection);

// Waits until network activity on any of the module's connections or the
// listener, or window input for the calling thread, arrives, or timeoutMs
// passes (a negative timeout waits without limit). True when woken by
// activity or input, false on timeout.
bool NetWaitForActivity(long timeoutMs);

// How many accepted connections the server side holds open (for tests and
// diagnostics).
std::size_t NetAcceptedCount();
