// Chat transport on Windows Sockets. All sockets report to one activity
// event (WSAEventSelect), which NetWaitForActivity waits on together with
// the thread's window input; the server looks for ready connections with
// select() in blocks of FD_SETSIZE, so any number of connections works.
//
// Sends never wait: the sockets are non-blocking, and whatever the system
// does not take at once waits in the connection's output queue until the
// socket reports room again. Only a socket with output waiting asks for
// FD_WRITE, and its record of reported events is cleared before each attempt
// to send, so the activity event wakes a wait exactly when room appears. The
// queues are worked off whenever the server looks for ready connections,
// before every wait, and on the client's look for data.
#define FD_SETSIZE 512
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "net.h"

#include "chat_protocol.h"
#include "net_queue.h"
#include "scoped_win32.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int ListenBacklog = 100;
// What every connection reports to the activity event; FD_WRITE is added while
// output waits.
constexpr long ConnectionEvents = FD_READ | FD_CLOSE;
// How long closing all connections waits at most for queued output to go out.
constexpr DWORD CloseGraceMs = 1000;

struct SocketTraits {
    using Handle = SOCKET;
    static Handle None() { return INVALID_SOCKET; }
    static bool Valid(Handle s) { return s != INVALID_SOCKET; }
    static void Close(Handle s) { closesocket(s); }
};
struct CloseWsaEvent {
    void operator()(WSAEVENT e) const { WSACloseEvent(e); }
};
// A socket closed at once (no graceful close: for the listener and for a
// socket that never carried a connection).
using ScopedSocket = Scoped<SocketTraits>;
using ScopedWsaEvent = Scoped<NullTraits<WSAEVENT, CloseWsaEvent>>;

struct Outbox {
    NetSendQueue queue{NetSendQueueLimit};
    bool watching = false;  // the socket reports room (FD_WRITE)
};

struct NetModule {
    ScopedWsaEvent activity;  // valid exactly while the module is started
    ScopedSocket listener;
    std::vector<SOCKET> accepted;  // server side, in accept order
    std::vector<SOCKET> ready;     // found readable by the last look, not yet reported
    std::size_t readyNext = 0;
    std::vector<SOCKET> outgoing;  // client side, from NetConnect
    // Output queues of the open connections that have output waiting or whose
    // output has stopped; a connection without an entry has nothing waiting.
    std::unordered_map<SOCKET, Outbox> queues;
    std::vector<SOCKET> dropped;  // accepted, queue overflowed, closed event not yet reported
};

NetModule g_net;

bool Started() { return g_net.activity.Valid(); }

SOCKET ToSocket(NetConnection c) { return static_cast<SOCKET>(c); }
NetConnection ToConnection(SOCKET s) { return static_cast<NetConnection>(s); }

bool Holds(const std::vector<SOCKET>& list, SOCKET s) { return std::find(list.begin(), list.end(), s) != list.end(); }

void Forget(std::vector<SOCKET>& list, SOCKET s) { list.erase(std::remove(list.begin(), list.end(), s), list.end()); }

void SetNoDelay(SOCKET s)
{
    BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof(on));
}

// The system's non-blocking send as the queue's writer.
struct SocketWriter {
    SOCKET s;
    long operator()(std::string_view data) const
    {
        int n = send(s, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 0x40000000)), 0);
        if (n > 0) return n;
        if (n == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK || error == WSAENOBUFS) return 0;
        }
        return -1;
    }
};

// The socket reports room for output while its queue holds some.
void WatchRoom(SOCKET s, Outbox& box)
{
    const bool wanted = !box.queue.Empty();
    if (wanted == box.watching) return;
    WSAEventSelect(s, g_net.activity.Get(), wanted ? ConnectionEvents | FD_WRITE : ConnectionEvents);
    box.watching = wanted;
}

// Hands what waits on every connection to the system, as much as it takes;
// queues that are done are forgotten.
void FlushQueues()
{
    for (auto it = g_net.queues.begin(); it != g_net.queues.end();) {
        const SOCKET s = it->first;
        Outbox& box = it->second;
        if (!box.queue.Empty()) {
            // Forget the room reported so far: the sends below either empty
            // the queue or find the socket full, and the next room is new.
            WSANETWORKEVENTS seen;
            WSAEnumNetworkEvents(s, nullptr, &seen);
            box.queue.Flush(SocketWriter{s});
            WatchRoom(s, box);
        }
        if (box.queue.Empty() && box.queue.state() == NetSendQueue::State::Open)
            it = g_net.queues.erase(it);
        else
            ++it;
    }
}

