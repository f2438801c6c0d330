/*
 * Tests a block compressor and decompressor that share one format: a two-byte signature, the
 * decoded size and a checksum as 32-bit fields written low byte first, then a bit stream packed
 * into 32-bit words and read from the top bit down. BuildBlock writes hand-made code streams, so
 * DecompressBlock can be checked code by code and against malformed input. Inspect reads a block's
 * codes again without the decoder to check rules that every CompressBlock output must keep. The
 * round-trip tests compress varied inputs at many distances and decode them back.
 */
#include "compress.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

namespace {

void Put32(Bytes& b, std::uint32_t v)
{
    // Writes the low byte first, matching the header layout the decoder reads.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::uint32_t Get32(const Bytes& b, std::size_t at) { return Load32(b.data() + at); }

// Builds a block from codes written as text: '0'/'1' are bits, "b:N" / "g:N"
// / "n:W:N" put N as a byte, as a gamma code, as W bits; blanks are ignored.
Bytes BuildBlock(const std::string& codes, std::uint32_t decodedSize, int padBit = 0)
{
    std::vector<int> bits;
    // Pushes the low n bits of v, most significant first, which is the order Inspect reads them
    // back in.
    auto putBits = [&bits](std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
    };
    for (std::size_t i = 0; i < codes.size();) {
        char c = codes[i];
        if (c == '0' || c == '1') {
            bits.push_back(c - '0');
            ++i;
            continue;
        }
        if (c == ' ') {
            ++i;
            continue;
        }
        // Any field other than a single bit runs to the next blank, and its value starts after the
        // "x:" prefix at offset 2.
        std::size_t end = codes.find(' ', i);
        std::string field = codes.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? codes.size() : end;
        if (field[0] == 'b') putBits(std::stoul(field.substr(2)), 8);
        if (field[0] == 'n') {
            // For "n:7:10" the second colon is at 3, so the width is "7" and the value is 10.
            std::size_t colon = field.find(':', 2);
            putBits(std::stoul(field.substr(colon + 1)), std::stoi(field.substr(2, colon - 2)));
        }
        if (field[0] == 'g') {
            std::uint32_t v = std::stoul(field.substr(2));
            // The gamma code drops v's leading 1 bit and follows each remaining bit with a flag
            // that is 1 except after the last bit. Example: g:5 (binary 101) gives 0 1 1 0, and
            // g:2 gives 0 0.
            int top = 31 - __builtin_clz(v);
            for (int k = top - 1; k >= 0; --k) {
                bits.push_back((v >> k) & 1);
                bits.push_back(k > 0);
            }
        }
    }
    while (bits.size() % 32) bits.push_back(padBit);
    Bytes block = {0x4A, 0x43};
    Put32(block, decodedSize);
    Put32(block, 0);  // no checksum
    for (std::size_t w = 0; w < bits.size(); w += 32) {
        std::uint32_t word = 0;
        // The first bit of each group of 32 becomes the word's top bit.
        for (int k = 0; k < 32; ++k) word = word << 1 | static_cast<std::uint32_t>(bits[w + k]);
        Put32(block, word);
    }
    return block;
}

// Gives the decoder exactly capacity bytes and keeps only the first *result of them, so a zero or
// negative result yields an empty string.
std::string Decode(const Bytes& block, long capacity, long* result)
{
    std::string out(static_cast<std::size_t>(capacity), '\0');
    *result = DecompressBlock(block.data(), static_cast<long>(block.size()), &out[0], capacity);
    return out.substr(0, *result > 0 ? static_cast<std::size_t>(*result) : 0);
}

// "001 0000" selects a mode code, the next 0 means no raw run, and the final 1 picks width-8
// literals. kEnd is a short-match code whose 7-bit distance and 2-bit count are both zero.
const char* kMode8 = "001 0000 0 1 ";
const char* kEnd = " 000 0000000 00";

std::string RawBytes(int n)  // n bytes 0, 1, 2, ... (mod 256)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += "b:" + std::to_string(i & 255) + " ";
    return s;
}

std::string RawRun() { return RawBytes(256); }  // one raw run's bytes

std::string Counting(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i & 255);
    return s;
}

}  // namespace

