// The checks of the package images: bitmaps and icons built for each fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "package_images.h"

namespace {

// Both helpers write little-endian, lowest byte first, as bitmap and icon headers store numbers.
void Put32(std::string& b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
void Put16(std::string& b, std::size_t at, uint16_t v)
{
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}

// A bottom-up bitmap file with an info header of 40 bytes.
std::string Bitmap(int32_t w, int32_t h, uint16_t bpp, uint32_t compression = 0, uint32_t colors = 0)
{
    // Each palette entry is 4 bytes: colors entries, or 2^bpp when colors is 0, and none above 8
    // bits. For example, 8 bits with 16 colours gives 64 bytes.
    const uint32_t palette = bpp <= 8 ? (colors ? colors : (1u << bpp)) * 4 : 0;
    // Rows are padded to 4 bytes. For example, width 130 at 24 bits is 3120 bits, (3120+31)/32 =
    // 98 words, so 392 bytes per row.
    const uint32_t row = (static_cast<uint32_t>(w) * bpp + 31) / 32 * 4;
    // Pixels follow the 14-byte file header, the 40-byte info header and the palette.
    const uint32_t off = 14 + 40 + palette;
    // A negative height means top-down, so the size uses its absolute value. All pixels are zero.
    std::string b(off + row * static_cast<uint32_t>(h > 0 ? h : -h), '\0');
    b[0] = 'B';
    b[1] = 'M';
    // The fields sit at fixed offsets: 2 file size, 10 pixel offset, 14 header size, 18 width, 22
    // height, 26 planes, 28 bits, 30 compression, 46 colours used.
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, off);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(w));
    Put32(b, 22, static_cast<uint32_t>(h));
    Put16(b, 26, 1);
    Put16(b, 28, bpp);
    Put32(b, 30, compression);
    Put32(b, 46, colors);
    return b;
}

TEST(PackageImages, BitmapChecks)
{
    EXPECT_TRUE(CheckBitmapFile(Bitmap(130, 300, 24)));
    EXPECT_TRUE(CheckBitmapFile(Bitmap(7, 5, 8, 0, 16)));
    EXPECT_TRUE(CheckBitmapFile(Bitmap(3, -4, 32)));  // top-down

    // Each bad case is a valid bitmap with one field changed, so only that fault can fail the
    // check.
    std::string cut = Bitmap(130, 300, 24);
    cut.resize(cut.size() - 1);
    std::string hugeArea = Bitmap(4, 4, 24);
    Put32(hugeArea, 18, 0x10000);
    Put32(hugeArea, 22, 0x10000);
    std::string overflow = Bitmap(4, 4, 32);
    // A width of 0x7FFFFFFF times 32 bits does not fit in 32 bits.
    Put32(overflow, 18, 0x7FFFFFFF);
    std::string minHeight = Bitmap(4, 4, 24);
    // 0x80000000 read as signed is INT_MIN, whose negation does not fit.
    Put32(minHeight, 22, 0x80000000u);
    std::string badHeader = Bitmap(4, 4, 24);
    Put32(badHeader, 14, 64);
    std::string offPastEnd = Bitmap(4, 4, 24);
    Put32(offPastEnd, 10, 0xFFFFFFF0u);
    std::string offInHeader = Bitmap(4, 4, 24);
    // An offset of 20 points inside the 54 bytes of headers.
    Put32(offInHeader, 10, 20);
    const std::map<std::string, std::string> bad = {
        {"truncated pixels", cut},
        {"run-length", Bitmap(4, 4, 8, 1)},
        {"png inside", Bitmap(4, 4, 24, 5)},
        {"bit fields at 24 bits", Bitmap(4, 4, 24, 3)},
        {"palette too large", Bitmap(4, 4, 4, 0, 17)},
        {"odd depth", Bitmap(4, 4, 7)},
        {"zero width", Bitmap(0, 4, 24)},
        {"area too large", hugeArea},
        {"width overflow", overflow},
        {"height INT_MIN", minHeight},
        {"header size", badHeader},
        {"data offset past end", offPastEnd},
        {"data offset in header", offInHeader},
        {"not a bitmap", "GIF89a" + std::string(60, '\0')},
        {"empty", ""},
    };
    for (const auto& [what, bytes] : bad) EXPECT_FALSE(CheckBitmapFile(bytes)) << what;
}

// An icon file with one 32x32 image of the given depth.
std::string Icon(uint16_t bpp, int width = 32)
{
    // An icon's DIB has no file header and a doubled height, covering the colour image and its
    // mask.
    std::string dib = Bitmap(width, width * 2, bpp).substr(14);
    // The mask uses 1 bit per pixel with rows padded to 4 bytes. At width 32 that is 4 bytes × 32
    // rows = 128.
    const uint32_t mask = (static_cast<uint32_t>(width) + 31) / 32 * 4 * static_cast<uint32_t>(width);
    const uint32_t xorBytes = (static_cast<uint32_t>(width) * bpp + 31) / 32 * 4 * static_cast<uint32_t>(width);
    // The resize cuts the double-height pixel area down to header, palette, colour rows and mask.
    dib.resize(40 + (bpp <= 8 ? (1u << bpp) * 4 : 0) + xorBytes + mask, '\0');
    // The file has a 6-byte header (type at 2, count at 4) plus one 16-byte entry. Width and
    // height are single bytes, so 300 wraps to 44 while the DIB says 300.
    std::string f(6 + 16, '\0');
    Put16(f, 2, 1);
    Put16(f, 4, 1);
    f[6] = static_cast<char>(width);
    f[7] = static_cast<char>(width);
    Put32(f, 6 + 8, static_cast<uint32_t>(dib.size()));
    // The image data starts at 22, right after the header and the one entry.
    Put32(f, 6 + 12, 22);
    return f + dib;
}

TEST(PackageImages, IconChecks)
{
    EXPECT_TRUE(CheckIconFile(Icon(32)));
    EXPECT_TRUE(CheckIconFile(Icon(4)));
    std::string cut = Icon(32);
    cut.resize(cut.size() - 1);
    std::string noImages = Icon(32);
    Put16(noImages, 4, 0);
    std::string manyImages = Icon(32);
    Put16(manyImages, 4, 500);
    std::string offset = Icon(32);
    Put32(offset, 6 + 12, 0xFFFFFFF0u);
    std::string cursor = Icon(32);
    // Type 2 marks a cursor file rather than an icon.
    Put16(cursor, 2, 2);
    const std::map<std::string, std::string> bad = {
        {"truncated", cut},          {"no images", noImages},        {"entries past the end", manyImages},
        {"offset overflow", offset}, {"cursor file", cursor},        {"too wide", Icon(32, 300)},
        {"odd depth", Icon(3)},      {"a bitmap", Bitmap(4, 4, 24)},
    };
    for (const auto& [what, bytes] : bad) EXPECT_FALSE(CheckIconFile(bytes)) << what;
}

}  // namespace
