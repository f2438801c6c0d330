#include "pref.h"
#include "scratch.h"
#include "sysio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class PrefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrefStart();
        path = dir.Path("test.prefs");
    }
    void TearDown() override { PrefEnd(); }

    // Opens a file holding bytes.
    void OpenWith(const std::string& bytes)
    {
        WriteWholeFile(path, bytes);
        ASSERT_NE(PrefOpen(path), 0);
    }

    // The file's bytes after closing.
    std::string Closed()
    {
        PrefClose();
        return ReadWholeFile(path);
    }

    ScratchDir dir;
    std::string path;
};

struct ReadCase {
    const char* group;
    const char* key;
    const char* want;
};

}  // namespace

TEST_F(PrefTest, ParsesForgivingly)
{
    OpenWith(
        " AutoConnect  =  1 \t\r\n"
        "NoEquals\r\n"
        "=nameless\r\n"
        "\t; just a comment = no key\r\n"
        "[Sound]\r\n"
        "Use=0\r\n"
        "USE = 1\r\n"
        "\r\n   \r\n"
        "mode = 2 = 3\r\n"
        "[ Names ] trailing text\r\n"
        "Nick = Anna Maria  \r\n"
        "[NAMES]\r\n"
        "Nick = Bert\r\n"
        "[sound]\r\n"
        "Use = 7\r\n"
        "[Open\r\n"
        "Key = in open group\r\n");
    const ReadCase cases[] = {
        {"", "AutoConnect", "1"},
        {"", "autoconnect", "1"},
        {"", "NoEquals", ""},
        {"", "", "nameless"},
        {"", "; just a comment", "(default)"},
        {"Sound", "use", "0"},  // the second key of that name is never read
        {"Sound", "Mode", "2 = 3"},
        {"Sound", "AutoConnect", "(default)"},
        {"Names", "Nick", "Bert"},  // "[ Names ]" holds blanks in its name
        {" Names ", "Nick", "Anna Maria"},
        {"names", "Nick", "Bert"},
        {"SOUND", "Use", "0"},  // the second group of that name is never reached
        {"Open", "Key", "in open group"},
        {"Missing", "Use", "(default)"},
    };
    for (const auto& c : cases) {
        PrefSelectGroup(c.group);
        EXPECT_EQ(PrefReadString(c.key, "(default)"), c.want) << "[" << c.group << "] " << c.key;
    }
    PrefSelectGroup("Sound");
    EXPECT_EQ(PrefReadLong("Use", 5), 0);
    EXPECT_EQ(PrefReadLong("Mode", 5), 2);
    EXPECT_EQ(PrefReadLong("Missing", 5), 5);
    EXPECT_EQ(PrefSelectGroup("Missing"), 0);
    EXPECT_EQ(PrefReadLong("Use", 5), 5);  // pending group reads defaults
    EXPECT_EQ(PrefSelectGroup(""), 1);
    EXPECT_EQ(PrefReadLong("AutoConnect", 5), 1);
}

TEST_F(PrefTest, KeepsTheQuirksOfLineEnds)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* key;
        const char* want;
    };
    const Case cases[] = {
        {"bare LF: a name-only line takes the next line as value", "Flag\nNext = 1\n", "Flag", "Next = 1"},
        {"bare LF: that next line is no key", "Flag\nNext = 1\n", "Next", "(default)"},
        {"bare CR likewise", "Flag\rNext = 1\r", "Flag", "Next = 1"},
        {"CR LF: a name-only line is an empty key", "Flag\r\nNext = 1\r\n", "Flag", ""},
        {"CR LF: the next line stays a key", "Flag\r\nNext = 1\r\n", "Next", "1"},
        {"bare LF with '=' reads normally", "A = 1\nB = 2\n", "B", "2"},
        {"NUL bytes after the text", std::string("A = 1\r\n\0\0\0\0\0\0", 13), "A", "1"},
        {"NUL bytes after a last line without line end", std::string("A = 1\0\0\0", 8), "A", "1"},
        {"value up to the NUL", std::string("A = 1\0B = 2", 11), "B", "2"},
        {"no line end at all", "A = 1", "A", "1"},
        {"name at the very end", "A", "A", ""},
        {"comment at the very end", ";", "", "(default)"},
        {"group at the very end", "[", "A", "(default)"},
        {"tabs around", "\tTab\t=\tvalue\t\r\n", "Tab", "value"},
    };
    for (const auto& c : cases) {
        OpenWith(c.bytes);
        EXPECT_EQ(PrefReadString(c.key, "(default)"), c.want) << c.what;
        PrefClose();
        EXPECT_EQ(ReadWholeFile(path), c.bytes) << c.what << ": reading leaves the file alone";
    }
}