TEST(DecompressBlock, DecodesTheSampleBlock)
{
    const Bytes sample = {0x4A, 0x43, 0x09, 0x00, 0x00, 0x00, 0xE3, 0xEC, 0xEC, 0xE0, 0x40,
                          0xC0, 0x30, 0x20, 0x40, 0x79, 0x00, 0xC1, 0x00, 0x00, 0x00, 0x00};
    long n;
    // Nine bytes fit in a capacity of exactly nine; a larger capacity gives the same result.
    EXPECT_EQ(Decode(sample, 9, &n), "abcabcabc");
    EXPECT_EQ(n, 9);
    EXPECT_EQ(Decode(sample, 100, &n), "abcabcabc");

    struct Damage {
        const char* what;
        std::size_t at;
        unsigned char value;
        long capacity;
        long want;
    };
    // Each case overwrites one byte. "capacity too small" writes byte 0's own value back, so only
    // the capacity differs. "decoded size" sets the size field to 10, which the nine decoded bytes
    // do not match.
    const Damage cases[] = {
        {"checksum field 0 skips the check", 6, 0, 9, 9},
        {"wrong checksum", 6, 0xE4, 9, 0},
        {"wrong signature", 0, 0x4B, 9, 0},
        {"second signature byte", 1, 0x44, 9, 0},
        {"capacity too small", 0, 0x4A, 8, 0},
        {"decoded size beyond the output", 2, 10, 100, 0},
    };
    for (const auto& c : cases) {
        Bytes b = sample;
        b[c.at] = c.value;
        // For the checksum cases, value 0 clears all four checksum bytes, so the check is skipped;
        // a nonzero value leaves the field differing from the sample's.
        if (c.at == 6) b[7] = b[8] = b[9] = c.value ? b[7] : 0;
        Decode(b, c.capacity, &n);
        EXPECT_EQ(n, c.want) << c.what;
    }
    Bytes cut(sample.begin(), sample.end() - 4);  // the end code's word is missing
    Decode(cut, 9, &n);
    EXPECT_EQ(n, 0);
    for (std::size_t len = 0; len < sample.size(); ++len) {
        // Every prefix of the sample, including the empty one, must be refused.
        long r = DecompressBlock(sample.data(), static_cast<long>(len), &std::string(16, 0)[0], 16);
        EXPECT_EQ(r, 0) << "block cut to " << len;
    }
}

TEST(BlockChecksum, SumsRotatedWordsWithTheLastWordOverlapping)
{
    struct Case {
        std::string data;
        unsigned long want;
    };
    const Case cases[] = {
        {"abcd", 0xACA5A6A2ul},
        {"abcdef", 0xDFC1C3C2ul},
        {"abcabcabc", 0xE0ECECE3ul},
        {"a", 0},
        {"ab", 0},
        {"abc", 0},
        {"", 0},
    };
    // Inputs shorter than four bytes give 0, so the check is skipped for them.
    for (const auto& c : cases)
        EXPECT_EQ(BlockChecksum(c.data.data(), static_cast<long>(c.data.size())), c.want) << c.data;
}

TEST(DecompressBlock, FollowsEveryCode)
{
    const std::string run0 = Counting(256);
    struct Case {
        const char* what;
        std::string codes;
        long capacity;
        std::string want;
    };
    // Each case is built with its expected output's size in the header. Example: in "long match at
    // distance 127", g:3 and byte 127 give (3 - 3) * 256 + 127 = 127 with the default 8 index
    // bits, and the gamma length 2 grows by 4, copying six bytes from offset 129. "001 n:4:1"
    // writes a zero byte, while "001 n:4:3" copies the byte two places back.
    const Case cases[] = {
        {"width-8 literal", std::string(kMode8) + "1 b:200" + kEnd, 8, "\xc8"},
        {"width-7 literals add the base", "001 0000 0 0 b:97 1 n:7:0 1 n:7:2" + std::string(kEnd), 8, "ac"},
        {"width-7 literal wraps modulo 256", "001 0000 0 0 b:250 1 n:7:10" + std::string(kEnd), 8, "\x04"},
        {"repeat code before any match copies from distance 1", std::string(kMode8) + "1 b:120 01 g:2 g:3" + kEnd, 8,
         "xxxx"},
        {"zero byte and single-byte copy", std::string(kMode8) + "1 b:65 001 n:4:1 001 n:4:3" + kEnd, 8,
         std::string("A\0A", 3)},
        {"short match sets the last offset", std::string(kMode8) + "1 b:65 1 b:66 000 n:7:2 n:2:1 01 g:2 g:2" + kEnd,
         16, "ABABABA"},
        {"raw run, then another after the bit 1", "001 0000 1 " + RawRun() + "1 " + RawRun() + "0" + kEnd, 600,
         run0 + run0},
        {"long match at distance 127 adds 4", "001 0000 1 " + RawRun() + "0 01 g:3 b:127 g:2" + kEnd, 600,
         run0 + run0.substr(129, 6)},
        {"long match at distance 128 adds nothing", "001 0000 1 " + RawRun() + "0 01 g:3 b:128 g:2" + kEnd, 600,
         run0 + run0.substr(128, 2)},
        {"long match at distance 639 adds 1",
         "001 0000 1 " + RawRun() + "1 " + RawRun() + "1 " + RawRun() + "0 01 g:5 b:127 g:2" + kEnd, 1000,
         run0 + run0 + run0 + (run0 + run0 + run0).substr(768 - 639, 3)},
        {"index bits 9 change the distance split",
         "001 0000 1 " + RawRun() + "1 " + RawRun() + "0 000 n:7:0 n:2:1 n:4:9 01 g:3 n:9:300 g:2" + kEnd, 600,
         run0 + run0 + (run0 + run0).substr(512 - 300, 2)},
        {"the long match resets the last offset", "001 0000 1 " + RawRun() + "0 01 g:3 b:200 g:2 01 g:2 g:2" + kEnd,
         600, run0 + run0.substr(56, 2) + run0.substr(58, 2)},
    };
    for (const auto& c : cases) {
        long n;
        std::string got = Decode(BuildBlock(c.codes, static_cast<std::uint32_t>(c.want.size())), c.capacity, &n);
        EXPECT_EQ(n, static_cast<long>(c.want.size())) << c.what;
        EXPECT_EQ(got, c.want) << c.what;
    }
}

