/*
 * Checks how the client builds, names, writes and reads its chat history. Entries are strings of
 * fields joined by a mark, and TranscriptText turns a join date, join time, leave time and entries
 * into a German transcript framed by kHead and kTail. WriteHistoryFile packs that transcript into
 * the History folder and empties g_history.entries; ReadHistoryFile unpacks it again.
 * HistoryFileTest works in a scratch folder with one own message and uses SysFailWritesAfter to
 * run out of disk space at each stage of a write.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client_files.h"
#include "date.h"
#include "history.h"
#include "pack.h"
#include "sysio.h"

namespace {

// Separator line of the transcript, 66 dashes, set before each entry and before the closing line.
const std::string kDash(66, '-');
const int kJoin = DateFromParts(2007, 8, 26, 21, 7, 0);
const int kLeave = DateFromParts(2007, 8, 26, 22, 15, 9);

// Ends every line with CRLF, the last one included, as the transcript does.
std::string Lines(std::initializer_list<std::string> lines)
{
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

// Head of the transcript for kJoin and kLeave: a title indented by 20 spaces, a dash line, then
// the date and both times between blank lines.
const std::string kHead = Lines({std::string(20, ' ') + "Korvane Parlin 2 - Verlauf", kDash, "",
                                 "Beitritt in den Chatroom: 26.08.07", "Von: 21:07:00 Uhr", "Bis: 22:15:09 Uhr", ""});
const std::string kTail = Lines({kDash, "", "Sie verlassen den Chatroom um 22:15:09 Uhr."});

TEST(HistoryTest, FileNameUsesDashesWhereTheTranscriptUsesDots)
{
    // The date comes from the first argument and the time from the second, written day-month-year:
    // the second call gives 02-01-10 and 03-04-06.
    EXPECT_EQ(HistoryFileName(kJoin, kJoin), HistoryFolder() + "Verlauf_26-08-07_21-07-00.his");
    EXPECT_EQ(HistoryFileName(DateFromParts(2010, 1, 2, 3, 4, 5), DateFromParts(2010, 1, 2, 3, 4, 6)),
              HistoryFolder() + "Verlauf_02-01-10_03-04-06.his");
}

TEST(HistoryTest, TranscriptOfAConnectionWithoutEvents)
{
    // Without entries the transcript is the head followed directly by the tail.
    EXPECT_EQ(TranscriptText(kJoin, kJoin, kLeave, {}), kHead + kTail);
}

TEST(HistoryTest, TranscriptShowsEveryKindInOrder)
{
    const std::vector<std::string> entries = {
        NewUserEntry("Anna Lena", "21:08:01"),
        IncomingMessageEntry("Anna Lena", "21:08:30", "Hallo \"du\"\r\nzweite Zeile"),
        OwnMessageEntry("21:09:00", "Hi!"),
        "\\unknown\x8b"
        "ignored",
        DisconnectedEntry("Bob", "21:10:10"),
        // A field mark inside the text cuts it; inside a nickname it shifts the fields.
        IncomingMessageEntry("Eve", "21:11:00", "vor\x8bnach"),
        IncomingMessageEntry("E\x8bve", "21:12:00", "Text"),
    };
    // Each known entry starts with a dash line, and the unknown one adds nothing. The cut text
    // keeps only vor; in the shifted entry E becomes the nickname, ve the time and 21:12:00 the
    // text.
    const std::string expected = kHead +
                                 Lines({
                                     kDash,
                                     "Der Benutzer \"Anna Lena\" tritt um 21:08:01 Uhr dem Chatroom bei.",
                                     kDash,
                                     "\"Anna Lena\" schreibt um 21:08:30 Uhr:",
                                     "\"Hallo \"du\"\r\nzweite Zeile\"",
                                     kDash,
                                     "Sie schreiben um 21:09:00 Uhr:",
                                     "\"Hi!\"",
                                     kDash,
                                     "Der Benutzer \"Bob\" verl\xe4sst um 21:10:10 Uhr den Chatroom.",
                                     kDash,
                                     "\"Eve\" schreibt um 21:11:00 Uhr:",
                                     "\"vor\"",
                                     kDash,
                                     "\"E\" schreibt um ve Uhr:",
                                     "\"21:12:00\"",
                                 }) +
                                 kTail;
    EXPECT_EQ(TranscriptText(kJoin, kJoin, kLeave, entries), expected);
}

TEST(HistoryTest, EntriesAreFieldsJoinedByTheMark)
{
    // Split after each \x8b because a hex escape would also take a following A or digit. An empty
    // field still leaves its mark: an empty own message ends in the mark, and an empty nickname
    // gives two marks in a row.
    EXPECT_EQ(IncomingMessageEntry("A", "01:02:03", "t"),
              "\\message\x8b"
              "A\x8b"
              "01:02:03\x8bt");
    EXPECT_EQ(OwnMessageEntry("01:02:03", ""),
              "\\yourmessage\x8b"
              "01:02:03\x8b");
    EXPECT_EQ(NewUserEntry("A B", "01:02:03"),
              "\\newuser\x8b"
              "A B\x8b"
              "01:02:03");
    EXPECT_EQ(DisconnectedEntry("", "01:02:03"),
              "\\disconnected\x8b\x8b"
              "01:02:03");
}

TEST(HistoryTest, FilePartOfName)
{
    const struct {
        const char* name;
        const char* part;
    } cases[] = {
        {"C:\\x\\History\\Verlauf_1.his", "Verlauf_1.his"},
        {"C:/x/History/a.his", "a.his"},
        {"a.his", "a.his"},
        {"C:\\x\\\"quoted\" rest", "quoted"},
        {"", ""},
        {"C:\\x\\", ""},
    };
    // A path gives the text after its last slash or backslash, and a quoted name gives what is
    // inside the quotes. A trailing separator or an empty name gives an empty part.
    for (const auto& c : cases) EXPECT_EQ(FilePartOfName(c.name), c.part) << c.name;
}

class HistoryFileTest : public ScratchFolderTest {
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        PackStart();
        HistoryStart();
        // Every test starts from the same connection times and one own message, so
        // WriteHistoryFile has an entry to write.
        g_history.joinDate = g_history.joinTime = kJoin;
        g_history.leaveTime = kLeave;
        g_history.entries = {OwnMessageEntry("21:09:00", "Hi!")};
    }
    void TearDown() override
    {
        SysIoEnd();
        PackEnd();
        HistoryEnd();
        ScratchFolderTest::TearDown();
    }
};

TEST_F(HistoryFileTest, WritesThePackedTranscriptAndEmptiesTheList)
{
    std::filesystem::create_directory("History");
    // Built before the write, since WriteHistoryFile empties the entry list it reads.
    const std::string expected = TranscriptText(kJoin, kJoin, kLeave, g_history.entries);
    const std::string name = HistoryFileName(kJoin, kJoin);
    ASSERT_TRUE(WriteHistoryFile());
    EXPECT_TRUE(g_history.entries.empty());
    // After a successful write, the plain copy named name + "unpack" is gone.
    EXPECT_FALSE(Exists(name + "unpack"));

    std::string text;
    bool opened = false;
    ASSERT_TRUE(ReadHistoryFile(name, &text, &opened));
    EXPECT_EQ(text, expected);
    // Exactly one entry.
    ASSERT_TRUE(PackOpen(name));
    ASSERT_NE(PackNextEntry(), nullptr);
    EXPECT_EQ(PackNextEntry(), nullptr);
    PackClose();
}

TEST_F(HistoryFileTest, WithoutTheHistoryFolderNothingIsWrittenButTheListIsEmptied)
{
    // Without a History folder the write fails, the entries are still dropped, and nothing is
    // created in the scratch folder.
    EXPECT_FALSE(WriteHistoryFile());
    EXPECT_TRUE(g_history.entries.empty());
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
}

// A full disk at each stage: the plain copy cut short, the packed file cut
// short. No file is left cut short, an older history file of the same name
// stays as it was, and the plain copy stays whenever the packed one failed.
TEST_F(HistoryFileTest, FailedWritesLoseNothingThatWasOnDisk)
{
    std::filesystem::create_directory("History");
    const std::string name = HistoryFileName(kJoin, kJoin);
    const std::string unpackName = name + "unpack";
    const std::vector<std::string> entries = g_history.entries;
    const std::string transcript = TranscriptText(kJoin, kJoin, kLeave, entries);
    const std::string older = "older history file";
    const struct {
        const char* what;
        long long budget;
        bool plainLeft;
    } cases[] = {
        {"nothing can be written", 0, false},
        {"the plain copy is cut short", static_cast<long long>(transcript.size()) - 1, false},
        {"the packed file is cut short", static_cast<long long>(transcript.size()) + 8, true},
    };
    // Budgets: 0 fails the first byte, and transcript size minus 1 cuts the plain copy one byte
    // short. Transcript size plus 8 lets the plain copy finish and fails inside the packed file,
    // so only that case leaves the plain copy behind.
    for (const auto& c : cases) {
        // Each round puts the older file back, removes any plain copy and restores the entries
        // that the previous round emptied.
        WriteFile(name, older);
        std::filesystem::remove(unpackName);
        g_history.entries = entries;
        SysFailWritesAfter(c.budget);
        EXPECT_FALSE(WriteHistoryFile()) << c.what;
        // -1 lifts the limit again before the files are checked.
        SysFailWritesAfter(-1);
        EXPECT_TRUE(g_history.entries.empty());
        EXPECT_EQ(ReadFile(name), older) << c.what;
        EXPECT_EQ(Exists(unpackName), c.plainLeft) << c.what;
        if (c.plainLeft) {
            EXPECT_EQ(ReadFile(unpackName), transcript);
        }
        // No temporary file from replacing either file is left under its temporary name.
        EXPECT_FALSE(Exists(SysTemporaryName(name))) << c.what;
        EXPECT_FALSE(Exists(SysTemporaryName(unpackName))) << c.what;
    }
    // With room again the packed file replaces the older one and the plain
    // copy goes.
    g_history.entries = entries;
    ASSERT_TRUE(WriteHistoryFile());
    std::string text;
    bool opened = false;
    ASSERT_TRUE(ReadHistoryFile(name, &text, &opened));
    EXPECT_EQ(text, transcript);
    EXPECT_FALSE(Exists(unpackName));
}

TEST_F(HistoryFileTest, ReadingTellsMissingFromDamagedFiles)
{
    const struct {
        const char* bytes;
        std::size_t size;
        bool opened;
        bool ok;
        const char* text;
    } cases[] = {
        {nullptr, 0, false, false, ""},  // no such file
        {"", 0, true, false, ""},        // empty
        {"plain text, not packed", 22, true, false, ""},
        {"\x05\x00\x00\x00\x05\x00\x00\x00"
         "ab\0cd",
         13, true, true, "ab"},  // ends at NUL
        {"\x03\x00\x00\x00\x09\x00\x00\x00"
         "abc",
         11, true, false, ""},  // stored size beyond the file
    };
    for (const auto& c : cases) {
        std::filesystem::remove("h.his");
        // Built with an explicit size so bytes after an embedded NUL are written too; a null bytes
        // pointer leaves no file at all.
        if (c.bytes) WriteFile("h.his", std::string(c.bytes, c.size));
        std::string text;
        // Starts as the opposite of the expected value, so the check proves ReadHistoryFile sets
        // it in every case, failures included.
        bool opened = !c.opened;
        EXPECT_EQ(ReadHistoryFile("h.his", &text, &opened), c.ok) << c.size;
        EXPECT_EQ(opened, c.opened) << c.size;
        EXPECT_EQ(text, c.text) << c.size;
    }
}

}  // namespace
