/*
 * Checks the pack file. PackCreate opens a file for writing, PackAddMemory and PackAddFile append
 * entries, PackOpen opens one for reading, and PackNextEntry steps through entries while
 * PackEntrySize gives the size of the current one. Each entry is an 8-byte header of two 32-bit
 * fields, unpacked size then stored size, followed by the stored bytes: either the data itself or
 * a compressed block starting with "JC". Only one pack is open at a time, and its mode decides
 * which calls work; the others give 0, nullptr or -1. PackStart and PackEnd bracket every test.
 */
#include "compress.h"
#include "pack.h"
#include "scratch.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

#include <string>

namespace {

// Copies the current entry that p points at; PackEntrySize must already tell its size, so call
// this only after a successful PackNextEntry.
std::string Entry(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p), PackEntrySize()); }

std::uint32_t Get32(const std::string& b, std::size_t at)
{
    return Load32(reinterpret_cast<const unsigned char*>(b.data()) + at);
}

// Little-endian, low byte first: Le32(16) gives the bytes 10 00 00 00 in hex, matching the header
// fields the tests build and compare.
std::string Le32(std::uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
}

class PackTest : public ::testing::Test {
protected:
    void SetUp() override { PackStart(); }
    void TearDown() override { PackEnd(); }

    // Writes data as the only entry of a fresh pack at the given level and returns the file's
    // bytes; failed steps show as test failures.
    std::string Pack(const std::string& data, int level)
    {
        std::string path = dir.Path("one.pack");
        EXPECT_NE(PackCreate(path), 0);
        EXPECT_EQ(PackAddMemory(data.data(), static_cast<long>(data.size()), level), 1);
        PackClose();
        return ReadWholeFile(path);
    }

    ScratchDir dir;
};

}  // namespace

TEST_F(PackTest, StoresEntriesRawOrCompressed)
{
    std::string raw = Pack(Noise(512, 1), 0);
    // Noise does not compress, so it is stored raw: 8 header bytes plus 512, with both size fields
    // 512, which is 00 02 00 00 little-endian.
    ASSERT_EQ(raw.size(), 520u);
    EXPECT_EQ(raw.substr(0, 8), std::string("\x00\x02\x00\x00\x00\x02\x00\x00", 8));
    EXPECT_EQ(raw.substr(8), Noise(512, 1));

    std::string distinct;
    for (int i = 0; i < 16; ++i) distinct += static_cast<char>('A' + i);
    // 16 distinct bytes would not shrink either, so even level 4 stores them raw with both sizes
    // 16.
    EXPECT_EQ(Pack(distinct, 4), Le32(16) + Le32(16) + distinct);

    // Zeros compress even at level 0, so level 0 does not force raw storage; the stored size then
    // counts the block from its "JC" signature to the file end and stays below 512.
    std::string zeros = Pack(std::string(512, '\0'), 0);
    ASSERT_GT(zeros.size(), 8u + 10u);
    EXPECT_EQ(Get32(zeros, 0), 512u);
    EXPECT_EQ(Get32(zeros, 4), zeros.size() - 8);
    EXPECT_LT(Get32(zeros, 4), 512u);
    EXPECT_EQ(zeros.substr(8, 2), "JC");
}

TEST_F(PackTest, ReadsBackWhatWasWrittenAtEveryLevel)
{
    std::string path = dir.Path("many.pack");
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "Anna schrieb [12:" + std::to_string(i % 60) + " Uhr]: Hallo\r\n";
    const std::string entries[] = {text, Noise(3000, 2), std::string(512, '\0'), "x", text.substr(0, 700)};
    ASSERT_NE(PackCreate(path), 0);
    int level = 0;
    // Levels run 0, 2, 4, 6, 8 over the five entries.
    for (const auto& e : entries) EXPECT_EQ(PackAddMemory(e.data(), static_cast<long>(e.size()), level++ * 2), 1);
    WriteWholeFile(dir.Path("transcript.txt"), text);
    EXPECT_EQ(PackAddFile(dir.Path("transcript.txt"), 4), 1);
    EXPECT_EQ(PackAddMemory(text.data(), static_cast<long>(text.size()), 99), 1);  // other levels mean 8
    PackClose();
    // The pack holds the transcript three times and is still smaller than one copy.
    EXPECT_LT(ReadWholeFile(path).size(), text.size());

    ASSERT_EQ(PackOpen(path), 1);
    // No entry is current until PackNextEntry is called, and none is after the last.
    EXPECT_EQ(PackEntrySize(), -1);
    for (const auto& e : entries) {
        const unsigned char* p = PackNextEntry();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Entry(p), e);
    }
    // The file entry and the level-99 entry both read back as the transcript.
    for (int i = 0; i < 2; ++i) {
        const unsigned char* p = PackNextEntry();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Entry(p), text);
    }
    EXPECT_EQ(PackNextEntry(), nullptr);
    EXPECT_EQ(PackEntrySize(), -1);
}

