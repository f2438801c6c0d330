/*
 * Drives the server core's event handling through a socket-free transport and checks the server's
 * fixed texts. FakeNet keeps a queue of incoming texts per connection and logs every send in
 * order; the ServerIo callbacks reach it through the context pointer. Each test feeds one event at
 * a time to HandleServerEvent through Data or Event, which clear the log first, so each call
 * returns only the sends that event caused. The last test checks the information head, the status
 * cycle and the network error text on their own.
 */
#include "server_core.h"

#include "chat_protocol.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <utility>

namespace {

// A transport without sockets: texts queued per connection for receive, and
// every send logged in order.
struct FakeNet {
    // Keyed by connection; FakeReceive pops one text per call, so each queued text is one whole
    // receive.
    std::map<NetConnection, std::deque<std::string>> incoming;
    std::vector<std::pair<NetConnection, std::string>> sent;
    // Counts FakeInformation calls; RegistrationEdges expects one per successful registration.
    int informationCalls = 0;
};

std::string FakeReceive(void* context, NetConnection c)
{
    // operator[] creates an empty queue for a connection never fed, so receiving there yields the
    // empty string rather than failing; EmptyReceiveIsIgnored depends on this.
    auto& queue = static_cast<FakeNet*>(context)->incoming[c];
    if (queue.empty()) return std::string();
    std::string text = queue.front();
    queue.pop_front();
    return text;
}

void FakeSend(void* context, NetConnection c, std::string_view text)
{
    // The view is copied into an owned string so the log does not depend on how long the caller's
    // text lives.
    static_cast<FakeNet*>(context)->sent.emplace_back(c, std::string(text));
}

std::string FakeInformation(void* context)
{
    ++static_cast<FakeNet*>(context)->informationCalls;
    // A fixed address and host make every information text predictable; Head below is its expected
    // form.
    return ServerInformationHead("192.168.1.5", "HOST");
}

using Sends = std::vector<std::pair<NetConnection, std::string>>;

class ServerCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerIo io;
        // The core hands context back as the first argument of each callback, which is how these
        // free functions reach this fixture's net.
        io.context = &net;
        io.receive = FakeReceive;
        io.send = FakeSend;
        io.information = FakeInformation;
        ServerStart(state, io);
    }
    void TearDown() override { ServerEnd(state); }

    // The connection sends text; the server sees one data event for it.
    Sends Data(NetConnection c, std::string text)
    {
        net.incoming[c].push_back(std::move(text));
        // One queued text plus one DataWaiting event models exactly one receive on that
        // connection.
        return Event(NetEventKind::DataWaiting, c);
    }
    Sends Event(NetEventKind kind, NetConnection c)
    {
        // Clearing first keeps earlier sends, such as a Join's answer, out of the next
        // expectation.
        net.sent.clear();
        NetEvent event;
        event.kind = kind;
        event.connection = c;
        HandleServerEvent(state, event);
        return net.sent;
    }
    void Join(NetConnection c, const std::string& wireNickname) { Data(c, "\\connect " + wireNickname); }

    FakeNet net;
    ServerState state;
};

// Address and host from FakeInformation, then the port and status word; each listed nickname
// follows with its own trailing space, e.g. "A B C ".
const std::string Head = "\\information 192.168.1.5 HOST 6571 Verbunden ";

TEST_F(ServerCoreTest, FirstUserGetsInformationWithOnlyItself)
{
    EXPECT_EQ(Event(NetEventKind::NewConnection, 1), Sends{});
    EXPECT_EQ(Data(1, "\\connect Anna\x7fLena"), (Sends{{1, Head + "Anna\x7fLena "}}));
    EXPECT_EQ(state.nicknames, std::vector<std::string>{"Anna\x7fLena"});
    EXPECT_EQ(state.clients, std::vector<NetConnection>{1});
}

TEST_F(ServerCoreTest, JoinAnnouncesNewcomerToEarlierUsersInJoinOrder)
{
    Join(10, "A");
    Join(20, "B");
    // The newcomer gets the full list including itself; only the earlier users get the \connected
    // notice, in join order, and the newcomer gets none.
    EXPECT_EQ(Data(30, "\\connect C"), (Sends{
                                           {30, Head + "A B C "},
                                           {10, "\\connected C"},
                                           {20, "\\connected C"},
                                       }));
}

