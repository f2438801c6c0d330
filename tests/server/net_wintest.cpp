// The chat transport on real sockets under Wine: the server side of the
// module against raw peers, and its client side against its own listener.
#include <winsock2.h>
#include <windows.h>

#include "net.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int TestPort = 16571;  // not the chat port: the end-to-end tests own that
constexpr DWORD PatienceMs = 10000;

// A raw peer socket, closed on scope exit.
struct Peer {
    SOCKET s = INVALID_SOCKET;
    Peer()
    {
        s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(TestPort);
        if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) Close();
    }
    ~Peer() { Close(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    void Send(const std::string& data) { send(s, data.data(), static_cast<int>(data.size()), 0); }
    void Reset()
    {
        linger l = {1, 0};
        setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof(l));
        Close();
    }
    void Close()
    {
        if (s != INVALID_SOCKET) closesocket(s);
        s = INVALID_SOCKET;
    }
    // Everything until the other side closes (or 5 s pass).
    std::string ReadToEnd()
    {
        DWORD timeout = 5000;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
        std::string all;
        char buf[1024];
        int n;
        while ((n = recv(s, buf, sizeof(buf), 0)) > 0) all.append(buf, static_cast<std::size_t>(n));
        return all;
    }
};

class NetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(NetStart());
        ASSERT_TRUE(NetListen(TestPort));
    }
    void TearDown() override { NetEnd(); }

    // Polls (waiting between empty polls) until an event of this kind comes.
    NetEvent Next(NetEventKind kind)
    {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < PatienceMs) {
            NetEvent e = NetPollServer();
            if (e.kind == kind) return e;
            if (e.kind == NetEventKind::None) NetWaitForActivity(100);
        }
        ADD_FAILURE() << "no event of kind " << static_cast<int>(kind);
        return NetEvent();
    }

    // Takes every pending event and data until the activity event stays quiet.
    void Settle()
    {
        for (int i = 0; i < 50 && NetWaitForActivity(0); ++i) {
            for (NetEvent e = NetPollServer(); e.kind != NetEventKind::None; e = NetPollServer())
                if (e.kind == NetEventKind::DataWaiting) NetReceive(e.connection);
        }
        EXPECT_FALSE(NetWaitForActivity(0));
    }
};

TEST_F(NetTest, AcceptDataAndClose)
{
    Peer peer;
    NetConnection c = Next(NetEventKind::NewConnection).connection;
    ASSERT_NE(c, NetNoConnection);
    EXPECT_EQ(NetAcceptedCount(), 1u);
    EXPECT_EQ(NetPollServer().kind, NetEventKind::None);

    peer.Send(std::string("\\connect A\0rest", 15));
    EXPECT_EQ(Next(NetEventKind::DataWaiting).connection, c);
    EXPECT_EQ(NetReceive(c), "\\connect A");  // cut at the byte 0

    // 5000 bytes: one receive takes 4096, the rest is another data event.
    peer.Send(std::string(5000, 'x'));
    std::string got;
    while (got.size() < 5000) {
        EXPECT_EQ(Next(NetEventKind::DataWaiting).connection, c);
        std::string part = NetReceive(c);
        EXPECT_LE(part.size(), NetReceiveSize);
        got += part;
    }
    EXPECT_EQ(got, std::string(5000, 'x'));

    peer.Close();
    EXPECT_EQ(Next(NetEventKind::Closed).connection, c);
    EXPECT_EQ(NetAcceptedCount(), 0u);
}

TEST_F(NetTest, ResetCountsAsClosed)
{
    Peer peer;
    NetConnection c = Next(NetEventKind::NewConnection).connection;
    peer.Send("\\connect A");
    peer.Reset();
    // Whatever came before the reset may or may not still be readable; the
    // connection ends up closed either way.
    DWORD start = GetTickCount();
    NetEvent e;
    do {
        e = NetPollServer();
        if (e.kind == NetEventKind::DataWaiting) NetReceive(e.connection);
        if (e.kind == NetEventKind::None) NetWaitForActivity(100);
    } while (e.kind != NetEventKind::Closed && GetTickCount() - start < PatienceMs);
    EXPECT_EQ(e.kind, NetEventKind::Closed);
    EXPECT_EQ(e.connection, c);
}

