// The archive's name rule: what an entry name turns into, and which names
// would leave the target folder and so are never written.
#include <gtest/gtest.h>

#include <string>

#include "archive.h"

namespace {

struct NameCase {
    const char* stored;
    int keepPaths;
    int want;              // kArchiveOk or kArchiveUnsafeName
    const char* prepared;  // the name extracted under (checked when safe)
};

TEST(ArchiveNames, PreparesNamesAndRefusesThoseLeavingTheFolder)
{
    const NameCase cases[] = {
        // Names that stay below the target folder.
        {"docs/readme.txt", 1, kArchiveOk, "docs\\readme.txt"},
        {"docs/readme.txt", 0, kArchiveOk, "readme.txt"},
        {"docs\\sub/x.txt", 1, kArchiveOk, "docs\\sub\\x.txt"},
        {"docs/", 1, kArchiveOk, "docs\\"},
        {" a.txt ", 1, kArchiveOk, "a.txt"},
        {"\ta.txt", 1, kArchiveUnsafeName, ""},  // only 0x20 is trimmed
        {"C:\\data\\x.txt", 1, kArchiveOk, "data\\x.txt"},
        {"C:\\data\\x.txt", 0, kArchiveOk, "x.txt"},
        {"../x.txt", 0, kArchiveOk, "x.txt"},
        {"a/../../x.txt", 0, kArchiveOk, "x.txt"},
        {"/x.txt", 0, kArchiveOk, "x.txt"},
        {"a..b/.x/x..", 1, kArchiveOk, "a..b\\.x\\x.."},
        {"a//b.txt", 1, kArchiveOk, "a\\\\b.txt"},
        {"CONSOLE.txt", 1, kArchiveOk, "CONSOLE.txt"},
        {"COM0/LPT10/COMX", 1, kArchiveOk, "COM0\\LPT10\\COMX"},
        {"my con/x.txt", 1, kArchiveOk, "my con\\x.txt"},
        {"Pr\xfc"
         "fung \xe4/\x80.txt",
         1, kArchiveOk,
         "Pr\xfc"
         "fung \xe4\\\x80.txt"},
        // Leaving the folder: parents, roots, drives, shares.
        {"../x.txt", 1, kArchiveUnsafeName, ""},
        {"a/../../x.txt", 1, kArchiveUnsafeName, ""},
        {"/x.txt", 1, kArchiveUnsafeName, ""},
        {"\\\\server\\share\\x.txt", 1, kArchiveUnsafeName, ""},
        {"C:x.txt", 1, kArchiveUnsafeName, ""},
        {"C:x.txt", 0, kArchiveUnsafeName, ""},
        {"C:\\\\x.txt", 1, kArchiveUnsafeName, ""},
        {"a/C:\\x.txt", 1, kArchiveOk, "x.txt"},
        {"x.txt:stream", 1, kArchiveUnsafeName, ""},
        // Components of dots and blanks only.
        {"./x.txt", 1, kArchiveUnsafeName, ""},
        {"a/. ./x.txt", 1, kArchiveUnsafeName, ""},
        {"...", 0, kArchiveUnsafeName, ""},
        {"a/.. /x.txt", 1, kArchiveUnsafeName, ""},
        // Device names in any component, any case, with extension or trailing dots and blanks.
        {"CON", 1, kArchiveUnsafeName, ""},
        {"docs/nul.txt", 1, kArchiveUnsafeName, ""},
        {"aux/x.txt", 1, kArchiveUnsafeName, ""},
        {"Prn.", 1, kArchiveUnsafeName, ""},
        {"a/con .txt", 0, kArchiveUnsafeName, ""},
        {"com1", 1, kArchiveUnsafeName, ""},
        {"COM9.log", 1, kArchiveUnsafeName, ""},
        {"lpt1 /x", 1, kArchiveUnsafeName, ""},
        {"LPT9.tar.gz", 1, kArchiveUnsafeName, ""},
        // Bytes Windows refuses in names.
        {"a\x01.txt", 1, kArchiveUnsafeName, ""},
        {"a\x1f.txt", 1, kArchiveUnsafeName, ""},
        {"a<b", 1, kArchiveUnsafeName, ""},
        {"a>b", 1, kArchiveUnsafeName, ""},
        {"a\"b", 1, kArchiveUnsafeName, ""},
        {"a|b", 1, kArchiveUnsafeName, ""},
        {"a?b", 1, kArchiveUnsafeName, ""},
        {"a*b", 1, kArchiveUnsafeName, ""},
        // Names that become empty.
        {"", 1, kArchiveUnsafeName, ""},
        {"   ", 1, kArchiveUnsafeName, ""},
        {"C:\\", 1, kArchiveUnsafeName, ""},
        {"docs/", 0, kArchiveUnsafeName, ""},
    };
    for (const auto& c : cases) {
        std::string name = c.stored;
        EXPECT_EQ(PrepareEntryName(name, c.keepPaths), c.want) << "'" << c.stored << "' keep " << c.keepPaths;
        if (c.want == kArchiveOk) {
            EXPECT_EQ(name, c.prepared) << "'" << c.stored << "' keep " << c.keepPaths;
        }
    }
}

// Names are never cut: a long name stays whole, a NUL byte stays in it and
// makes it unsafe (cutting there would write another file's name).
TEST(ArchiveNames, TidyKeepsTheWholeName)
{
    const std::string longName = std::string(95, 'a') + "/bcdefghij.txt";  // 109 bytes
    EXPECT_EQ(TidyEntryName(longName), std::string(95, 'a') + "\\bcdefghij.txt");
    EXPECT_EQ(TidyEntryName(std::string(300, 'n')), std::string(300, 'n'));
    EXPECT_EQ(TidyEntryName(std::string(99, 'n') + "  x"), std::string(99, 'n') + "  x");
    EXPECT_EQ(TidyEntryName("  a b/c  "), "a b\\c");
    std::string withNul("prog.exe\0.config", 16);
    EXPECT_EQ(TidyEntryName(withNul), withNul);
    EXPECT_EQ(PrepareEntryName(withNul, 1), kArchiveUnsafeName);
}

TEST(ArchiveNames, DirectoryEntriesAndFolderParts)
{
    EXPECT_TRUE(IsDirectoryEntryName("docs\\"));
    EXPECT_FALSE(IsDirectoryEntryName("docs"));
    EXPECT_FALSE(IsDirectoryEntryName(""));
    EXPECT_EQ(EntryFolderPart("docs\\sub\\x.txt"), "docs\\sub\\");
    EXPECT_EQ(EntryFolderPart("docs\\"), "docs\\");
    EXPECT_EQ(EntryFolderPart("x.txt"), "");
}

}  // namespace