TEST_F(PrefTest, RewritesOnlyAfterAWrite)
{
    const std::string original = "  ;comment\r\n;  two blanks\r\n\r\n\r\n[G]  \r\n  Key   =   value  \r\n";
    OpenWith(original);
    EXPECT_EQ(PrefReadString("Key", ""), "");  // group-less section has no Key
    EXPECT_EQ(Closed(), original);

    OpenWith(original);
    PrefSelectGroup("g");
    PrefWriteString("KEY", "  new  ");
    EXPECT_EQ(PrefReadString("key", ""), "new");
    EXPECT_EQ(Closed(), "; comment\r\n;  two blanks\r\n[G]\r\nKEY =   new  \r\n");

    // Each pair of NUL bytes comes back as a line with empty name and value.
    OpenWith(std::string("A = 1\r\n\0\0\0\0", 11));
    PrefWriteLong("A", -42);
    EXPECT_EQ(Closed(), "A = -42\r\n = \r\n = \r\n");
}

TEST_F(PrefTest, PlacesNewKeysAndGroups)
{
    struct Case {
        const char* what;
        std::string before;
        const char* group;
        std::string after;
    };
    const Case cases[] = {
        {"new key at the end of its group, before the next group", "[A]\r\nX = 1\r\n; note\r\n\r\n[B]\r\nY = 2\r\n",
         "A", "[A]\r\nX = 1\r\n; note\r\nK = v\r\n[B]\r\nY = 2\r\n"},
        {"group-less key in a file that begins with a group", "[A]\r\nX = 1\r\n", "", "K = v\r\n[A]\r\nX = 1\r\n"},
        {"group-less key after the group-less lines", "Z = 0\r\n[A]\r\nX = 1\r\n", "",
         "Z = 0\r\nK = v\r\n[A]\r\nX = 1\r\n"},
        {"missing group appended with its key", "[A]\r\nX = 1\r\n", "New", "[A]\r\nX = 1\r\n[New]\r\nK = v\r\n"},
        {"empty file", "", "New", "[New]\r\nK = v\r\n"},
        {"existing key keeps its place", "[A]\r\nk = old\r\nX = 1\r\n", "A", "[A]\r\nK = v\r\nX = 1\r\n"},
    };
    for (const auto& c : cases) {
        OpenWith(c.before);
        PrefSelectGroup(c.group);
        PrefWriteString("K", "v");
        EXPECT_EQ(Closed(), c.after) << c.what;
    }

    OpenWith("[A]\r\nX = 1\r\n");
    EXPECT_EQ(PrefSelectGroup("Missing"), 0);
    EXPECT_EQ(PrefReadString("X", "d"), "d");
    EXPECT_EQ(Closed(), "[A]\r\nX = 1\r\n");  // selecting and reading creates nothing
}