// True when some connection of the list has output waiting.
bool OutputWaiting(const std::vector<SOCKET>& list)
{
    for (const auto& [s, box] : g_net.queues)
        if (!box.queue.Empty() && Holds(list, s)) return true;
    return false;
}

// Before the connections of the list are closed: their queued output gets
// CloseGraceMs at most to go out.
void FlushBeforeClosing(const std::vector<SOCKET>& list)
{
    const DWORD start = GetTickCount();
    for (;;) {
        FlushQueues();
        const DWORD waited = GetTickCount() - start;
        if (!OutputWaiting(list) || waited >= CloseGraceMs) return;
        fd_set set;
        set.fd_count = 0;
        for (const auto& [s, box] : g_net.queues) {
            if (!box.queue.Empty() && set.fd_count < FD_SETSIZE && Holds(list, s)) set.fd_array[set.fd_count++] = s;
        }
        const DWORD rest = CloseGraceMs - waited;
        timeval limit = {static_cast<long>(rest / 1000), static_cast<long>(rest % 1000) * 1000};
        if (select(0, nullptr, &set, nullptr, &limit) == SOCKET_ERROR) return;
    }
}

// Closes a connection gracefully: whatever the peer sent and nobody read is
// discarded first, so that the close does not turn into a reset that could
// cost the peer bytes we sent it last.
void CloseConnection(SOCKET s)
{
    g_net.queues.erase(s);
    shutdown(s, SD_SEND);
    char sink[NetReceiveSize];
    for (int i = 0; i < 64 && recv(s, sink, sizeof(sink), 0) > 0; ++i) {}
    closesocket(s);
}

// Closes a connection whose peer takes nothing at once: a reset, so that
// neither side keeps the bytes that would never be read.
void AbortConnection(SOCKET s)
{
    g_net.queues.erase(s);
    linger hard = {1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof(hard));
    closesocket(s);
}

// An accepted connection leaves the server's lists (it is closed already).
void ForgetAccepted(SOCKET s)
{
    Forget(g_net.accepted, s);
    g_net.ready.erase(
        std::remove(g_net.ready.begin() + static_cast<std::ptrdiff_t>(g_net.readyNext), g_net.ready.end(), s),
        g_net.ready.end());
    Forget(g_net.dropped, s);
}

// Looks at every accepted connection once and queues those that are readable
// (data waiting, or closed by the peer). False when none is.
bool LookForReady()
{
    g_net.ready.clear();
    g_net.readyNext = 0;
    fd_set set;
    timeval now = {0, 0};
    for (std::size_t first = 0; first < g_net.accepted.size(); first += FD_SETSIZE) {
        std::size_t n = std::min<std::size_t>(FD_SETSIZE, g_net.accepted.size() - first);
        set.fd_count = static_cast<u_int>(n);
        std::memcpy(set.fd_array, &g_net.accepted[first], n * sizeof(SOCKET));
        if (select(0, &set, nullptr, nullptr, &now) > 0)
            g_net.ready.insert(g_net.ready.end(), set.fd_array, set.fd_array + set.fd_count);
    }
    return !g_net.ready.empty();
}

}  // namespace

bool NetStart()
{
    if (Started()) return true;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    g_net.activity.Reset(WSACreateEvent());
    if (!g_net.activity) {
        WSACleanup();
        return false;
    }
    return true;
}

void NetEnd()
{
    if (!Started()) return;
    NetCloseServer();
    FlushBeforeClosing(g_net.outgoing);
    for (SOCKET s : g_net.outgoing) CloseConnection(s);
    g_net.outgoing.clear();
    g_net.queues.clear();
    g_net.activity.Reset();
    WSACleanup();
}

bool NetListen(int port)
{
    if (!Started() || g_net.listener) return false;
    ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!s) return false;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<u_short>(port));
    if (bind(s.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(s.Get(), ListenBacklog) != 0 ||
        WSAEventSelect(s.Get(), g_net.activity.Get(), FD_ACCEPT) != 0)  // also makes it non-blocking
        return false;
    g_net.listener = std::move(s);
    return true;
}

