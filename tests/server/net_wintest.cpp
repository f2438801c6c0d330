// The chat transport on real sockets under Wine: the server side of the
// module against raw peers, and its client side against its own listener.
#include <winsock2.h>
#include <windows.h>

#include "net.h"
#include "server_core.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int TestPort = 16571;  // not the chat port: the end-to-end tests own that
constexpr DWORD PatienceMs = 10000;

// A raw peer socket, closed on scope exit; receiveBuffer > 0 shrinks its
// receive buffer before it connects.
struct Peer {
    SOCKET s = INVALID_SOCKET;
    explicit Peer(int receiveBuffer = 0)
    {
        s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (receiveBuffer > 0)
            setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer), sizeof(receiveBuffer));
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
    // Everything until the other side closes (or 5 s pass); ended tells
    // whether it closed (rather than the time running out).
    std::string ReadToEnd(bool* ended = nullptr)
    {
        DWORD timeout = 5000;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
        std::string all;
        char buf[1024];
        int n;
        while ((n = recv(s, buf, sizeof(buf), 0)) > 0) all.append(buf, static_cast<std::size_t>(n));
        if (ended) *ended = n == 0 || WSAGetLastError() != WSAETIMEDOUT;
        return all;
    }
    // Whatever has arrived, without waiting.
    std::string ReadWaiting()
    {
        std::string all;
        u_long waiting = 0;
        char buf[65536];
        while (ioctlsocket(s, FIONREAD, &waiting) == 0 && waiting > 0) {
            int n = recv(s, buf, sizeof(buf), 0);
            if (n <= 0) break;
            all.append(buf, static_cast<std::size_t>(n));
        }
        return all;
    }
};

// A message of the given size whose bytes tell it from its neighbours.
std::string NumberedText(const std::string& head, int number, std::size_t size)
{
    std::string text = head + std::to_string(number) + ':';
    text.resize(size, static_cast<char>('a' + number % 26));
    return text;
}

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

// Sends numbered messages of `size` bytes on the connection until some of
// them wait in its queue (the system buffers are full), then `more` others;
// returns all their bytes.
std::string SendUntilQueued(NetConnection c, const std::string& head, std::size_t size, int more)
{
    std::string all;
    int i = 0;
    while (NetQueuedBytes(c) == 0 && all.size() < 16 * NetSendQueueLimit) {
        const std::string text = NumberedText(head, i++, size);
        NetSend(c, text);
        all += text;
    }
    EXPECT_GT(NetQueuedBytes(c), 0u) << "the system took " << all.size() << " bytes without queuing";
    for (int n = 0; n < more; ++n) {
        const std::string text = NumberedText(head, i++, size);
        NetSend(c, text);
        all += text;
    }
    return all;
}

TEST_F(NetTest, SlowReaderGetsEveryByteInOrderOnceItReads)
{
    Peer slow(4096);
    NetConnection c = Next(NetEventKind::NewConnection).connection;
    // The sends return at once; the rest waits in the connection's queue,
    // which stays below its limit.
    const std::string all = SendUntilQueued(c, "\\message S\x7f", 3900, 100);
    EXPECT_GT(NetQueuedBytes(c), 300000u);
    EXPECT_EQ(NetAcceptedCount(), 1u);
    // Output that waits for a peer that does not read wakes nobody.
    Settle();

    // The peer reads; the queue goes out as the socket reports room.
    std::string got;
    DWORD start = GetTickCount();
    while (got.size() < all.size() && GetTickCount() - start < PatienceMs) {
        got += slow.ReadWaiting();
        if (NetPollServer().kind == NetEventKind::None) NetWaitForActivity(20);
    }
    EXPECT_EQ(got.size(), all.size());
    EXPECT_TRUE(got == all) << "bytes differ or are out of order";
    EXPECT_EQ(NetQueuedBytes(c), 0u);
    Settle();  // and once it is all out, the connection is quiet again
}

TEST_F(NetTest, ClientSendsNeverWaitForTheServer)
{
    NetConnection client = NetConnect("127.0.0.1", TestPort);
    ASSERT_NE(client, NetNoConnection);
    Next(NetEventKind::NewConnection);
    // The server reads nothing yet.
    const std::string all = SendUntilQueued(client, "\\message K\x7f", 3000, 50);

    std::string got;
    DWORD start = GetTickCount();
    while (got.size() < all.size() && GetTickCount() - start < PatienceMs) {
        NetEvent e = NetPollServer();
        if (e.kind == NetEventKind::DataWaiting)
            got += NetReceive(e.connection);
        else
            NetWaitForActivity(20);
    }
    EXPECT_EQ(got.size(), all.size());
    EXPECT_TRUE(got == all) << "bytes differ or are out of order";
    EXPECT_EQ(NetQueuedBytes(client), 0u);
}

