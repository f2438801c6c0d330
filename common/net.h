// Chat transport: TCP connections for the chat server and the chat client.
// Windows Sockets underneath (net_win32.cpp); this header stays portable so
// that portable code can name connections and events.
//
// The module keeps its state in one place (listener, accepted connections,
// outgoing connections, their output queues, the activity event). NetStart begins it, NetEnd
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

// Most bytes that wait in one connection's output queue. A server connection
// whose peer takes so little that a send would pass this is dropped: it is
// closed and reported as closed. On a client connection further sends are
// discarded.
constexpr std::size_t NetSendQueueLimit = 1024 * 1024;

enum class NetEventKind { None, NewConnection, DataWaiting, Closed };

struct NetEvent {
    NetEventKind kind = NetEventKind::None;
    NetConnection connection = NetNoConnection;
};

// Starts the system's network service; false when it cannot be started.
bool NetStart();

// Closes every connection and the listener that are still open (queued output
// gets up to a second to go out first) and stops the network service.
void NetEnd();

// Server: non-blocking TCP listener on all interfaces at port, backlog 100.
// False when the port cannot be bound or listened on.
bool NetListen(int port);

// Server: at most one event, without waiting. A connection dropped for its
// full output queue is reported closed first; then a new connection is
// accepted and reported; data waiting stays unread for NetReceive; a closed
// connection is closed on this side and forgotten before it is reported (its
// identity is not reused before the next call). Queued output goes out here
// as the connections take it.
NetEvent NetPollServer();

// Server: closes every accepted connection, registered or not, then the
// listener. Queued output gets up to a second to go out first.
void NetCloseServer();

// Client: blocking TCP connect to serverId (a dotted IPv4 address, else a host
// name whose first IPv4 address is used) at port. NetNoConnection on failure.
NetConnection NetConnect(std::string_view serverId, int port);

// One send of the text's bytes, without waiting; the result is not reported.
// What the system does not take at once waits in the connection's output
// queue, behind whatever waits there already, and goes out in order as the
// peer reads (see NetSendQueueLimit).
void NetSend(NetConnection connection, std::string_view text);

// One receive of at most NetReceiveSize bytes; the received bytes up to the
// first byte 0. The empty text when nothing was received.
std::string NetReceive(NetConnection connection);

// True when at least one byte waits to be read on the connection. Queued
// output goes out here too, as far as the connections take it.
bool NetDataWaiting(NetConnection connection);

// Waits until network activity on any of the module's connections or the
// listener, or window input for the calling thread, arrives, or timeoutMs
// passes (a negative timeout waits without limit). True when woken by
// activity or input, false on timeout. Queued output is handed on before the
// wait; a connection that takes more wakes it.
bool NetWaitForActivity(long timeoutMs);

// How many accepted connections the server side holds open (for tests and
// diagnostics).
std::size_t NetAcceptedCount();

// How many bytes wait in the connection's output queue (for tests and
// diagnostics).
std::size_t NetQueuedBytes(NetConnection connection);