TEST_F(ServerCoreTest, RegistrationEdges)
{
    Join(1, "Bob");
    // A repeated \connect is ignored: no answer, the first nickname stays.
    EXPECT_EQ(Data(1, "\\connect Other"), Sends{});
    EXPECT_EQ(state.nicknames, std::vector<std::string>{"Bob"});
    // "\connect" without nickname registers the empty one; further fields are ignored.
    EXPECT_EQ(Data(2, "\\connect"), (Sends{{2, Head + "Bob  "}, {1, "\\connected "}}));
    EXPECT_EQ(Data(3, "\\connect Eve extra fields"),
              (Sends{{3, Head + "Bob  Eve "}, {1, "\\connected Eve"}, {2, "\\connected Eve"}}));
    // The same nickname twice: both listed and announced.
    EXPECT_EQ(Data(4, "\\connect Bob").size(), 4u);
    EXPECT_EQ(state.nicknames, (std::vector<std::string>{"Bob", "", "Eve", "Bob"}));
    // Four, not five: the repeated \connect on connection 1 never asked for the information.
    EXPECT_EQ(net.informationCalls, 4);
}

TEST_F(ServerCoreTest, CommandIsTheWholeCaseSensitiveFirstField)
{
    // Any of these from unregistered connection 5 must neither answer nor register it.
    const char* ignored[] = {
        "\\Connect X",     "\\connectX",    " \\connect X",
        "connect X",       "\\connected X", "\\information 1 2 3 4 X ",
        "\\serveroffline", "hello",         "",
    };
    for (const char* text : ignored) {
        EXPECT_EQ(Data(5, text), Sends{}) << text;
        EXPECT_TRUE(state.clients.empty()) << text;
    }
}

TEST_F(ServerCoreTest, MessageIsRelayedByteForByteToOthersInJoinOrder)
{
    Join(1, "Anna\x7fLena");
    Join(2, "Bob");
    Join(3, "Eve");
    const std::string text = ChatMessageText("Anna Lena", "Hallo\r\nzweite Zeile \xe4");
    EXPECT_EQ(Data(1, text), (Sends{{2, text}, {3, text}}));
    const std::string fromEve = "\\message Eve\x7fhi";
    EXPECT_EQ(Data(3, fromEve), (Sends{{1, fromEve}, {2, fromEve}}));
    // A text holding further 0x7F bytes still goes out unchanged.
    const std::string extra =
        "\\message Bob\x7f"
        "a\x7f"
        "b";
    EXPECT_EQ(Data(2, extra), (Sends{{1, extra}, {3, extra}}));
}

TEST_F(ServerCoreTest, MessagesThatAreNotTheSendersAreDropped)
{
    Join(1, "Bob");
    Join(2, "Anna\x7fLena");
    // The claimed sender is the text after "\message " up to the first 0x7F, compared exactly with
    // the sender's registered nickname; from connection 2, "Anna\x7fLena\x7f..." claims only
    // "Anna".
    const struct {
        NetConnection from;
        const char* text;
    } dropped[] = {
        {1, "\\message Eve\x7fspoofed"},        // someone else's nickname
        {1, "\\message Anna Lena\x7fspoofed"},  // another registered user
        {1,
         "\\message bob\x7f"
         "case"},  // nickname compared exactly
        {1, "\\message "},
        {2, "\\message Anna\x7fLena\x7fwire form is not the blank form"},
        {9, "\\message Bob\x7fnever registered"},
    };
    for (const auto& d : dropped) EXPECT_EQ(Data(d.from, d.text), Sends{}) << d.text;
    // Without a separator the whole rest is the claim; the sender's own
    // nickname, with or without text, matches.
    EXPECT_EQ(Data(1, "\\message Bob"), (Sends{{2, "\\message Bob"}}));
    EXPECT_EQ(Data(1, "\\message Bob\x7f"), (Sends{{2, "\\message Bob\x7f"}}));
}

TEST_F(ServerCoreTest, MessageBeforeConnectThenConnectWorks)
{
    // An unregistered sender's message is dropped rather than relayed.
    EXPECT_EQ(Data(7,
                   "\\message Kai\x7f"
                   "early"),
              Sends{});
    Join(7, "Kai");
    Join(8, "Ute");
    EXPECT_EQ(Data(7, "\\message Kai\x7flate"), (Sends{{8, "\\message Kai\x7flate"}}));
}