TEST_F(NetTest, ManyConnectionsAreAllServed)
{
    // More connections than one select() block holds.
    const int count = 700;
    std::vector<std::unique_ptr<Peer>> peers;
    std::set<NetConnection> accepted;
    for (int i = 0; i < count; ++i) {
        peers.push_back(std::make_unique<Peer>());
        accepted.insert(Next(NetEventKind::NewConnection).connection);
    }
    EXPECT_EQ(accepted.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(NetAcceptedCount(), static_cast<std::size_t>(count));
    for (auto& p : peers) p->Send("hi");
    std::set<NetConnection> withData;
    for (int i = 0; i < count; ++i) {
        NetConnection c = Next(NetEventKind::DataWaiting).connection;
        EXPECT_EQ(NetReceive(c), "hi");
        withData.insert(c);
    }
    EXPECT_EQ(withData, accepted);
    EXPECT_EQ(NetPollServer().kind, NetEventKind::None);
}

TEST_F(NetTest, CloseServerEndsEveryConnection)
{
    Peer a, b;
    NetConnection ca = Next(NetEventKind::NewConnection).connection;
    Next(NetEventKind::NewConnection);
    NetSend(ca, "\\serveroffline");
    NetCloseServer();
    EXPECT_EQ(a.ReadToEnd(), "\\serveroffline");
    EXPECT_EQ(b.ReadToEnd(), "");
    EXPECT_EQ(NetAcceptedCount(), 0u);
    Peer late;
    EXPECT_EQ(late.s, INVALID_SOCKET);  // the listener is gone
}

TEST_F(NetTest, SecondListenerOnTheSamePortFails)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(TestPort);
    EXPECT_NE(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    closesocket(s);
}

TEST_F(NetTest, ClientSideConnectsSendsAndSeesData)
{
    const char* ids[] = {"127.0.0.1", "localhost"};
    for (const char* id : ids) {
        NetConnection client = NetConnect(id, TestPort);
        ASSERT_NE(client, NetNoConnection) << id;
        NetConnection server = Next(NetEventKind::NewConnection).connection;
        EXPECT_FALSE(NetDataWaiting(client));

        NetSend(client, "\\connect Kai");
        EXPECT_EQ(Next(NetEventKind::DataWaiting).connection, server);
        EXPECT_EQ(NetReceive(server), "\\connect Kai");

        NetSend(server, "\\information x");
        DWORD start = GetTickCount();
        while (!NetDataWaiting(client) && GetTickCount() - start < PatienceMs) NetWaitForActivity(100);
        EXPECT_TRUE(NetDataWaiting(client));
        EXPECT_EQ(NetReceive(client), "\\information x");
        EXPECT_FALSE(NetDataWaiting(client));
        EXPECT_EQ(NetReceive(client), "");  // nothing there: the empty text
    }
}

TEST_F(NetTest, ConnectFailuresGiveNoConnection)
{
    EXPECT_EQ(NetConnect("127.0.0.1", TestPort + 1), NetNoConnection);  // nobody listens
    EXPECT_EQ(NetConnect("no-such-host.invalid", TestPort), NetNoConnection);
}

TEST_F(NetTest, WaitReturnsOnActivityOrInputAndTimesOutOtherwise)
{
    // Once whatever is signalled has been taken, an idle wait times out.
    Settle();
    DWORD start = GetTickCount();
    EXPECT_FALSE(NetWaitForActivity(200));
    EXPECT_GE(GetTickCount() - start, 150u);

    // A connection arriving wakes it.
    Peer peer;
    EXPECT_TRUE(NetWaitForActivity(static_cast<long>(PatienceMs)));
    Next(NetEventKind::NewConnection);

    // Data arriving wakes it.
    Settle();
    peer.Send("x");
    EXPECT_TRUE(NetWaitForActivity(static_cast<long>(PatienceMs)));

    // Window input for the thread wakes it too.
    Settle();
    PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    start = GetTickCount();
    EXPECT_TRUE(NetWaitForActivity(static_cast<long>(PatienceMs)));
    EXPECT_LT(GetTickCount() - start, PatienceMs);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
}

}  // namespace