TEST(DecompressBlock, RefusesMalformedStreams)
{
    struct Case {
        const char* what;
        std::string codes;
        long capacity;
        int padBit = 0;
    };
    // The decoder must return 0 for each case. Apart from "nothing decoded", each block breaks one
    // rule: a reference before the output's start, a write past the capacity, an index width
    // outside the accepted range, or a stream that runs out.
    const Case cases[] = {
        {"literal before any literal mode", "1 n:8:65" + std::string(kEnd), 8},
        {"short match before the start", std::string(kMode8) + "1 b:65 000 n:7:2 n:2:0" + kEnd, 8},
        {"repeat before the start", std::string(kMode8) + "01 g:2 g:2" + kEnd, 8},
        {"single-byte copy before the start", std::string(kMode8) + "1 b:65 001 n:4:3" + kEnd, 8},
        {"long match before the start", std::string(kMode8) + "1 b:65 01 g:3 b:200 g:2" + kEnd, 8},
        {"huge gamma distance", std::string(kMode8) + "1 b:65 01 g:1073741000 b:0 g:2" + kEnd, 8},
        {"endless gamma", std::string(kMode8) + "1 b:65 01 " + std::string(200, '1'), 8},
        {"copy beyond the capacity", std::string(kMode8) + "1 b:65 01 g:2 g:20" + kEnd, 8},
        {"literal beyond the capacity", std::string(kMode8) + "1 b:65 1 b:66" + kEnd, 1},
        {"zero byte beyond the capacity", std::string(kMode8) + "001 n:4:1 001 n:4:1" + kEnd, 1},
        {"raw run beyond the capacity", "001 0000 1 " + RawRun() + "0" + kEnd, 255},
        {"index bits 0", std::string(kMode8) + "000 n:7:0 n:2:1 n:4:0" + kEnd, 8},
        {"index bits 32", std::string(kMode8) + "000 n:7:0 n:2:3 n:6:32" + kEnd, 8},
        {"no end code", std::string(kMode8) + "1 b:65", 100, 1},
        {"raw run cut short", "001 0000 1 " + RawBytes(100), 600},
        {"nothing decoded", kEnd, 8},
    };
    for (const auto& c : cases) {
        long n;
        Decode(BuildBlock(c.codes, 0, c.padBit), c.capacity, &n);
        EXPECT_EQ(n, 0) << c.what;
    }
}