TEST_F(PrefTest, EnumeratesTheKeysOfAGroup)
{
    OpenWith("Top = 0\r\n[Files]\r\n; skipped\r\nF1 = a.txt\r\nF2 =  b.txt \r\n[Dirs]\r\nD1 = x\r\n");
    ASSERT_EQ(PrefSelectGroup("Files"), 1);
    ASSERT_EQ(PrefFirstKey(), 1);
    EXPECT_EQ(PrefKeyValue(), "");
    std::string seen;
    while (PrefNextKey()) seen += PrefKeyValue() + "|";
    EXPECT_EQ(seen, "a.txt|b.txt|");
    EXPECT_EQ(PrefNextKey(), 0);

    PrefSelectGroup("");
    ASSERT_EQ(PrefFirstKey(), 1);
    ASSERT_EQ(PrefNextKey(), 1);
    EXPECT_EQ(PrefKeyValue(), "0");
    EXPECT_EQ(PrefNextKey(), 0);

    EXPECT_EQ(PrefSelectGroup("Nope"), 0);
    EXPECT_EQ(PrefFirstKey(), 0);
    EXPECT_EQ(PrefNextKey(), 0);

    PrefSelectGroup("Dirs");
    PrefFirstKey();
    PrefWriteString("D2", "y");  // the written line becomes the position
    EXPECT_EQ(PrefKeyValue(), "y");
    EXPECT_EQ(PrefNextKey(), 0);
}

// What is written never adds a line of its own: a value keeps its first line,
// a key or a group that could not stand in one line is not written at all.
TEST_F(PrefTest, WritesNeitherLinesNorKeysOutOfValues)
{
    struct Case {
        const char* group;
        std::string key, value;
        const char* after;
    };
    const Case cases[] = {
        {"A", "K", "v\r\n[B]\r\nX = 1", "[A]\r\nK = v\r\n"},
        {"A", "K", "v\nX = 1", "[A]\r\nK = v\r\n"},
        {"A", "K", std::string("v\0X = 1", 7), "[A]\r\nK = v\r\n"},
        {"A", "K", "\r\nX = 1", "[A]\r\nK = \r\n"},
        {"A", "K\r\nX", "1", "[A]\r\n"},
        {"A", "K = X", "1", "[A]\r\n"},
        {"A", "[B]", "1", "[A]\r\n"},
        {"A", "; c", "1", "[A]\r\n"},
        {"A", "", "1", "[A]\r\n"},
        {"B]\r\nX = 1\r\n[C", "K", "1", "[A]\r\n"},
    };
    for (const auto& c : cases) {
        OpenWith("[A]\r\n");
        PrefSelectGroup(c.group);
        PrefWriteString(c.key, c.value);
        EXPECT_EQ(Closed(), c.after) << c.key << "=" << c.value;
    }
    OpenWith("[A]\r\n  Task7  = x\r\n");
    PrefSelectGroup("A");
    PrefFirstKey();
    EXPECT_EQ(PrefKeyName(), "");
    ASSERT_EQ(PrefNextKey(), 1);
    EXPECT_EQ(PrefKeyName(), "Task7");
}

TEST_F(PrefTest, ReadsNumbersLikeStrtol)
{
    OpenWith("a = 12abc\r\nb = -7\r\nc = +3\r\nd = x1\r\ne =\r\nf = 99999999999\r\ng = -99999999999\r\n");
    struct Case {
        const char* key;
        long want;
    };
    const Case cases[] = {
        {"a", 12},      {"b", -7}, {"c", 3}, {"d", 0}, {"e", 0}, {"f", 2147483647L}, {"g", -2147483647L - 1},
        {"missing", 77}};
    for (const auto& c : cases) EXPECT_EQ(PrefReadLong(c.key, 77), c.want) << c.key;
}

