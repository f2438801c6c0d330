// The program-file walk over a made-up archive: the NoCopyExt rule, the
// logon retry per entry, progress; and the install-path rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_setup_io.h"
#include "program_files.h"

namespace {

using Lines = std::vector<std::string>;

struct FakeEntry {
    std::string name;
    uint32_t compressed;
    int failures;  // extract calls that fail before one succeeds
};

struct FakeArchive {
    int opened = 1;      // what open gives: 1 opened, 0 no file, -1 not an archive
    int endCode = -100;  // what positioning past the last entry gives
    std::vector<FakeEntry> entries;
    std::size_t at = 0;
    Lines* calls = nullptr;
    std::vector<int> percents;

    ProgramArchive Table()
    {
        ProgramArchive a;
        a.context = this;
        a.open = [](void* c, const std::string& p) {
            Self(c)->calls->push_back("open " + p);
            return Self(c)->opened;
        };
        a.first = [](void* c) {
            Self(c)->at = 0;
            return Self(c)->entries.empty() ? Self(c)->endCode : 0;
        };
        a.next = [](void* c) { return ++Self(c)->at < Self(c)->entries.size() ? 0 : Self(c)->endCode; };
        a.entry = [](void* c, std::string& name, uint32_t& size) {
            name = Self(c)->entries[Self(c)->at].name;
            size = Self(c)->entries[Self(c)->at].compressed;
            return 0;
        };
        a.extract = [](void* c, const std::string& target) {
            FakeEntry& e = Self(c)->entries[Self(c)->at];
            Self(c)->calls->push_back("extract " + target + e.name);
            if (e.failures > 0) {
                --e.failures;
                return -1;
            }
            return 0;
        };
        a.close = [](void* c) { Self(c)->calls->push_back("close"); };
        a.fileSize = [](void*, const std::string&) { return uint64_t{400}; };
        return a;
    }
    static FakeArchive* Self(void* c) { return static_cast<FakeArchive*>(c); }
};

// The extracted names of a walk over tool.exe, lib.dll, readme.txt,
// setup.EXE, noext, docs\ (a directory entry) and docs.v1\file.
Lines Extracted(const std::string& skipList)
{
    FakeSetupIo fake;
    FakeArchive archive;
    archive.calls = &fake.calls;
    for (const char* n : {"tool.exe", "lib.dll", "readme.txt", "setup.EXE", "noext", "docs\\", "docs.v1\\file"})
        archive.entries.push_back({n, 10, 0});
    const ProgramArchive table = archive.Table();
    EXPECT_EQ(ExtractProgramFiles(fake.Io(), table, "S\\", "T", skipList, nullptr), 1);
    Lines names;
    for (const std::string& c : fake.Only({"extract"})) names.push_back(c.substr(std::string("extract T\\").size()));
    return names;
}

TEST(ProgramFiles, NoCopyExtLists)
{
    const Lines all = {"tool.exe", "lib.dll", "readme.txt", "setup.EXE", "noext", "docs\\", "docs.v1\\file"};
    struct Case {
        const char* list;
        Lines kept;
    } cases[] = {
        {"", all},
        {"exe|dll|", {"readme.txt", "setup.EXE", "noext", "docs\\", "docs.v1\\file"}},
        {"exe", {"lib.dll", "readme.txt", "setup.EXE", "noext", "docs\\", "docs.v1\\file"}},
        {"exe|dll", {"lib.dll", "readme.txt", "setup.EXE", "noext", "docs\\", "docs.v1\\file"}},
        {"exe||", {"lib.dll", "readme.txt", "setup.EXE"}},
        {"EXE|", {"tool.exe", "lib.dll", "readme.txt", "noext", "docs\\", "docs.v1\\file"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Extracted(c.list), c.kept) << c.list;
}

TEST(ProgramFiles, SkipListCountIsNotLimitedToEightBits)
{
    std::string list;
    for (int i = 0; i < 200; ++i) list += "x" + std::to_string(i) + "|";
    list += "txt|";
    EXPECT_EQ(SkipListCount(list), 201);
    EXPECT_TRUE(SkipEntry("readme.txt", list, SkipListCount(list)));
    EXPECT_FALSE(SkipEntry("readme.doc", list, SkipListCount(list)));
}

TEST(ProgramFiles, EntryExtension)
{
    EXPECT_EQ(EntryExtension("a\\b.txt"), "txt");
    EXPECT_EQ(EntryExtension("a.d\\b"), "");
    EXPECT_EQ(EntryExtension("b"), "");
    EXPECT_EQ(EntryExtension("b."), "");
    EXPECT_EQ(EntryExtension("x.tar.gz"), "gz");
}

// No setup.zip is no error; one that is there but is no archive, or whose
// walk stops before the end of its entries, is a failed copy.
TEST(ProgramFiles, ASetupZipThatCannotBeReadFails)
{
    struct Case {
        int opened;
        int endCode;
        int result;
        Lines extracted;
    } cases[] = {
        {0, -100, 1, {}},
        {-1, -100, 0, {}},
        {1, -103, 0, {"extract T\\a", "extract T\\b"}},
        {1, -100, 1, {"extract T\\a", "extract T\\b"}},
    };
    for (const Case& c : cases) {
        FakeSetupIo fake;
        FakeArchive archive;
        archive.calls = &fake.calls;
        archive.opened = c.opened;
        archive.endCode = c.endCode;
        archive.entries = {{"a", 10, 0}, {"b", 10, 0}};
        EXPECT_EQ(ExtractProgramFiles(fake.Io(), archive.Table(), "S\\", "T\\", "", nullptr), c.result) << c.opened;
        EXPECT_EQ(fake.Only({"extract"}), c.extracted) << c.opened << " " << c.endCode;
        EXPECT_EQ(fake.calls.front(), "open S\\setup.zip");
    }
}

// A failing entry: one login and one more try per entry unless the account
// is an administrator; the walk goes on; the result tells of any failure.
TEST(ProgramFiles, FailingEntriesAndTheLogonRetry)
{
    struct Case {
        int admin;
        int failures;
        int result;
        Lines calls;
    } cases[] = {
        {1, 1, 0, {"extract T\\a", "extract T\\b", "extract T\\c"}},
        {0, 1, 1, {"extract T\\a", "extract T\\b", "login", "extract T\\b", "extract T\\c"}},
        {0, 2, 0, {"extract T\\a", "extract T\\b", "login", "extract T\\b", "extract T\\c"}},
    };
    for (const Case& c : cases) {
        FakeSetupIo fake;
        fake.administrator = c.admin;
        FakeArchive archive;
        archive.calls = &fake.calls;
        archive.entries = {{"a", 100, 0}, {"b", 100, c.failures}, {"c", 100, 0}};
        EXPECT_EQ(ExtractProgramFiles(fake.Io(), archive.Table(), "S\\", "T", "", nullptr), c.result);
        EXPECT_EQ(fake.Only({"extract", "login"}), c.calls);
        EXPECT_EQ(fake.calls.back(), "close");
    }
}

TEST(ProgramFiles, ProgressInPercentOfTheArchive)
{
    FakeSetupIo fake;
    FakeArchive archive;
    archive.calls = &fake.calls;
    // 400 bytes of archive; the skipped .pdb moves the bar only with the
    // next extracted entry.
    archive.entries = {{"a", 100, 0}, {"b.pdb", 100, 0}, {"c", 100, 0}};
    ExtractProgress progress;
    progress.context = &archive;
    progress.setPercent = [](void* c, int percent) { FakeArchive::Self(c)->percents.push_back(percent); };
    ExtractProgramFiles(fake.Io(), archive.Table(), "S\\", "T", "pdb", &progress);
    EXPECT_EQ(archive.percents, (std::vector<int>{0, 25, 75, 100}));
}

TEST(ProgramFiles, InstallablePaths)
{
    for (const char* ok : {"C:\\A\\", "c:\\Program Files\\Tool\\", "\\\\srv\\share\\Tool\\", "D:\\a b\\c.d\\",
                           "C:\\.config\\ Tool\\", "C:\\A", "\\\\srv\\share\\A .b"})
        EXPECT_TRUE(IsInstallablePath(ok)) << ok;
    for (const char* bad :
         {"", "A\\", "\\A\\", "C:A\\", "\\\\srv\\", "\\\\srv\\\\x\\", "\\\\?\\C:\\A\\", "\\\\.\\C:\\A\\",
          "C:\\A\\..\\B\\", "C:\\A\\.\\", "C:\\A?\\", "C:\\A:B\\", "C:\\A|B\\", "C:\\A/B\\",
          // A part that ends in a blank or a dot names another folder on Windows.
          "C:\\Program Files \\", "C:\\Program Files \\Tool\\", "C:\\Tool.\\", "C:\\A\\Tool...\\", "C:\\A\\ \\",
          "C:\\A\\Tool ", "C:\\A\\Tool.", "\\\\srv\\share \\Tool\\", "\\\\srv\\share.\\Tool\\", "\\\\srv\\share.",
          "D:\\x\\...\\"})
        EXPECT_FALSE(IsInstallablePath(bad)) << bad;
}

}  // namespace