namespace {

// What a block's codes do, read independently of the decoder, to check the
// rules every encoder must keep.
struct StreamFacts {
    // Set only when the very first code switches on a literal mode.
    bool firstIsLiteralMode = false;
    // Set if a literal appears while the width is still 0, i.e. before any mode code.
    bool literalBeforeMode = false;
    // Largest distance field seen, taken as coded, before any length or distance adjustment the
    // decoder may make.
    std::uint64_t farthest = 0;
    int rawRuns = 0;
    // Becomes true only when the end code is read before the data runs out.
    bool ok = false;
};

// Mirrors the decoder's dispatch. A leading 1 is a literal of the current width. "01" is a match,
// where gamma 2 means a repeat that reads only a length; otherwise the distance is (gamma - 3)
// shifted by indexBits plus indexBits more bits. "000" with a zero distance either ends the stream
// (zero count) or sets indexBits from count + 3 bits. "001" with sub-code 0 starts 256-byte raw
// runs that continue while a 1 follows, or sets the literal width, where width 7 adds a base byte.
StreamFacts Inspect(const Bytes& block)
{
    StreamFacts f;
    // The reading starts after the 10-byte header; bit = 32 forces the first word to be loaded.
    std::size_t word = 10, bit = 32;
    std::uint32_t cur = 0;
    bool bad = false;
    auto next = [&]() -> unsigned {
        if (bit == 32) {
            // Running past the data sets bad and returns zeros, which ends the main loop without
            // setting ok.
            if (word + 4 > block.size()) {
                bad = true;
                return 0;
            }
            cur = Get32(block, word);
            word += 4;
            bit = 0;
        }
        return (cur >> (31 - bit++)) & 1;
    };
    auto bits = [&](int n) {
        std::uint32_t v = 0;
        while (n--) v = v << 1 | next();
        return v;
    };
    auto gamma = [&]() {
        std::uint32_t v = 1;
        do v = v << 1 | next();
        while (next() && !bad && v < (1u << 30));
        return v;
    };
    unsigned width = 0, indexBits = 8;
    int codes = 0;
    while (!bad) {
        // codes counts every code read, so only a mode code in first place sets
        // firstIsLiteralMode.
        ++codes;
        if (next()) {
            bits(static_cast<int>(width));
            if (width == 0) f.literalBeforeMode = true;
        } else if (next()) {
            std::uint32_t g = gamma();
            if (g == 2) {
                gamma();
                continue;
            }
            std::uint64_t d = (static_cast<std::uint64_t>(g - 3) << indexBits) + bits(static_cast<int>(indexBits));
            gamma();
            if (d > f.farthest) f.farthest = d;
        } else if (!next()) {
            std::uint32_t d = bits(7), n = bits(2);
            if (d == 0 && n == 0) {
                f.ok = true;
                break;
            }
            if (d == 0)
                indexBits = bits(static_cast<int>(n) + 3);
            else if (d > f.farthest)
                f.farthest = d;
        } else {
            std::uint32_t v = bits(4);
            if (v == 0) {
                if (next()) {
                    do {
                        bits(256 * 8);
                        ++f.rawRuns;
                    } while (next() && !bad);
                } else {
                    width = 7 + next();
                    if (width == 7) bits(8);
                    if (codes == 1) f.firstIsLiteralMode = true;
                }
            }
        }
    }
    return f;
}

std::string Text(std::size_t n)
{
    // Two of the words contain bytes above 0x7F.
    static const char* words[] = {"Anna",
                                  "schrieb",
                                  "[12:04",
                                  "Uhr]:",
                                  "Hallo",
                                  "wie",
                                  "geht",
                                  "es",
                                  "dir?",
                                  "Gut,",
                                  "danke!",
                                  "Server",
                                  "l\xe4uft",
                                  ("\xfc"
                                   "ber"),
                                  "Netzwerk",
                                  "und"};
    std::string s;
    std::uint32_t r = 12345;
    while (s.size() < n) {
        // A fixed-seed linear congruential generator, so the same n always gives the same text.
        // About one separator in nine is "\r\n", and the text is cut to exactly n bytes.
        r = r * 1103515245u + 12345u;
        s += words[(r >> 16) % 16];
        s += (r >> 8) % 9 == 0 ? "\r\n" : " ";
    }
    s.resize(n);
    return s;
}

struct Compressed {
    Bytes block;
    long size;
};

Compressed Compress(const std::string& data, long maxDistance)
{
    Compressed c;
    // The output buffer holds the input size plus eight bytes, prefilled with 0xEE.
    c.block.assign(data.size() + 8, 0xEE);
    c.size = CompressBlock(data.data(), static_cast<long>(data.size()), c.block.data(), maxDistance);
    for (std::size_t i = data.size() + 8; i < c.block.size(); ++i) EXPECT_EQ(c.block[i], 0xEE);
    // A size of 0 means no block was made, and the block is then left empty.
    c.block.resize(c.size > 0 ? static_cast<std::size_t>(c.size) : 0);
    return c;
}

}  // namespace