TEST_F(PrefTest, KeepsUtf8FilesInUtf8)
{
    OpenWith(
        "\xEF\xBB\xBF"
        "[Gr\xC3\xBC\xC3\x9F"
        "e]\r\n"
        "Name = Ren\xC3\xA9\r\n"
        "Wide = \xE2\x82\xAC uro\r\n"
        "Broken = \xC3(\r\n"
        "Cut = ab\xC3\r\n"
        "Stray = \x80x\r\n");
    ASSERT_EQ(PrefSelectGroup("Gr\xfc\xdf"
                              "e"),
              1);
    EXPECT_EQ(PrefReadString("Name", "d"), "Ren\xe9");
    EXPECT_EQ(PrefReadString("Wide", "d"), "");
    EXPECT_EQ(PrefReadString("Broken", "d"), "");
    EXPECT_EQ(PrefReadString("Cut", "d"), "ab");
    EXPECT_EQ(PrefReadString("Stray", "d"), "");
    PrefWriteString("Name", "\xc4rger \xfc");
    PrefWriteString("N\xe4u", "1");
    EXPECT_EQ(PrefReadString("N\xe4u", ""), "1");
    EXPECT_EQ(Closed(),
              "\xEF\xBB\xBF\r\n[Gr\xC3\xBC\xC3\x9F"
              "e]\r\n"
              "Name = \xC3\x84rger \xC3\xBC\r\n"
              "Wide = \xE2\x82\xAC uro\r\n"
              "Broken = \xC3(\r\n"
              "Cut = ab\xC3\r\n"
              "Stray = \x80x\r\n"
              "N\xC3\xA4u = 1\r\n");
    // Not a UTF-8 file: bytes stay as they are.
    OpenWith("Name = Ren\xC3\xA9\r\n");
    EXPECT_EQ(PrefReadString("Name", ""), "Ren\xC3\xA9");
}

TEST_F(PrefTest, MissingAndUncreatableFiles)
{
    // Nothing open: reads give defaults, writes and selections do nothing.
    EXPECT_EQ(PrefSelectGroup("A"), 0);
    PrefWriteString("K", "v");
    EXPECT_EQ(PrefReadString("K", "d"), "d");
    EXPECT_EQ(PrefFirstKey(), 0);

    // A missing file is created at close when something was written.
    std::string missing = dir.Path("new.prefs");
    EXPECT_EQ(PrefOpen(missing), 0);
    EXPECT_EQ(PrefReadLong("K", 3), 3);
    EXPECT_EQ(PrefSelectGroup("A"), 0);
    PrefWriteLong("K", 5);
    EXPECT_EQ(PrefReadLong("K", 3), 5);
    PrefClose();
    EXPECT_EQ(ReadWholeFile(missing), "[A]\r\nK = 5\r\n");

    // Only read: a missing file stays missing.
    std::string untouched = dir.Path("untouched.prefs");
    EXPECT_EQ(PrefOpen(untouched), 0);
    PrefClose();
    EXPECT_FALSE(FileExists(untouched));

    // Create truncates and starts empty; an uncreatable file takes no writes.
    WriteWholeFile(path, "Old = 1\r\n");
    ASSERT_NE(PrefCreate(path), 0);
    EXPECT_EQ(PrefReadString("Old", "d"), "d");
    EXPECT_EQ(ReadWholeFile(path), "");
    PrefWriteString("New", "2");
    EXPECT_EQ(Closed(), "New = 2\r\n");
    EXPECT_EQ(PrefCreate(dir.Path("no-such-folder/x.prefs")), 0);
    PrefWriteString("K", "v");
    EXPECT_EQ(PrefReadString("K", "d"), "d");
    PrefClose();
    EXPECT_FALSE(FileExists(dir.Path("no-such-folder/x.prefs")));

    // Created and left without lines: cut to empty.
    ASSERT_NE(PrefCreate(path), 0);
    EXPECT_EQ(Closed(), "");
}

TEST_F(PrefTest, EndClosesAFileLeftOpen)
{
    OpenWith("FirstStart = 1\r\n");
    PrefWriteLong("FirstStart", 0);
    PrefEnd();
    EXPECT_EQ(ReadWholeFile(path), "FirstStart = 0\r\n");
    EXPECT_EQ(PrefReadLong("FirstStart", 9), 9);
}

