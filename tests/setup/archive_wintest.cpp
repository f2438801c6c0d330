// The archive module on real setup packages (made by the package builder at
// build time, most of them appended to the setup stub): extraction with and
// without paths, hostile entry names, damaged entries, file times, packages
// that cannot be found. Results are checked on the file system.
#include <windows.h>
#include <imagehlp.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "appended_package.h"
#include "archive.h"
#include "date.h"

namespace {

// A fixture package as a Windows path.
std::string Fixture(const std::string& name)
{
    std::string path = std::string("Z:") + PARLIN_ARCHIVE_FIXTURES + "/" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..") continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(folder + name + "\\");
            } else {
                SetFileAttributesA((folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA((folder + name).c_str());
            }
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

// Every file and folder below folder (ending in "\"), relative, folders with a
// trailing "\", sorted.
void ListTree(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + prefix + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(prefix + name + "\\");
            ListTree(folder, prefix + name + "\\", out);
        } else {
            out.push_back(prefix + name);
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

std::vector<std::string> Tree(const std::string& folder)
{
    std::vector<std::string> out;
    ListTree(folder, "", out);
    std::sort(out.begin(), out.end());
    return out;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The file's last-write time in local time.
SYSTEMTIME LocalWriteTime(const std::string& path)
{
    SYSTEMTIME st = {};
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return st;
    FILETIME utc, local;
    if (GetFileTime(h, nullptr, nullptr, &utc) && FileTimeToLocalFileTime(&utc, &local))
        FileTimeToSystemTime(&local, &st);
    CloseHandle(h);
    return st;
}

std::string Stamp(const SYSTEMTIME& st)
{
    char buf[40];
    wsprintfA(buf, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    return buf;
}

// The tree of a test's folder when names are all that lies in its target
// folder a\b\target\.
std::vector<std::string> TreeWithTarget(const std::vector<std::string>& names)
{
    std::vector<std::string> all = {"a\\", "a\\b\\", "a\\b\\target\\"};
    for (const auto& n : names) all.push_back("a\\b\\target\\" + n);
    std::sort(all.begin(), all.end());
    return all;
}

// Codes of extracting every entry of the open archive, in order.
std::vector<int> ExtractAll(const std::string& target, int keepPaths)
{
    std::vector<int> codes;
    for (int r = ArchiveFirst(); r == kArchiveOk; r = ArchiveNext()) codes.push_back(ArchiveExtract(target, keepPaths));
    return codes;
}

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ArchiveInit();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        root_ = std::string(temp) + "parlin-archive-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
        RemoveTree(root_);
        CreateDirectoryA(root_.c_str(), nullptr);
        target_ = root_ + "a\\b\\target\\";  // made by ArchiveExtract
    }
    void TearDown() override
    {
        ArchiveClose();
        ArchiveEnd();
        RemoveTree(root_);
    }
    std::string root_, target_;
};

TEST_F(ArchiveTest, ExtractsAPackageAppendedToTheStubWithFoldersAndDates)
{
    // An existing file is overwritten without a question.
    CreateDirectoryA((root_ + "a").c_str(), nullptr);
    CreateDirectoryA((root_ + "a\\b").c_str(), nullptr);
    CreateDirectoryA(target_.c_str(), nullptr);
    CreateDirectoryA((target_ + "docs").c_str(), nullptr);
    std::ofstream(target_ + "docs\\readme.txt") << "an older and longer text";

    FILETIME before;
    GetSystemTimeAsFileTime(&before);
    ASSERT_NE(ArchiveOpen(Fixture("paths.exe")), nullptr);
    EXPECT_EQ(ExtractAll(target_.substr(0, target_.size() - 1), 1), std::vector<int>(8, kArchiveOk));
    EXPECT_EQ(ArchiveNext(), kArchiveNoMoreEntries);
    EXPECT_EQ(ArchiveClose(), 0);

    const std::string longName(150, 'L');  // kept whole
    EXPECT_EQ(Tree(root_),
              TreeWithTarget({"a.txt", "baddate.txt", "data\\", "data\\x.txt", "docs\\", "docs\\readme.txt",
                              "docs\\sub\\", "docs\\sub\\big.bin", "empty.txt", longName}));
    EXPECT_EQ(ReadFile(target_ + "docs\\readme.txt"), "readme\r\n");
    EXPECT_EQ(ReadFile(target_ + "docs\\sub\\big.bin"), ReadFile(Fixture("big.bin")));
    EXPECT_EQ(ReadFile(target_ + "a.txt"), "blanks");
    EXPECT_EQ(ReadFile(target_ + "data\\x.txt"), "drive");
    EXPECT_EQ(ReadFile(target_ + "empty.txt"), "");
    EXPECT_EQ(ReadFile(target_ + longName), "long name");

    // Stored times become local times with the seconds dropped.
    EXPECT_EQ(Stamp(LocalWriteTime(target_ + "docs\\readme.txt")), "2007-04-09 14:37:00");
    EXPECT_EQ(Stamp(LocalWriteTime(target_ + "docs\\sub\\big.bin")), "2007-01-15 09:05:00");
    // An impossible stored date (February 30th) leaves the time of writing.
    HANDLE h = CreateFileA((target_ + "baddate.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME written;
    GetFileTime(h, nullptr, nullptr, &written);
    CloseHandle(h);
    auto ticks = [](const FILETIME& f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    EXPECT_GE(ticks(written) + 20000000u, ticks(before)) << Stamp(LocalWriteTime(target_ + "baddate.txt"));
}

TEST_F(ArchiveTest, EntryInfoReportsTheWholeTidiedName)
{
    ArchiveEntry entry;
    entry.name = "untouched";
    EXPECT_EQ(ArchiveEntryInfo(entry), kArchiveError);  // no archive open
    EXPECT_EQ(entry.name, "untouched");

    ASSERT_NE(ArchiveOpen(Fixture("paths.exe")), nullptr);
    std::vector<std::string> names;
    std::vector<uint32_t> sizes;
    for (int r = ArchiveFirst(); r == kArchiveOk; r = ArchiveNext()) {
        ASSERT_EQ(ArchiveEntryInfo(entry), kArchiveOk);
        names.push_back(entry.name);
        sizes.push_back(entry.uncompressedSize);
        if (entry.name == "docs\\readme.txt") {
            EXPECT_EQ(entry.date.year, 2007u);
            EXPECT_EQ(entry.date.month, 3u);  // counted from 0
            EXPECT_EQ(entry.date.day, 9u);
            EXPECT_EQ(entry.date.minute, 37u);
            EXPECT_EQ(entry.compressionMethod, 0u);
        }
        if (entry.name == "docs\\sub\\big.bin") {
            EXPECT_EQ(entry.compressionMethod, 8u);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"docs\\", "docs\\readme.txt", "docs\\sub\\big.bin", "a.txt",
                                               "C:\\data\\x.txt", "empty.txt", std::string(150, 'L'), "baddate.txt"}));
    EXPECT_EQ(sizes[2], 262000u);
}

TEST_F(ArchiveTest, FileNamesAloneWithoutFolders)
{
    CreateDirectoryA((root_ + "a").c_str(), nullptr);
    CreateDirectoryA((root_ + "a\\b").c_str(), nullptr);
    CreateDirectoryA(target_.c_str(), nullptr);
    CreateDirectoryA((target_ + "a.txt").c_str(), nullptr);  // the file " a.txt " cannot be created

    ASSERT_NE(ArchiveOpen(Fixture("paths.exe")), nullptr);
    EXPECT_EQ(ExtractAll(target_, 0), (std::vector<int>{kArchiveUnsafeName, kArchiveOk, kArchiveOk, kArchiveError,
                                                        kArchiveOk, kArchiveOk, kArchiveOk, kArchiveOk}));
    std::vector<std::string> want = {"a.txt\\", "baddate.txt",        "big.bin", "empty.txt", "readme.txt",
                                     "x.txt",   std::string(150, 'L')};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Tree(target_), want);
    EXPECT_EQ(ReadFile(target_ + "readme.txt"), "readme\r\n");
}

// The unsafe package's entries in order (archive_fixtures.py), and the name
// each one is written under with file names alone (nullptr: never written).
struct UnsafeCase {
    const char* tidied;
    const char* flatName;
};
const UnsafeCase kUnsafe[] = {
    {"..\\escape1.txt", "escape1.txt"},
    {"a\\..\\..\\escape2.txt", "escape2.txt"},
    {"\\escape3.txt", "escape3.txt"},
    {"\\escape4.txt", "escape4.txt"},
    {"\\\\server\\share\\escape5.txt", "escape5.txt"},
    {"C:escape6.txt", nullptr},
    {"C:\\\\escape7.txt", "escape7.txt"},
    {"..\\escape8.txt", "escape8.txt"},
    {". .\\escape9.txt", "escape9.txt"},
    {"sub\\... \\escape10.txt", "escape10.txt"},
    {"CON", nullptr},
    {"nul.txt", nullptr},
    {"sub\\Com1.txt", nullptr},
    {"LPT9 .log", nullptr},
    {"aux.\\x.txt", "x.txt"},
    {"a\x01"
     "b.txt",
     nullptr},
    {"a\x1f"
     "b.txt",
     nullptr},
    {"a<b.txt", nullptr},
    {"a>b.txt", nullptr},
    {"a\"b.txt", nullptr},
    {"a|b.txt", nullptr},
    {"a?b.txt", nullptr},
    {"a*b.txt", nullptr},
    {"x.txt:stream", nullptr},
    {"", nullptr},
    {"C:\\", nullptr},
};

TEST_F(ArchiveTest, UnsafeNamesWriteNothingOutsideTheTargetAndFail)
{
    for (int keepPaths : {1, 0}) {
        SCOPED_TRACE(keepPaths ? "with paths" : "file names alone");
        RemoveTree(target_);
        ASSERT_NE(ArchiveOpen(Fixture("unsafe.exe")), nullptr);
        std::vector<std::string> want = {"ok.txt"};
        size_t i = 0;
        for (int r = ArchiveFirst(); r == kArchiveOk; r = ArchiveNext(), ++i) {
            ArchiveEntry entry;
            ASSERT_EQ(ArchiveEntryInfo(entry), kArchiveOk);
            int code = ArchiveExtract(target_, keepPaths);
            if (i == std::size(kUnsafe)) {
                EXPECT_EQ(entry.name, "ok.txt");
                EXPECT_EQ(code, kArchiveOk);
                continue;
            }
            ASSERT_LT(i, std::size(kUnsafe));
            const UnsafeCase& c = kUnsafe[i];
            EXPECT_EQ(entry.name, c.tidied);
            const bool written = !keepPaths && c.flatName;
            EXPECT_EQ(code, written ? kArchiveOk : kArchiveUnsafeName) << "entry " << i << " '" << c.tidied << "'";
            if (written) want.push_back(c.flatName);
        }
        EXPECT_EQ(i, std::size(kUnsafe) + 1);
        ArchiveClose();

        EXPECT_EQ(Tree(root_), TreeWithTarget(want));
        EXPECT_EQ(ReadFile(target_ + "ok.txt"), "ok");
    }
    for (int n = 1; n <= 10; ++n) {
        const std::string name = "escape" + std::to_string(n) + ".txt";
        EXPECT_FALSE(Exists("C:\\" + name)) << name;
        EXPECT_FALSE(Exists(root_ + "..\\" + name)) << name;
    }
    EXPECT_FALSE(Exists("C:\\data"));
}

// Each damaged entry fails over a file that is already there and leaves it as
// it was: a wrong CRC-32 (stored, deflated), data that ends before the stored
// size, deflate data that breaks off. No temporary file stays behind.
TEST_F(ArchiveTest, DamagedEntriesFailLeaveTheOldFileAndTheNextOnesStillExtract)
{
    const char* damaged[] = {"bad-stored.txt", "bad-deflated.txt", "short.txt", "broken.txt"};
    MakeSureDirectoryPathExists(target_.c_str());
    for (const char* name : damaged) std::ofstream(target_ + name) << "old " << name;

    ASSERT_NE(ArchiveOpen(Fixture("badcrc.zip")), nullptr);
    EXPECT_EQ(ExtractAll(target_, 1), (std::vector<int>{kArchiveOk, -105, -105, kArchiveDamaged, Z_DATA_ERROR,
                                                        kArchiveOk}));  // minizip's CRC error, zlib's data error
    EXPECT_EQ(ReadFile(target_ + "good.txt"), "good");
    EXPECT_EQ(ReadFile(target_ + "after.txt"), "after");
    for (const char* name : damaged) EXPECT_EQ(ReadFile(target_ + name), std::string("old ") + name);
    EXPECT_EQ(Tree(target_), (std::vector<std::string>{"after.txt", "bad-deflated.txt", "bad-stored.txt", "broken.txt",
                                                       "good.txt", "short.txt"}));

    // Without an old file, nothing is left at all.
    RemoveTree(target_);
    ASSERT_NE(ArchiveOpen(Fixture("badcrc.zip")), nullptr);
    ExtractAll(target_, 1);
    EXPECT_EQ(Tree(target_), (std::vector<std::string>{"after.txt", "good.txt"}));
}

// A hidden file is replaced and stays hidden; a read-only one cannot be
// replaced and is left as it was.
TEST_F(ArchiveTest, HiddenTargetsAreReplacedReadOnlyOnesLeft)
{
    MakeSureDirectoryPathExists(target_.c_str());
    std::ofstream(target_ + "good.txt") << "old hidden";
    std::ofstream(target_ + "after.txt") << "old read-only";
    SetFileAttributesA((target_ + "good.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA((target_ + "after.txt").c_str(), FILE_ATTRIBUTE_READONLY);

    ASSERT_NE(ArchiveOpen(Fixture("badcrc.zip")), nullptr);
    ASSERT_EQ(ArchiveFirst(), kArchiveOk);
    EXPECT_EQ(ArchiveExtract(target_, 1), kArchiveOk);
    for (int r = ArchiveNext(); r == kArchiveOk; r = ArchiveNext()) {
        ArchiveEntry entry;
        ArchiveEntryInfo(entry);
        if (entry.name == "after.txt") {
            EXPECT_EQ(ArchiveExtract(target_, 1), kArchiveError);
        }
    }
    EXPECT_EQ(ReadFile(target_ + "good.txt"), "good");
    EXPECT_TRUE(GetFileAttributesA((target_ + "good.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(ReadFile(target_ + "after.txt"), "old read-only");
    EXPECT_EQ(Tree(target_), (std::vector<std::string>{"after.txt", "good.txt"}));
}

TEST_F(ArchiveTest, OpensOnlyWhereAnEndRecordIsFound)
{
    EXPECT_EQ(ArchiveOpen(Fixture("nopackage.exe")), nullptr);
    EXPECT_EQ(ArchiveModule().open, nullptr);
    EXPECT_EQ(ArchiveFirst(), kArchiveError);
    EXPECT_EQ(ArchiveOpen(Fixture("missing.zip")), nullptr);
    EXPECT_EQ(ArchiveOpen(Fixture("comment-over.exe")), nullptr);  // end record 65,536 bytes before the end

    ASSERT_NE(ArchiveOpen(Fixture("comment-max.exe")), nullptr);
    EXPECT_EQ(ExtractAll(target_, 1), std::vector<int>{kArchiveOk});
    EXPECT_EQ(ReadFile(target_ + "c.txt"), "comment test");

    ASSERT_NE(ArchiveOpen(Fixture("empty.exe")), nullptr);  // no entries
    EXPECT_EQ(ArchiveFirst(), kArchiveNoMoreEntries);

    // A second open replaces the first archive.
    ASSERT_NE(ArchiveOpen(Fixture("paths.exe")), nullptr);
    ASSERT_NE(ArchiveOpen(Fixture("badcrc.zip")), nullptr);
    ArchiveEntry entry;
    ASSERT_EQ(ArchiveFirst(), kArchiveOk);
    ASSERT_EQ(ArchiveEntryInfo(entry), kArchiveOk);
    EXPECT_EQ(entry.name, "good.txt");
}

// The installer's own program file: the package is opened as the part of the
// file after the stub's image, and only there.
TEST_F(ArchiveTest, ThePackageIsReadWhereTheStubsImageEnds)
{
    const std::string stub = ReadFile(Fixture("nopackage.exe"));
    const PackagePlace place = FindPackageInFile(Fixture("paths.exe"));
    ASSERT_EQ(place.kind, kPackageFound);
    EXPECT_EQ(place.offset, stub.size());
    EXPECT_EQ(place.base, place.offset);  // the offsets count from the package's first byte
    EXPECT_EQ(place.offset + place.size, ReadFile(Fixture("paths.exe")).size());
    ASSERT_NE(ArchiveOpenPart(Fixture("paths.exe"), place.offset, place.size), nullptr);
    EXPECT_EQ(ExtractAll(target_, 1), std::vector<int>(8, kArchiveOk));
    EXPECT_EQ(ReadFile(target_ + "docs\\sub\\big.bin"), ReadFile(Fixture("big.bin")));

    // A part that does not begin with the archive, or holds none, opens nothing.
    EXPECT_EQ(ArchiveOpenPart(Fixture("paths.exe"), place.offset + 1, place.size - 1), nullptr);
    EXPECT_EQ(ArchiveOpenPart(Fixture("paths.exe"), 0, place.offset), nullptr);
    EXPECT_EQ(ArchiveFirst(), kArchiveError);

    EXPECT_EQ(FindPackageInFile(Fixture("nopackage.exe")).kind, kNoPackage);
    EXPECT_EQ(FindPackageInFile(Fixture("comment-max.exe")).kind, kPackageFound);
    EXPECT_EQ(FindPackageInFile(Fixture("comment-over.exe")).kind, kPackageDamaged);
    EXPECT_EQ(FindPackageInFile(Fixture("empty.exe")).kind, kPackageDamaged);   // an archive without entries
    EXPECT_EQ(FindPackageInFile(Fixture("badcrc.zip")).kind, kPackageDamaged);  // no program at all
    EXPECT_EQ(FindPackageInFile(Fixture("missing.exe")).kind, kPackageDamaged);
}

// A package whose offsets count from the program file's first byte (written
// by a ZIP tool into a copy of the stub) is read from there.
TEST_F(ArchiveTest, APackageWhoseOffsetsCountFromTheFileIsReadFromItsFirstByte)
{
    const std::string stub = ReadFile(Fixture("nopackage.exe"));
    const std::string file = Fixture("python.exe");
    const PackagePlace place = FindPackageInFile(file);
    ASSERT_EQ(place.kind, kPackageFound);
    EXPECT_EQ(place.offset, stub.size());
    EXPECT_EQ(place.base, 0u);
    EXPECT_EQ(place.offset + place.size, ReadFile(file).size());
    ASSERT_NE(ArchiveOpenPart(file, place.base, place.offset + place.size - place.base), nullptr);
    EXPECT_EQ(ExtractAll(target_, 1), std::vector<int>(2, kArchiveOk));
    EXPECT_EQ(ReadFile(target_ + "docs\\readme.txt"), "readme\r\n");
    EXPECT_EQ(ReadFile(target_ + "docs\\sub\\big.bin"), ReadFile(Fixture("big.bin")));

    // Read from the package's first byte, the same offsets point past it.
    EXPECT_EQ(ArchiveOpenPart(file, place.offset, place.size), nullptr);
}

TEST_F(ArchiveTest, WithoutAnOpenArchiveNothingHappens)
{
    ArchiveClose();
    EXPECT_EQ(ArchiveFirst(), kArchiveError);
    EXPECT_EQ(ArchiveNext(), kArchiveError);
    EXPECT_EQ(ArchiveExtract(target_, 1), kArchiveError);
    EXPECT_FALSE(Exists(target_));
    EXPECT_EQ(ArchiveClose(), 0);
}

TEST_F(ArchiveTest, DateValuesBecomeLocalFileTimes)
{
    ArchiveFileTime t;
    EXPECT_EQ(DateToFileTime(DateFromParts(2007, 4, 9, 14, 37, 58), t), 0);
    FILETIME utc = {t.lowDateTime, t.highDateTime}, local;
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
    EXPECT_EQ(Stamp(st), "2007-04-09 14:37:58");

    const std::string file = root_ + "dated.txt";
    std::ofstream(file) << "x";
    EXPECT_EQ(SetFileDate(file, DateFromParts(2038, 1, 19, 3, 14, 6)), 0);
    EXPECT_EQ(Stamp(LocalWriteTime(file)), "2038-01-19 03:14:06");
    EXPECT_EQ(FileDateValue(file, kFileDateLastWrite), DateFromParts(2038, 1, 19, 3, 14, 6));
    EXPECT_EQ(SetFileDate(root_ + "missing.txt", 0), 0);
}

}  // namespace