TEST(CompressBlock, RoundTripsAtEveryDistance)
{
    std::string binary;
    for (int i = 0; i < 3000; ++i) binary += std::string("\x4d\x5a\x90\0\x03\0\0\0", 8) + Noise(i % 37, i);
    // Records that differ in a byte or two: a match, a single byte and the
    // same distance again, over and over.
    std::string records;
    // Every 97th record repeats its number and every fifth is "open" rather than "shut", so
    // matches recur at the same distances.
    for (int i = 0; records.size() < 150000; ++i)
        records += "entry " + std::to_string(i % 97) + (i % 5 ? ": open, " : ": shut, ") + Noise(i % 3, i) + "\r\n";
    // 'reach': the distance below which the input does not shrink at all.
    const struct {
        const char* what;
        std::string data;
        long reach;
    } inputs[] = {
        {"text", Text(200000), 0},
        {"binary", binary, 0},
        {"records", records, 0},
        {"zeros", std::string(100000, '\0'), 0},
        {"one byte repeated", std::string(5000, '\xff'), 0},
        {"mixed", Text(30000) + Noise(3000, 7) + std::string(4000, '\0') + Text(20000), 0},
        {"repeat at 20000", Noise(20000, 1) + Noise(20000, 1) + Noise(20000, 1), 20000},
        {"repeat at 70000", Noise(70000, 2) + Noise(70000, 2), 70000},
        {"short", "abcabcabcabcabcabcabcabcabc", 0},
    };
    const long distances[] = {1, 1024, 2048, 4096, 8192, 16384, 32768, 40960, 57344, 65536, 131072};
    for (const auto& in : inputs) {
        for (long distance : distances) {
            Compressed c = Compress(in.data, distance);
            // Below reach, every repeat in the input lies beyond the allowed distance, so nothing
            // shrinks and the compressor must return 0.
            if (distance < in.reach) {
                EXPECT_EQ(c.size, 0) << in.what << " at " << distance;
                continue;
            }
            ASSERT_GT(c.size, 0) << in.what << " at " << distance;
            // 10 header bytes plus whole 4-byte words always leaves 2 modulo 4.
            EXPECT_EQ(c.size % 4, 2);
            EXPECT_LE(c.size, static_cast<long>(in.data.size()));
            EXPECT_EQ(Get32(c.block, 2), in.data.size());
            EXPECT_EQ(Get32(c.block, 6), BlockChecksum(in.data.data(), static_cast<long>(in.data.size())));
            std::string back(in.data.size(), '\0');
            long n = DecompressBlock(c.block.data(), c.size, &back[0], static_cast<long>(back.size()));
            EXPECT_EQ(n, static_cast<long>(in.data.size())) << in.what << " at " << distance;
            EXPECT_TRUE(back == in.data) << in.what << " at " << distance;
            StreamFacts f = Inspect(c.block);
            EXPECT_TRUE(f.ok && f.firstIsLiteralMode && !f.literalBeforeMode) << in.what << " at " << distance;
            // A distance under 1024, such as 1, still allows distances up to 1024.
            EXPECT_LE(f.farthest, static_cast<std::uint64_t>(distance < 1024 ? 1024 : distance))
                << in.what << " at " << distance;
        }
    }
}

TEST(CompressBlock, UsesTheWholeDistanceItIsGiven)
{
    std::string at20000 = Noise(20000, 1) + Noise(20000, 1);
    // The second half of 40000 bytes is found 20000 back, bringing the block to just over half; a
    // limit of 16384 cannot reach it.
    EXPECT_LT(Compress(at20000, 32768).size, 21000);
    EXPECT_EQ(Compress(at20000, 16384).size, 0);  // too far: nothing to gain
    std::string at70000 = Noise(70000, 3) + Noise(70000, 3);
    EXPECT_LT(Compress(at70000, 131072).size, 71000);
    EXPECT_EQ(Compress(at70000, 65536).size, 0);
}

TEST(CompressBlock, GivesUpWhenNothingShrinks)
{
    std::string distinct;
    for (int i = 0; i < 16; ++i) distinct += static_cast<char>(i * 16 + 1);
    EXPECT_EQ(Compress(distinct, 1024).size, 0);
    EXPECT_EQ(Compress(Noise(100000, 9), 65536).size, 0);
    // Empty input and a null data pointer both give 0.
    EXPECT_EQ(Compress("", 1024).size, 0);
    EXPECT_EQ(CompressBlock(nullptr, 100, Bytes(108).data(), 1024), 0);
    // A mostly random input whose raw runs keep it just under its own size.
    std::string almost = Noise(4096, 5) + std::string(600, 'a');
    Compressed c = Compress(almost, 65536);
    ASSERT_GT(c.size, 0);
    // 4096 noise bytes fill at most 16 runs of 256, so more than ten runs shows that most of the
    // noise is stored raw.
    EXPECT_GT(Inspect(c.block).rawRuns, 10);
    std::string back(almost.size(), '\0');
    EXPECT_EQ(DecompressBlock(c.block.data(), c.size, &back[0], static_cast<long>(back.size())),
              static_cast<long>(almost.size()));
    EXPECT_TRUE(back == almost);
}