// Closing after a write that cannot be completed (a full disk at any point,
// a folder where the temporary file or the file itself would go, a file that
// could only be opened for reading while another program read it) reports it
// and leaves the old file byte for byte as it was, with no temporary file
// beside it; with room again the whole new text replaces it.
TEST_F(PrefTest, FailedRewriteKeepsTheOldFileWhole)
{
    namespace fs = std::filesystem;
    const std::string before = "; kept\r\n[Main]\r\nKey=old\r\n\r\n[Other]\r\nA = 1\r\n";
    const std::string after = "; kept\r\n[Main]\r\nKey = a longer new value\r\n[Other]\r\nA = 1\r\n";
    enum Obstacle { FullDisk, FolderAtTemporaryName, FolderAtName, ReadOnly };
    const struct {
        const char* what;
        Obstacle obstacle;
        bool existed;      // the file held before
        long long budget;  // bytes a full disk still takes
    } cases[] = {
        {"nothing can be written", FullDisk, true, 0},
        {"cut short in the middle", FullDisk, true, 20},
        {"cut short at the last byte", FullDisk, true, static_cast<long long>(after.size()) - 1},
        {"a new file cut short", FullDisk, false, 5},
        {"a folder at the temporary name", FolderAtTemporaryName, true, -1},
        {"a folder at the file's name", FolderAtName, false, -1},
#ifdef _WIN32
        {"a file opened for reading only", ReadOnly, true, -1},
#endif
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.Path("case" + std::to_string(++serial) + ".ini");
        const std::string temporary = SysTemporaryName(file);
        if (c.existed) WriteWholeFile(file, before);
        if (c.obstacle == FolderAtTemporaryName) fs::create_directory(temporary);
        if (c.obstacle == FolderAtName) fs::create_directory(file);
        SysFile reader;  // while it is open, the file can be opened for reading only
        if (c.obstacle == ReadOnly) reader = SysFileOpen(file, SysOpen::Read);

        EXPECT_EQ(PrefOpen(file), c.existed ? 1 : 0);
        reader.reset();
        PrefSelectGroup("Main");
        PrefWriteString("Key", "a longer new value");
        SysFailWritesAfter(c.budget);
        EXPECT_EQ(PrefClose(), 0);
        SysFailWritesAfter(-1);

        if (c.existed)
            EXPECT_EQ(ReadWholeFile(file), before);
        else
            EXPECT_EQ(fs::is_directory(file), c.obstacle == FolderAtName);
        EXPECT_EQ(FileExists(file), c.existed || c.obstacle == FolderAtName);
        EXPECT_EQ(fs::is_directory(temporary), c.obstacle == FolderAtTemporaryName);
        EXPECT_EQ(FileExists(temporary), c.obstacle == FolderAtTemporaryName);
    }

    OpenWith(before);
    PrefSelectGroup("Main");
    PrefWriteString("Key", "a longer new value");
    EXPECT_EQ(PrefClose(), 1);
    EXPECT_EQ(ReadWholeFile(path), after);
    EXPECT_FALSE(FileExists(SysTemporaryName(path)));
    ASSERT_NE(PrefOpen(path), 0);  // only read: nothing to write, nothing failed
    EXPECT_EQ(PrefClose(), 1);
    SysIoEnd();
}

// A text without a file reads, takes writes and lays its text out as a file
// would be rewritten, and closing it touches no file.
TEST_F(PrefTest, TextWithoutAFileWorksLikeAFileAndWritesNothing)
{
    OpenWith("[Old]\r\nkept = 1\r\n");
    const struct {
        const char* text;
        const char* afterWrite;
    } cases[] = {
        {"", "[Names]\r\nNick = Kai\r\n"},
        {"; c\r\n[Names]\r\nNick=x\r\nIP = 1\r\n", "; c\r\n[Names]\r\nNick = Kai\r\nIP = 1\r\n"},
        {"\xEF\xBB\xBF[Names]\r\nNick = x\r\n", "\xEF\xBB\xBF\r\n[Names]\r\nNick = Kai\r\n"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(PrefOpenText(c.text), 0);
        PrefSelectGroup("Names");
        EXPECT_EQ(PrefReadString("nick", "none"), std::string(c.text).empty() ? "none" : "x") << c.text;
        PrefWriteString("Nick", "Kai");
        EXPECT_EQ(PrefReadString("Nick", ""), "Kai");
        EXPECT_EQ(PrefText(), c.afterWrite) << c.text;
        PrefClose();
        EXPECT_EQ(PrefText(), "");
    }
    EXPECT_EQ(ReadWholeFile(path), "[Old]\r\nkept = 1\r\n");
}