// The server core on the real transport.
std::string ReceiveOnNet(void*, NetConnection c) { return NetReceive(c); }
void SendOnNet(void*, NetConnection c, std::string_view text) { NetSend(c, text); }
std::string TestInformation(void*) { return "\\information 127.0.0.1 TEST 6571 Verbunden "; }

TEST_F(NetTest, PeerThatNeverReadsIsDroppedAndTheOthersGetEverything)
{
    ServerState state;
    ServerIo io;
    io.receive = ReceiveOnNet;
    io.send = SendOnNet;
    io.information = TestInformation;
    ServerStart(state, io);
    auto serveUntil = [&](auto done) {
        DWORD start = GetTickCount();
        while (!done()) {
            if (GetTickCount() - start > PatienceMs) return false;
            const NetEvent e = NetPollServer();
            HandleServerEvent(state, e);
            if (e.kind == NetEventKind::None) NetWaitForActivity(20);
        }
        return true;
    };

    // A sends, B reads, S has a small receive buffer and never reads; they
    // join in this order.
    Peer a, b, stuck(4096);
    const char* joins[] = {"\\connect A", "\\connect B", "\\connect S"};
    Peer* peers[] = {&a, &b, &stuck};
    for (std::size_t i = 0; i < 3; ++i) {
        peers[i]->Send(joins[i]);
        ASSERT_TRUE(serveUntil([&] { return state.clients.size() == i + 1; })) << joins[i];
    }
    const NetConnection stuckConnection = state.clients[2];
    const std::string notice = "\\disconnected S";
    std::string expected = TestInformation(nullptr) + "A B \\connected S";
    std::string got;  // by B
    // B has all that was sent to it (the departure notice comes once, somewhere).
    auto bHasAll = [&] {
        got += b.ReadWaiting();
        const std::size_t extra = got.find(notice) != std::string::npos ? notice.size() : 0;
        return got.size() >= expected.size() + extra;
    };

    // A's messages, one at a time: each is relayed before the next is sent,
    // until S has been dropped and a few more have gone through.
    const std::size_t size = 3900;
    int sentBeforeDrop = -1;
    for (int sent = 0; sent < 3000 && (sentBeforeDrop < 0 || sent < sentBeforeDrop + 20); ++sent) {
        const std::string text = NumberedText("\\message A\x7f", sent, size);
        a.Send(text);
        expected += text;
        ASSERT_TRUE(serveUntil(bHasAll)) << "message " << sent << " did not reach B";
        if (sentBeforeDrop < 0 && state.clients.size() == 2) sentBeforeDrop = sent + 1;
    }
    ASSERT_TRUE(serveUntil([&] {
        got += b.ReadWaiting();
        return got.size() >= expected.size() + notice.size();
    }));
    ASSERT_GE(sentBeforeDrop, 0) << "the peer that never reads was not dropped";
    // Everything that reached S's connection first filled its queue past the limit.
    EXPECT_GT(static_cast<std::size_t>(sentBeforeDrop) * size, NetSendQueueLimit);
    EXPECT_EQ(state.clients.size(), 2u);
    EXPECT_EQ(state.nicknames, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(NetAcceptedCount(), 2u);
    EXPECT_EQ(NetQueuedBytes(stuckConnection), 0u);

    // B got every message in order, with the departure of S once, between two
    // messages.
    const std::size_t at = got.find(notice);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(got.find(notice, at + 1), std::string::npos);
    const std::string without = got.substr(0, at) + got.substr(at + notice.size());
    EXPECT_EQ(without.size(), expected.size());
    EXPECT_TRUE(without == expected) << "B's messages differ or are out of order";
    EXPECT_EQ(got.compare(at + notice.size(), 11, "\\message A\x7f"), 0);

    // A heard of the departure too; S's connection is closed.
    const std::string expectedA = TestInformation(nullptr) + "A \\connected B\\connected S" + notice;
    std::string toA;
    EXPECT_TRUE(serveUntil([&] {
        toA += a.ReadWaiting();
        return toA.size() >= expectedA.size();
    }));
    EXPECT_EQ(toA, expectedA);
    bool ended = false;
    stuck.ReadToEnd(&ended);
    EXPECT_TRUE(ended);
    ServerEnd(state);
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
