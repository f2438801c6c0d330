/*
 * Checks the chat client's protocol layer: the formatted chat lines and their effects, colours and
 * point sizes, the connect and message commands it builds, and how ApplyServerMessage turns each
 * server notice into a ServerMessageEffect while updating the shared g_settings, g_connection and
 * g_history globals. The fixture starts the three modules, sets a nickname and calls
 * BeginConnection, so each fixture test begins connected. TearDown ends the modules so that lists
 * and history do not carry over into the next test. Most tests are table driven and stream the
 * input text into each failure message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection.h"
#include "date.h"
#include "history.h"
#include "prefs.h"

namespace {

using Kind = ServerMessageEffect::Kind;
using Names = std::vector<std::string>;
// Fixed timestamp used as the current time everywhere; its clock part yields the "21:07" and
// "21:07:05" stamps expected below.
const int kNow = DateFromParts(2007, 8, 26, 21, 7, 5);

class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsStart();
        ConnectionStart();
        HistoryStart();
        g_settings.nick = "Anna Lena";
        // BeginConnection reads g_settings.nick, so the nickname must be set first; the connect
        // command it returns is ignored here and checked in
        // ConnectRegistersTheNicknameWithTheSpaceSubstitute.
        BeginConnection(NetNoConnection, kNow);
    }
    void TearDown() override
    {
        SettingsEnd();
        ConnectionEnd();
        HistoryEnd();
    }
};

// Checks all five fields of a formatted ChatLine and streams the expected text into each failure,
// so a table of calls shows which line went wrong.
void ExpectLine(const ChatLine& line, const std::string& text, int effects, uint32_t colour, int points)
{
    EXPECT_EQ(line.text, text);
    EXPECT_TRUE(line.formatted) << text;
    EXPECT_EQ(line.effects, effects) << text;
    EXPECT_EQ(line.colour, colour) << text;
    EXPECT_EQ(line.points, points) << text;
}

// A plain TEST with no fixture: the line builders need none of the started modules.
TEST(ChatLinesTest, TextsColoursAndSizes)
{
    const int bu = kEffectBold | kEffectUnderline, bi = kEffectBold | kEffectItalic;
    ExpectLine(IncomingHeaderLine("Bob", "09:05"), "Bob schrieb [09:05 Uhr]:", bi, 0x0000FF, 10);
    ExpectLine(IncomingBodyLine("hallo"), "  hallo", 0, 0x00FFFF, 10);
    ExpectLine(OwnHeaderLine("21:07"), "Sie schrieben [21:07 Uhr]:", bi, 0xFF6400, 10);
    // An empty own message still gets the two-blank indent of a body line.
    ExpectLine(OwnBodyLine(""), "  ", 0, 0x00FF00, 10);
    ExpectLine(GreetingLine("Anna Lena"), "Hallo Anna Lena! Sie sind dem Chatroom beigetreten.", bu, 0x95F66A, 10);
    ExpectLine(JoinLine("Bob"), "Bob ist dem Chatroom beigetreten.", bu, 0x7F4DCC, 10);
    ExpectLine(LeaveLine("Bob"), "Bob hat den Chatroom verlassen.", bu, 0xFFFFFF, 10);
    // The offline notice is framed by two unformatted blank lines and is the only line here with
    // 14 points instead of 10.
    std::vector<ChatLine> offline = ServerOfflineLines();
    ASSERT_EQ(offline.size(), 3u);
    EXPECT_EQ(offline[0].text, "");
    EXPECT_FALSE(offline[0].formatted);
    ExpectLine(offline[1], "Server nicht gefunden!", bu, 0x0000FF, 14);
    EXPECT_EQ(offline[2].text, "");
    EXPECT_FALSE(offline[2].formatted);
    EXPECT_EQ(ChatTime(kNow), "21:07");
}

TEST_F(ProtocolTest, ConnectRegistersTheNicknameWithTheSpaceSubstitute)
{
    g_settings.nick = "Kai Uwe";
    // The blank inside the nickname becomes \x7f on the wire, while activeNickname keeps the
    // blank.
    EXPECT_EQ(BeginConnection(NetNoConnection, kNow), "\\connect Kai\x7fUwe");
    EXPECT_EQ(g_connection.activeNickname, "Kai Uwe");
    EXPECT_EQ(g_connection.connected, 1);
    EXPECT_EQ(g_history.joinTime, kNow);
    EXPECT_EQ(g_history.joinDate, kNow);
    // The outgoing message keeps the blank in the nickname, puts \x7f before the text and passes
    // line breaks through unchanged.
    EXPECT_EQ(OwnChatMessage("Hi\r\nyou"), "\\message Kai Uwe\x7fHi\r\nyou");
}

TEST_F(ProtocolTest, InformationFillsTheListAndTheServerData)
{
    // Fields in order: IP, server, port and status, then nicknames each ended by a blank; \x7f
    // inside a nickname is read back as a blank.
    ServerMessageEffect e = ApplyServerMessage("\\information 10.0.0.1 SERVER 6571 Verbunden Bob Anna\x7fLena ", kNow);
    EXPECT_EQ(e.kind, Kind::Information);
    EXPECT_EQ(g_settings.reportedIp, "10.0.0.1");
    EXPECT_EQ(g_settings.reportedServer, "SERVER");
    EXPECT_EQ(g_settings.reportedPort, "6571");
    EXPECT_EQ(g_connection.reportedStatus, "Verbunden");
    EXPECT_EQ(g_connection.onlineNicknames, (Names{"Bob", "Anna Lena"}));
    ASSERT_EQ(e.lines.size(), 1u);
    // The greeting uses the own nickname "Anna Lena" set in SetUp, and an information notice adds
    // no history entry.
    EXPECT_EQ(e.lines[0].text, "Hallo Anna Lena! Sie sind dem Chatroom beigetreten.");
    EXPECT_EQ(e.sound, kSoundOnline);
    EXPECT_TRUE(g_history.entries.empty());

    // The list is not emptied first; the text after the last blank is not read.
    ApplyServerMessage("\\information 1 2 3 4 Eve tail", kNow);
    EXPECT_EQ(g_connection.onlineNicknames, (Names{"Bob", "Anna Lena", "Eve"}));

    // A full receive of one-letter nicknames: b blanks give b - 5 of them,
    // empty ones from double blanks included.
    g_connection.onlineNicknames.clear();
    std::string full = "\\information 1 2 3 4 ";
    Names want;
    for (int i = 0; full.size() + 2 <= 4096; ++i) {
        // Every seventh nickname (i = 6, 13, ...) is empty, which puts two blanks in a row in the
        // message.
        const std::string nick = i % 7 == 6 ? "" : std::string(1, static_cast<char>('a' + i % 26));
        full += nick + " ";
        want.push_back(nick);
    }
    // "cut" has no blank after it, so, like "tail" above, it adds no nickname.
    full += "cut";
    ApplyServerMessage(full, kNow);
    EXPECT_EQ(g_connection.onlineNicknames, want);
}

TEST_F(ProtocolTest, JoinsAndDeparturesKeepTheListAndTheHistory)
{
    struct Step {
        const char* text;
        Kind kind;
        const char* nickname;
        Names online;
        const char* line;
        int sound;
    };
    // Steps run in order against one shared list: the same nickname joining twice is listed twice,
    // and words after the nickname are dropped.
    const Step steps[] = {
        {"\\connected Bob", Kind::Connected, "Bob", {"Bob"}, "Bob ist dem Chatroom beigetreten.", kSoundNewUser},
        {"\\connected Bob", Kind::Connected, "Bob", {"Bob", "Bob"}, "Bob ist dem Chatroom beigetreten.", kSoundNewUser},
        {"\\connected Kai\x7fUwe extra",
         Kind::Connected,
         "Kai Uwe",
         {"Bob", "Bob", "Kai Uwe"},
         "Kai Uwe ist dem Chatroom beigetreten.",
         kSoundNewUser},
        // Two notices arriving together read as one nickname.
        {"\\connected A\\connected B",
         Kind::Connected,
         "A\\connected",
         {"Bob", "Bob", "Kai Uwe", "A\\connected"},
         "A\\connected ist dem Chatroom beigetreten.",
         kSoundNewUser},
        // Only the first of two equal nicknames goes.
        {"\\disconnected Bob",
         Kind::Disconnected,
         "Bob",
         {"Bob", "Kai Uwe", "A\\connected"},
         "Bob hat den Chatroom verlassen.",
         kSoundUserLeft},
        // Unknown nickname: the line and the entry all the same.
        {"\\disconnected Nobody",
         Kind::Disconnected,
         "Nobody",
         {"Bob", "Kai Uwe", "A\\connected"},
         "Nobody hat den Chatroom verlassen.",
         kSoundUserLeft},
        {"\\disconnected Kai\x7fUwe",
         Kind::Disconnected,
         "Kai Uwe",
         {"Bob", "A\\connected"},
         "Kai Uwe hat den Chatroom verlassen.",
         kSoundUserLeft},
    };
    std::vector<std::string> history;
    for (const Step& s : steps) {
        ServerMessageEffect e = ApplyServerMessage(s.text, kNow);
        EXPECT_EQ(e.kind, s.kind) << s.text;
        EXPECT_EQ(e.nickname, s.nickname) << s.text;
        EXPECT_EQ(g_connection.onlineNicknames, s.online) << s.text;
        ASSERT_EQ(e.lines.size(), 1u) << s.text;
        EXPECT_EQ(e.lines[0].text, s.line);
        EXPECT_EQ(e.sound, s.sound) << s.text;
        // Each step adds exactly one history entry stamped with kNow's time, so comparing the
        // whole history at the end also checks the order.
        history.push_back(s.kind == Kind::Connected ? NewUserEntry(s.nickname, "21:07:05")
                                                    : DisconnectedEntry(s.nickname, "21:07:05"));
    }
    EXPECT_EQ(g_history.entries, history);
}

TEST_F(ProtocolTest, IncomingMessagesAreTakenApartAtTheSpaceSubstitute)
{
    // The nickname runs up to the first \x7f and the text up to the next one, so "vor\x7fnach"
    // yields "vor"; with no \x7f at all, the whole rest is the nickname.
    const struct {
        std::string text;
        const char* nickname;
        std::string chat;
    } cases[] = {
        {"\\message Bob\x7fHallo du", "Bob", "Hallo du"},
        {"\\message Anna Lena\x7f"
         "eins\r\nzwei",
         "Anna Lena", "eins\r\nzwei"},
        {"\\message Bob\x7fvor\x7fnach", "Bob", "vor"},
        {"\\message Bob\x7f", "Bob", ""},
        {"\\message Bob", "Bob", ""},
        {"\\message ", "", ""},
        {"\\message", "", ""},
        {"\\message Eve\x7f\"quoted\" \x8b mark", "Eve", "\"quoted\" \x8b mark"},
        // A second message glued on becomes part of the text.
        {"\\message Bob\x7fhi\\message Eve\x7fho", "Bob", "hi\\message Eve"},
        {"\\message Bob\x7f" + std::string(4087, 'x'), "Bob", std::string(4087, 'x')},
    };
    for (const auto& c : cases) {
        ServerMessageEffect e = ApplyServerMessage(c.text, kNow);
        EXPECT_EQ(e.kind, Kind::Incoming) << c.text;
        EXPECT_EQ(e.nickname, c.nickname) << c.text;
        EXPECT_EQ(e.text, c.chat) << c.text;
        EXPECT_EQ(e.sound, kSoundIncoming);
        // Incoming messages produce no chat lines, history entries or list changes here;
        // displaying them is left to the caller.
        EXPECT_TRUE(e.lines.empty());
    }
    EXPECT_TRUE(g_history.entries.empty());
    EXPECT_TRUE(g_connection.onlineNicknames.empty());
}

TEST_F(ProtocolTest, ServerOfflineAndEverythingElse)
{
    ServerMessageEffect e = ApplyServerMessage("\\serveroffline", kNow);
    EXPECT_EQ(e.kind, Kind::ServerOffline);
    EXPECT_EQ(e.lines.size(), 3u);
    // -1 means no sound, and the offline notice still gives its three lines.
    EXPECT_EQ(e.sound, -1);
    EXPECT_EQ(ApplyServerMessage("\\serveroffline trailing words", kNow).kind, Kind::ServerOffline);

    // Unknown commands, wrong case, the tail of a split message, empty text.
    for (std::string text :
         {std::string(""), std::string("\\Message Bob\x7fx"), std::string("xxxx yyyy"), std::string("\\serverofflinex"),
          std::string("\\connect Bob"), std::string(904, 'x'), std::string(" \\connected Bob")}) {
        ServerMessageEffect other = ApplyServerMessage(text, kNow);
        EXPECT_EQ(other.kind, Kind::Ignored) << text;
        EXPECT_TRUE(other.lines.empty());
        EXPECT_EQ(other.sound, -1);
    }
    EXPECT_TRUE(g_connection.onlineNicknames.empty());
    EXPECT_TRUE(g_history.entries.empty());
}

TEST_F(ProtocolTest, ChoosingAServer)
{
    g_settings.reportedServer = "SERVER";
    g_settings.reportedIp = "10.0.0.1";
    // The cases run in order against the reported server "SERVER" at 10.0.0.1. An empty name picks
    // mode 0 with the IP as id, a name picks mode 1 with the name as id. The result is true only
    // when the choice equals the reported IP or server name, compared case-sensitively, so
    // "server" gives false.
    const struct {
        const char* ip;
        const char* name;
        long mode;
        const char* id;
        bool current;
    } cases[] = {
        {"10.0.0.2", "", 0, "10.0.0.2", false},    {"10.0.0.1", "", 0, "10.0.0.1", true},
        {"0.0.0.0", "SERVER", 1, "SERVER", true},  {"10.0.0.2", "OTHER", 1, "OTHER", false},
        {"0.0.0.0", "server", 1, "server", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseServer(c.ip, c.name), c.current) << c.ip << " " << c.name;
        EXPECT_EQ(g_settings.connectionMode, c.mode);
        EXPECT_EQ(g_settings.serverId, c.id);
    }
}

}  // namespace