NetEvent NetPollServer()
{
    NetEvent event;
    if (!g_net.listener) return event;

    // A connection whose output overflowed its queue is closed first.
    if (!g_net.dropped.empty()) {
        SOCKET s = g_net.dropped.front();
        AbortConnection(s);
        ForgetAccepted(s);
        event.kind = NetEventKind::Closed;
        event.connection = ToConnection(s);
        return event;
    }

    SOCKET s = accept(g_net.listener.Get(), nullptr, nullptr);
    if (s != INVALID_SOCKET) {
        // The new socket inherits the listener's selection; it wants data and closing.
        WSAEventSelect(s, g_net.activity.Get(), ConnectionEvents);
        SetNoDelay(s);
        g_net.accepted.push_back(s);
        event.kind = NetEventKind::NewConnection;
        event.connection = ToConnection(s);
        return event;
    }

    if (g_net.readyNext >= g_net.ready.size()) {
        FlushQueues();
        if (!LookForReady()) return event;
    }
    while (g_net.readyNext < g_net.ready.size()) {
        s = g_net.ready[g_net.readyNext++];
        char peek[8];
        int n = recv(s, peek, sizeof(peek), MSG_PEEK);
        if (n > 0) {
            event.kind = NetEventKind::DataWaiting;
        } else if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
            continue;  // taken meanwhile, or nothing after all
        } else {
            // Closed by the peer, reset, aborted, not connected, shut down.
            CloseConnection(s);
            ForgetAccepted(s);
            event.kind = NetEventKind::Closed;
        }
        event.connection = ToConnection(s);
        return event;
    }
    return event;
}

void NetCloseServer()
{
    FlushBeforeClosing(g_net.accepted);
    for (SOCKET s : g_net.accepted) CloseConnection(s);
    g_net.accepted.clear();
    g_net.ready.clear();
    g_net.readyNext = 0;
    g_net.dropped.clear();
    g_net.listener.Reset();
}

NetConnection NetConnect(std::string_view serverId, int port)
{
    if (!Started()) return NetNoConnection;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<u_short>(port));
    std::uint8_t bytes[4];
    if (ChatParseDottedAddress(serverId, bytes)) {
        std::memcpy(&addr.sin_addr, bytes, 4);
    } else {
        const hostent* host = gethostbyname(std::string(serverId).c_str());
        if (!host || host->h_addrtype != AF_INET || host->h_length != 4 || !host->h_addr_list[0])
            return NetNoConnection;
        std::memcpy(&addr.sin_addr, host->h_addr_list[0], 4);
    }
    ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!s) return NetNoConnection;
    if (connect(s.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return NetNoConnection;
    SetNoDelay(s.Get());
    WSAEventSelect(s.Get(), g_net.activity.Get(), ConnectionEvents);
    g_net.outgoing.push_back(s.Get());
    // From here the connection closes through NetEnd's graceful close.
    return ToConnection(s.Release());
}

void NetSend(NetConnection connection, std::string_view text)
{
    const SOCKET s = ToSocket(connection);
    auto it = g_net.queues.find(s);
    if (it == g_net.queues.end()) {
        Outbox box;
        box.queue.Send(text, SocketWriter{s});
        if (box.queue.Empty() && box.queue.state() == NetSendQueue::State::Open) return;  // all taken
        // Only the module's own open connections keep a queue.
        if (!Holds(g_net.accepted, s) && !Holds(g_net.outgoing, s)) return;
        it = g_net.queues.emplace(s, std::move(box)).first;
    } else {
        it->second.queue.Send(text, SocketWriter{s});
    }
    WatchRoom(s, it->second);
    if (it->second.queue.state() == NetSendQueue::State::Overflowed && !Holds(g_net.dropped, s) &&
        Holds(g_net.accepted, s))
        g_net.dropped.push_back(s);
}

std::string NetReceive(NetConnection connection)
{
    char buffer[NetReceiveSize];
    int n = recv(ToSocket(connection), buffer, sizeof(buffer), 0);
    if (n <= 0) return std::string();
    const void* zero = std::memchr(buffer, 0, static_cast<std::size_t>(n));
    std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) : static_cast<std::size_t>(n);
    return std::string(buffer, length);
}

bool NetDataWaiting(NetConnection connection)
{
    if (!g_net.queues.empty()) FlushQueues();
    u_long waiting = 0;
    if (ioctlsocket(ToSocket(connection), FIONREAD, &waiting) != 0) return false;
    return waiting > 0;
}

bool NetWaitForActivity(long timeoutMs)
{
    FlushQueues();
    const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    const bool haveEvent = Started();
    HANDLE activity = g_net.activity.Get();
    DWORD r = MsgWaitForMultipleObjectsEx(haveEvent ? 1 : 0, haveEvent ? &activity : nullptr, timeout, QS_ALLINPUT,
                                          MWMO_INPUTAVAILABLE);
    if (haveEvent && r == WAIT_OBJECT_0) WSAResetEvent(activity);
    return r != WAIT_TIMEOUT;
}

std::size_t NetAcceptedCount() { return g_net.accepted.size(); }

std::size_t NetQueuedBytes(NetConnection connection)
{
    auto it = g_net.queues.find(ToSocket(connection));
    return it == g_net.queues.end() ? 0 : it->second.queue.Waiting();
}