TEST_F(ServerCoreTest, DepartureRemovesTheUserAndTellsTheRestInJoinOrder)
{
    Join(1, "A");
    Join(2, "Bob");
    Join(3, "C");
    Join(4, "Bob");
    // Removal goes by connection, not nickname: the second Bob on connection 4 stays registered
    // and is told too.
    EXPECT_EQ(Event(NetEventKind::Closed, 2),
              (Sends{{1, "\\disconnected Bob"}, {3, "\\disconnected Bob"}, {4, "\\disconnected Bob"}}));
    // The other user with the same nickname stays listed with its own connection.
    EXPECT_EQ(state.nicknames, (std::vector<std::string>{"A", "C", "Bob"}));
    EXPECT_EQ(state.clients, (std::vector<NetConnection>{1, 3, 4}));
    EXPECT_EQ(Data(4, "\\message Bob\x7fstill here"),
              (Sends{{1, "\\message Bob\x7fstill here"}, {3, "\\message Bob\x7fstill here"}}));
    // The newest user leaves; then the list is the two first in join order.
    EXPECT_EQ(Event(NetEventKind::Closed, 4), (Sends{{1, "\\disconnected Bob"}, {3, "\\disconnected Bob"}}));
    // D's list shows A and C still in their original join order.
    EXPECT_EQ(Data(5, "\\connect D"), (Sends{{5, Head + "A C D "}, {1, "\\connected D"}, {3, "\\connected D"}}));
}

TEST_F(ServerCoreTest, ClosingAnUnregisteredConnectionChangesNothing)
{
    EXPECT_EQ(Event(NetEventKind::Closed, 3), Sends{});  // nobody registered at all
    Join(1, "A");
    Event(NetEventKind::NewConnection, 2);
    // A connection that never registered leaves without any notice and without touching the list.
    EXPECT_EQ(Event(NetEventKind::Closed, 2), Sends{});
    EXPECT_EQ(state.clients, std::vector<NetConnection>{1});
    // The last user leaving is announced to nobody.
    EXPECT_EQ(Event(NetEventKind::Closed, 1), Sends{});
    EXPECT_TRUE(state.nicknames.empty());
}

TEST_F(ServerCoreTest, ShutdownNoticeGoesToRegisteredUsersInJoinOrder)
{
    net.sent.clear();
    // Sent only to registered users, in join order: 3 joined before 1, and connection 2 never
    // registered.
    SendServerOffline(state);
    EXPECT_EQ(net.sent, Sends{});  // nobody registered: nothing sent
    Join(3, "C");
    Join(1, "A");
    Event(NetEventKind::NewConnection, 2);  // never registers
    Join(4, "D");
    net.sent.clear();
    SendServerOffline(state);
    EXPECT_EQ(net.sent, (Sends{{3, "\\serveroffline"}, {1, "\\serveroffline"}, {4, "\\serveroffline"}}));
    EXPECT_EQ(state.stopFlag.load(), 0);  // the caller raises it after closing the transport
}

TEST_F(ServerCoreTest, EmptyReceiveIsIgnored)
{
    Join(1, "A");
    EXPECT_EQ(Event(NetEventKind::DataWaiting, 1), Sends{});  // nothing queued: empty text
}

TEST(ServerTexts, InformationHeadStatusAndError)
{
    // Trailing blanks of the host are trimmed, a blank-only host leaves an empty field (two
    // spaces), and an empty address becomes 127.0.0.1.
    EXPECT_EQ(ServerInformationHead("10.0.0.7", "PC-01   "), "\\information 10.0.0.7 PC-01 6571 Verbunden ");
    EXPECT_EQ(ServerInformationHead("10.0.0.7", "   "), "\\information 10.0.0.7  6571 Verbunden ");
    EXPECT_EQ(ServerInformationHead("", "PC"), "\\information 127.0.0.1 PC 6571 Verbunden ");

    const char* cycle[] = {"Server l\xe4uft.", "Server l\xe4uft..", "Server l\xe4uft...", "Server l\xe4uft"};
    // The text repeats every four steps: step 0 has one dot, step 3 none, and step 7 gives the
    // same text as step 3.
    for (int step = 0; step < 8; ++step) EXPECT_EQ(ServerStatusText(step), cycle[step % 4]) << step;
    // The start text is the one without dots.
    EXPECT_EQ(ServerStatusText(3), ServerStatusStart);

    // The port passed in appears in the text, here 6571.
    EXPECT_EQ(ServerNetworkErrorText(6571),
              "Das Netzwerk kann nicht initialisiert werden oder es kann auf diesem Rechner kein Server am "
              "Port 6571 eingerichtet werden!\n\xdc"
              "berpr\xfc"
              "fen Sie die angeschlossenen Ger\xe4te bzw. "
              "\xfc"
              "berpr\xfc"
              "fen Sie, ob dieser Port noch frei ist!");
}

}  // namespace
