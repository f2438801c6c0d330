// Chat transport on Windows Sockets. All sockets report to one activity
// event (WSAEventSelect), which NetWaitForActivity waits on together with
// the thread's window input; the server looks for ready connections with
// select() in blocks of FD_SETSIZE, so any number of connections works.
#define FD_SETSIZE 512
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "net.h"

#include "chat_protocol.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// How long one NetSend waits at most for a peer that takes no more bytes.
constexpr DWORD SendPatienceMs = 1000;
constexpr int ListenBacklog = 100;

struct NetModule {
    WSAEVENT activity = WSA_INVALID_EVENT;  // valid exactly while the module is started
    SOCKET listener = INVALID_SOCKET;
    std::vector<SOCKET> accepted;   // server side, in accept order
    std::vector<SOCKET> ready;      // found readable by the last look, not yet reported
    std::size_t readyNext = 0;
    std::vector<SOCKET> outgoing;   // client side, from NetConnect
};

NetModule g_net;

bool Started() { return g_net.activity != WSA_INVALID_EVENT; }

SOCKET ToSocket(NetConnection c) { return static_cast<SOCKET>(c); }
NetConnection ToConnection(SOCKET s) { return static_cast<NetConnection>(s); }

void SetNoDelay(SOCKET s)
{
    BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof(on));
}

// Closes a connection gracefully: whatever the peer sent and nobody read is
// discarded first, so that the close does not turn into a reset that could
// cost the peer bytes we sent it last.
void CloseConnection(SOCKET s)
{
    shutdown(s, SD_SEND);
    char sink[NetReceiveSize];
    for (int i = 0; i < 64 && recv(s, sink, sizeof(sink), 0) > 0; ++i) {
    }
    closesocket(s);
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

void Forget(std::vector<SOCKET>& list, SOCKET s)
{
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
}

}  // namespace

bool NetStart()
{
    if (Started()) return true;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    g_net.activity = WSACreateEvent();
    if (g_net.activity == WSA_INVALID_EVENT) {
        WSACleanup();
        return false;
    }
    return true;
}

void NetEnd()
{
    if (!Started()) return;
    NetCloseServer();
    for (SOCKET s : g_net.outgoing) CloseConnection(s);
    g_net.outgoing.clear();
    WSACloseEvent(g_net.activity);
    g_net.activity = WSA_INVALID_EVENT;
    WSACleanup();
}

bool NetListen(int port)
{
    if (!Started() || g_net.listener != INVALID_SOCKET) return false;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return false;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<u_short>(port));
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(s, ListenBacklog) != 0 ||
        WSAEventSelect(s, g_net.activity, FD_ACCEPT) != 0) {  // also makes it non-blocking
        closesocket(s);
        return false;
    }
    g_net.listener = s;
    return true;
}

NetEvent NetPollServer()
{
    NetEvent event;
    if (g_net.listener == INVALID_SOCKET) return event;

    SOCKET s = accept(g_net.listener, nullptr, nullptr);
    if (s != INVALID_SOCKET) {
        // The new socket inherits the listener's selection; it wants data and closing.
        WSAEventSelect(s, g_net.activity, FD_READ | FD_CLOSE);
        SetNoDelay(s);
        g_net.accepted.push_back(s);
        event.kind = NetEventKind::NewConnection;
        event.connection = ToConnection(s);
        return event;
    }

    if (g_net.readyNext >= g_net.ready.size() && !LookForReady()) return event;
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
            Forget(g_net.accepted, s);
            event.kind = NetEventKind::Closed;
        }
        event.connection = ToConnection(s);
        return event;
    }
    return event;
}

void NetCloseServer()
{
    for (SOCKET s : g_net.accepted) CloseConnection(s);
    g_net.accepted.clear();
    g_net.ready.clear();
    g_net.readyNext = 0;
    if (g_net.listener != INVALID_SOCKET) closesocket(g_net.listener);
    g_net.listener = INVALID_SOCKET;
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
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return NetNoConnection;
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        closesocket(s);
        return NetNoConnection;
    }
    SetNoDelay(s);
    WSAEventSelect(s, g_net.activity, FD_READ | FD_CLOSE);
    g_net.outgoing.push_back(s);
    return ToConnection(s);
}

void NetSend(NetConnection connection, std::string_view text)
{
    // The sockets are non-blocking (WSAEventSelect). One message goes out as
    // one piece: when the system takes only part of it, wait a little for
    // room and hand over the rest; a peer that takes nothing for too long
    // loses the rest of this message rather than stalling the caller.
    SOCKET s = ToSocket(connection);
    const char* data = text.data();
    std::size_t left = text.size();
    DWORD start = GetTickCount();
    while (left > 0) {
        int n = send(s, data, static_cast<int>(std::min<std::size_t>(left, 0x7fffffff)), 0);
        if (n > 0) {
            data += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) return;
        DWORD waited = GetTickCount() - start;
        if (waited >= SendPatienceMs) return;
        fd_set set;
        set.fd_count = 1;
        set.fd_array[0] = s;
        DWORD rest = SendPatienceMs - waited;
        timeval limit = {static_cast<long>(rest / 1000), static_cast<long>(rest % 1000) * 1000};
        if (select(0, nullptr, &set, nullptr, &limit) <= 0) return;
    }
}

std::string NetReceive(NetConnection connection)
{
    char buffer[NetReceiveSize];
    int n = recv(ToSocket(connection), buffer, sizeof(buffer), 0);
    if (n <= 0) return std::string();
    const void* zero = std::memchr(buffer, 0, static_cast<std::size_t>(n));
    std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer)
                              : static_cast<std::size_t>(n);
    return std::string(buffer, length);
}

bool NetDataWaiting(NetConnection connection)
{
    u_long waiting = 0;
    if (ioctlsocket(ToSocket(connection), FIONREAD, &waiting) != 0) return false;
    return waiting > 0;
}

bool NetWaitForActivity(long timeoutMs)
{
    const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    const bool haveEvent = Started();
    DWORD r = MsgWaitForMultipleObjectsEx(haveEvent ? 1 : 0, haveEvent ? &g_net.activity : nullptr,
                                          timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (haveEvent && r == WAIT_OBJECT_0) WSAResetEvent(g_net.activity);
    return r != WAIT_TIMEOUT;
}

std::size_t NetAcceptedCount()
{
    return g_net.accepted.size();
}
