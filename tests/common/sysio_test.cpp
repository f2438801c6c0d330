#include "pack.h"
#include "pref.h"
#include "scratch.h"
#include "sysio.h"

#include <gtest/gtest.h>

TEST(SysFile, ReadsWritesSeeksAndCuts)
{
    ScratchDir dir;
    std::string path = dir.Path("f.bin");
    EXPECT_FALSE(SysFileOpen(path, SysOpen::Read));
    EXPECT_FALSE(SysFileOpen(path, SysOpen::ReadWrite));
    EXPECT_FALSE(SysFileOpen(dir.Path(""), SysOpen::Read));  // a folder
    {
        SysFile f = SysFileOpen(path, SysOpen::Create);
        ASSERT_TRUE(f);
        EXPECT_TRUE(SysFileWrite(f.get(), "hello world", 11));
        EXPECT_EQ(SysFileSize(f.get()), 11);
        EXPECT_TRUE(SysFileSeek(f.get(), 5));
        EXPECT_TRUE(SysFileTruncateHere(f.get()));
    }
    EXPECT_EQ(ReadWholeFile(path), "hello");
    {
        SysFile f = SysFileOpen(path, SysOpen::OpenOrCreate);
        ASSERT_TRUE(f);
        char buf[16] = {};
        EXPECT_EQ(SysFileRead(f.get(), buf, sizeof buf), 5u);
        EXPECT_EQ(std::string(buf), "hello");
    }
    SysLocalTime now = SysLocalNow();
    EXPECT_GE(now.year, 2020);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
}

#ifdef _WIN32
// While a preference file or pack is open, others may read it but not write it.
TEST(SysFile, OpenFilesLetOthersOnlyRead)
{
    ScratchDir dir;
    std::string prefs = dir.Path("p.prefs"), pack = dir.Path("p.pack");
    WriteWholeFile(prefs, "A = 1\r\n");
    ASSERT_NE(PrefOpen(prefs), 0);
    EXPECT_EQ(ReadWholeFile(prefs), "A = 1\r\n");  // the C library shares reading and writing
    EXPECT_FALSE(SysFileOpen(prefs, SysOpen::ReadWrite));
    PrefClose();
    EXPECT_TRUE(SysFileOpen(prefs, SysOpen::ReadWrite));

    ASSERT_NE(PackCreate(pack), 0);
    ASSERT_EQ(PackAddMemory("abc", 3, 0), 1);
    EXPECT_EQ(ReadWholeFile(pack).size(), 11u);
    EXPECT_FALSE(SysFileOpen(pack, SysOpen::ReadWrite));
    PackClose();
    ASSERT_EQ(PackOpen(pack), 1);
    EXPECT_TRUE(SysFileOpen(pack, SysOpen::Read));
    EXPECT_FALSE(SysFileOpen(pack, SysOpen::ReadWrite));
    PackClose();

    // While another program writes the file, it cannot be opened as preferences.
    {
        SysFile writer = SysFileOpen(prefs, SysOpen::ReadWrite);
        ASSERT_TRUE(writer);
        EXPECT_EQ(PrefOpen(prefs), 0);
        PrefClose();
    }
}
#endif

// The full-disk seam cuts the write that runs over it short and fails it;
// later writes put down nothing until it is lifted.
TEST(SysFile, FullDiskCutsAWriteShort)
{
    ScratchDir dir;
    const std::string path = dir.Path("s.bin");
    {
        SysFile f = SysFileOpen(path, SysOpen::Create);
        ASSERT_TRUE(f);
        SysFailWritesAfter(7);
        EXPECT_TRUE(SysFileWrite(f.get(), "abc", 3));
        EXPECT_FALSE(SysFileWrite(f.get(), "defghi", 6));
        EXPECT_FALSE(SysFileWrite(f.get(), "j", 1));
        SysFailWritesAfter(-1);
        EXPECT_TRUE(SysFileWrite(f.get(), "k", 1));
    }
    EXPECT_EQ(ReadWholeFile(path), "abcdefgk");
    SysIoEnd();
}

// A new content replaces a file only when all of it was written; a failed
// write (the layer's full-disk seam) leaves the old file and no temporary one.
TEST(SysFile, ReplacingWriteIsAllOrNothing)
{
    ScratchDir dir;
    const std::string path = dir.Path("r.txt");
    WriteWholeFile(path, "old");
    const std::string next = "new content";
    for (long long budget : {0LL, 5LL, 10LL}) {
        SysFailWritesAfter(budget);
        EXPECT_FALSE(SysWriteFileReplacing(path, next.data(), next.size())) << budget;
        SysFailWritesAfter(-1);
        EXPECT_EQ(ReadWholeFile(path), "old") << budget;
        EXPECT_FALSE(FileExists(SysTemporaryName(path))) << budget;
    }
    EXPECT_TRUE(SysWriteFileReplacing(path, next.data(), next.size()));
    EXPECT_EQ(ReadWholeFile(path), next);
    EXPECT_FALSE(FileExists(SysTemporaryName(path)));
    EXPECT_FALSE(SysWriteFileReplacing(dir.Path("missing/r.txt"), next.data(), next.size()));
    SysIoEnd();
}
