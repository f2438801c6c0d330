/*
 * Checks the chat wire format against fixed byte strings: the builders for each command, the
 * mapping between blanks and byte 0x7F in nicknames, how the server reads a message's claimed
 * sender, how the client splits message and information lines, and how dotted addresses are
 * formatted and parsed. Each test is a table of inputs and expected outputs checked in one loop,
 * so a new case is one more row.
 */
#include "chat_protocol.h"

#include <gtest/gtest.h>

// The expected strings pin exact bytes. In \connect each blank of the nickname becomes 0x7F.
// ChatMessageText keeps the nickname as given and puts one 0x7F between it and the text. The
// information head adds the port and status after the computer name and ends in a blank.
TEST(ChatProtocol, BuildersGiveTheExactBytes)
{
    const struct {
        std::string got, want;
    } cases[] = {
        {ChatConnectText("Anna Lena"), "\\connect Anna\x7fLena"},
        {ChatConnectText(""), "\\connect "},
        {ChatInformationHead("192.168.0.2", "PC"), "\\information 192.168.0.2 PC 6571 Verbunden "},
        {ChatConnectedText("Anna\x7fLena"), "\\connected Anna\x7fLena"},
        {ChatDisconnectedText("Bob"), "\\disconnected Bob"},
        {ChatMessageText("Anna Lena", "Hi\r\nda"), "\\message Anna Lena\x7fHi\r\nda"},
        {std::string(ChatServerOffline), "\\serveroffline"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ChatProtocol, NicknameWireForm)
{
    // Each blank maps to one 0x7F and back, so runs survive: "b  c" keeps both blanks. The
    // literals are split because "\x7fb" would be read as one hex escape.
    EXPECT_EQ(ChatWireNickname("a b  c"),
              "a\x7f"
              "b\x7f\x7f"
              "c");
    EXPECT_EQ(ChatShownNickname("a\x7f"
                                "b\x7f\x7f"
                                "c"),
              "a b  c");
}

TEST(ChatProtocol, ClaimedSenderOfMessage)
{
    const struct {
        const char* message;
        const char* sender;
    } cases[] = {
        {"\\message Anna Lena\x7ftext", "Anna\x7fLena"},
        {"\\message Bob\x7f"
         "a\x7f"
         "b",
         "Bob"},
        {"\\message Bob", "Bob"},  // no separator: to the end
        {"\\message \x7ftext", ""},
        {"\\message ", ""},
        {"\\message", ""},
    };
    // The sender runs from after "\message " to the first 0x7F, or to the end when there is none.
    // It is empty when nothing precedes the separator or the command has no blank.
    for (const auto& c : cases) EXPECT_EQ(ChatClaimedSender(c.message), c.sender) << c.message;
}

TEST(ChatProtocol, ClientSplitsMessage)
{
    const struct {
        const char* message;
        const char* nickname;
        const char* text;
    } cases[] = {
        {"\\message Anna Lena\x7fHallo Welt", "Anna Lena", "Hallo Welt"},
        {"\\message Bob\x7f"
         "cut\x7fhere",
         "Bob", "cut"},  // a second 0x7F ends the text
        {"\\message Bob", "Bob", ""},
        {"\\message Bob\x7f", "Bob", ""},
    };
    // A second 0x7F cuts the text ("cut"), and a missing or empty text gives "", not a failure.
    for (const auto& c : cases) {
        ChatMessageParts parts = ChatSplitMessage(c.message);
        EXPECT_EQ(parts.nickname, c.nickname) << c.message;
        EXPECT_EQ(parts.text, c.text) << c.message;
    }
}

TEST(ChatProtocol, ClientSplitsInformation)
{
    ChatInformationParts info =
        ChatSplitInformation("\\information 10.1.2.3 SERVER 6571 Verbunden Bob Anna\x7fLena Kai ");
    EXPECT_EQ(info.ip, "10.1.2.3");
    EXPECT_EQ(info.computerName, "SERVER");
    EXPECT_EQ(info.portText, "6571");
    EXPECT_EQ(info.statusText, "Verbunden");
    // Nicknames start at the sixth field, each ending at a blank, with 0x7F shown as a blank
    // ("Anna\x7fLena" becomes "Anna Lena").
    EXPECT_EQ(info.nicknames, (std::vector<std::string>{"Bob", "Anna Lena", "Kai"}));

    // Text after the last blank is not read (here: a \connected that arrived with it).
    info = ChatSplitInformation("\\information 1.2.3.4 PC 6571 Verbunden Kai \\connected Eve");
    // "Eve" has no blank after it, so it is dropped, while "\connected" ends at one and counts as
    // a nickname.
    EXPECT_EQ(info.nicknames, (std::vector<std::string>{"Kai", "\\connected"}));
    EXPECT_TRUE(ChatSplitInformation("\\information 1.2.3.4 PC 6571 Verbunden").nicknames.empty());

    // Two \connected arriving together read as one whose field 2 runs into the second.
    EXPECT_EQ(ChatField("\\connected A\\connected B", 2), "A\\connected");
}

TEST(ChatProtocol, DottedAddresses)
{
    const std::uint8_t bytes[4] = {192, 168, 0, 10};
    EXPECT_EQ(ChatDottedAddress(bytes), "192.168.0.10");

    const struct {
        const char* text;
        bool ok;
        std::uint8_t b0, b3;
    } cases[] = {
        {"127.0.0.1", true, 127, 1}, {"255.255.255.255", true, 255, 255},
        {"010.0.0.9", true, 10, 9},  {"256.0.0.1", false, 0, 0},
        {"1.2.3", false, 0, 0},      {"1.2.3.4.5", false, 0, 0},
        {"1..3.4", false, 0, 0},     {"a.b.c.d", false, 0, 0},
        {"server-pc", false, 0, 0},  {"", false, 0, 0},
        {"1.2.3.4 ", false, 0, 0},   {"0001.2.3.4", false, 0, 0},
    };
    for (const auto& c : cases) {
        // Prefilled with 9 so that a failed parse can be told from one that wrote zeros. Up to
        // three digits with leading zeros pass ("010" gives 10). Four digits, values above 255,
        // missing or extra parts and a trailing blank fail.
        std::uint8_t out[4] = {9, 9, 9, 9};
        EXPECT_EQ(ChatParseDottedAddress(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out[0], c.b0) << c.text;
            EXPECT_EQ(out[3], c.b3) << c.text;
        } else {
            EXPECT_EQ(out[0], 9) << c.text;  // untouched on failure
        }
    }
}