TEST_F(PackTest, RefusesEmptyDataAndWrongModes)
{
    std::string path = dir.Path("empty.pack");
    char byte = 'x';
    // Adding needs a pack open for writing; empty or null data and empty or missing files are
    // refused, and a pack with nothing added stays an empty file.
    EXPECT_EQ(PackAddMemory(&byte, 1, 0), 0);  // no pack open
    ASSERT_NE(PackCreate(path), 0);
    EXPECT_EQ(PackAddMemory(&byte, 0, 0), 0);
    EXPECT_EQ(PackAddMemory(nullptr, 5, 0), 0);
    WriteWholeFile(dir.Path("empty.txt"), "");
    EXPECT_EQ(PackAddFile(dir.Path("empty.txt"), 4), 0);
    EXPECT_EQ(PackAddFile(dir.Path("missing.txt"), 4), 0);
    EXPECT_EQ(PackNextEntry(), nullptr);  // open for writing
    EXPECT_EQ(PackEntrySize(), -1);
    PackClose();
    EXPECT_EQ(ReadWholeFile(path), "");

    ASSERT_EQ(PackOpen(path), 1);
    EXPECT_EQ(PackAddMemory(&byte, 1, 0), 0);  // open for reading
    EXPECT_EQ(PackNextEntry(), nullptr);
    EXPECT_EQ(PackEntrySize(), -1);
    PackClose();
    EXPECT_EQ(PackOpen(dir.Path("missing.pack")), 0);
    EXPECT_EQ(PackNextEntry(), nullptr);
    EXPECT_EQ(PackCreate(dir.Path("no-such-folder/x.pack")), 0);
    // An empty name gives the scratch folder itself.
    EXPECT_EQ(PackOpen(dir.Path("")), 0);  // a folder is no pack
}

#ifndef _WIN32
// A full disk, played by a file size limit: the entry is not stored, and the
// caller hears of it (a history writer then keeps its plain transcript
// instead of deleting it).
TEST_F(PackTest, FailedWriteIsReported)
{
    std::string path = dir.Path("full.pack");
    ASSERT_NE(PackCreate(path), 0);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 1000;
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process; limit and handler are put back before PackClose, so closing runs without the limit.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string noise(3000, '\0');  // does not compress below the limit
    unsigned seed = 12345;
    // A linear congruential generator supplies its top byte for each character.
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    const int added = PackAddMemory(noise.data(), static_cast<long>(noise.size()), 8);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    PackClose();
    EXPECT_EQ(added, 0);
}
#endif

TEST_F(PackTest, DamagedFilesGiveNoEntry)
{
    std::string good = Pack(std::string(512, '\0'), 0);
    std::string block = good.substr(8);
    std::string badChecksum = good;
    // Flips one bit inside the block, behind its signature and size field, which the reader must
    // detect.
    badChecksum[8 + 6] ^= 1;
    // Bytes 2 to 5 of a block hold the size it decodes to, as the case where block and entry agree
    // replaces them. Every case except the intact one must yield no entry.
    const struct {
        const char* what;
        std::string file;
        bool entry;
    } cases[] = {
        {"intact", good, true},
        {"checksum mismatch", badChecksum, false},
        {"header cut short", good.substr(0, 7), false},
        {"stored bytes cut short", good.substr(0, good.size() - 1), false},
        {"stored size beyond the file", good.substr(0, 4) + Le32(0x7FFFFFFF) + block, false},
        {"unpacked size 0", Le32(0) + Le32(0), false},
        {"unpacked size smaller than the block decodes", Le32(100) + good.substr(4), false},
        {"raw entry cut short", Le32(10) + Le32(10) + "abc", false},
        {"block with a wrong signature", good.substr(0, 8) + "KC" + block.substr(2), false},
        {"random bytes", Noise(64, 5), false},
        // A 30-byte file must not make the reader reserve what its header claims.
        {"unpacked size far above what the block decodes", Le32(0x7FFFFFF0) + good.substr(4), false},
        {"unpacked size just above what the block states", Le32(513) + good.substr(4), false},
        {"block and entry agree on a size above the limit",
         Le32(kPackEntryLimit + 1) + good.substr(4, 6) + Le32(kPackEntryLimit + 1) + block.substr(6), false},
        {"block shorter than its size field", Le32(512) + Le32(5) + block.substr(0, 5), false},
    };
    for (const auto& c : cases) {
        std::string path = dir.Path("damaged.pack");
        WriteWholeFile(path, c.file);
        ASSERT_EQ(PackOpen(path), 1);
        const unsigned char* p = PackNextEntry();
        EXPECT_EQ(p != nullptr, c.entry) << c.what;
        // An intact entry reports its 512 bytes; a rejected one leaves the size at -1.
        EXPECT_EQ(PackEntrySize(), c.entry ? 512 : -1) << c.what;
        PackClose();
    }
}

TEST_F(PackTest, EntriesAboveTheLimitAreNotWritten)
{
    std::string path = dir.Path("limit.pack");
    // One byte over kPackEntryLimit is refused before anything reaches the file.
    std::string big(static_cast<std::size_t>(kPackEntryLimit) + 1, 'x');
    ASSERT_NE(PackCreate(path), 0);
    EXPECT_EQ(PackAddMemory(big.data(), kPackEntryLimit + 1, 8), 0);
    PackClose();
    EXPECT_EQ(ReadWholeFile(path), "");
}

TEST_F(PackTest, EndClosesAnOpenPack)
{
    std::string path = dir.Path("left-open.pack");
    ASSERT_NE(PackCreate(path), 0);
    ASSERT_EQ(PackAddMemory("abc", 3, 0), 1);
    // PackEnd closes a pack left open for writing and keeps its entry; it also closes a pack open
    // for reading, so no entry comes after it.
    PackEnd();
    EXPECT_EQ(ReadWholeFile(path), Le32(3) + Le32(3) + "abc");
    ASSERT_EQ(PackOpen(path), 1);
    PackEnd();
    EXPECT_EQ(PackNextEntry(), nullptr);
}
