// The checks of the package's splash and header images.
#include "package_images.h"

#include <cstdint>

namespace {

uint32_t U32(const std::string& b, std::size_t at)
{
    // A little-endian read; the caller makes sure that at + 3 lies inside b.
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, std::size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
// Widths and heights of the larger headers are signed; a negative height marks top-down rows.
int32_t S32(const std::string& b, std::size_t at) { return static_cast<int32_t>(U32(b, at)); }

constexpr int64_t kMaxImageSide = 16384;
// 1 << 26 is 67,108,864 pixels, fewer than 16384 * 16384, so the pixel limit can refuse an image
// that both side limits pass.
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;

bool KnownBitDepth(unsigned bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
int64_t RowBytes(int64_t width, unsigned bpp) { return (width * bpp + 31) / 32 * 4; }

// A bitmap header at start inside bytes whose pixel data must lie in
// [dataStart, end): the header's own checks. For icons the height counts the
// mask too (iconHeight set).
bool CheckInfoHeader(const std::string& b, std::size_t start, std::size_t end, std::size_t dataStart, bool icon)
{
    if (end < start + 4 || end > b.size()) return false;
    const uint32_t size = U32(b, start);
    int64_t width, height;
    unsigned bpp, compression = 0;
    uint32_t colorsUsed = 0;
    std::size_t paletteEntry = 4;
    // The 12-byte core header has 16-bit unsigned sizes and 3-byte palette entries; icons do not
    // take it.
    if (size == 12 && !icon) {
        if (end < start + 12) return false;
        width = U16(b, start + 4);
        height = U16(b, start + 6);
        if (U16(b, start + 8) != 1) return false;
        bpp = U16(b, start + 10);
        paletteEntry = 3;
    } else if (size == 40 || (!icon && (size == 52 || size == 56 || size == 108 || size == 124))) {
        if (end < start + size) return false;
        width = S32(b, start + 4);
        const int32_t h = S32(b, start + 8);
        // INT32_MIN has no positive int32 counterpart; icons must be stored bottom-up.
        if (h == INT32_MIN) return false;
        height = h < 0 ? -int64_t(h) : h;
        if (icon && h < 0) return false;
        if (U16(b, start + 12) != 1) return false;
        bpp = U16(b, start + 14);
        compression = U32(b, start + 16);
        colorsUsed = U32(b, start + 32);
    } else {
        return false;
    }
    if (!KnownBitDepth(bpp)) return false;
    // 0 plain pixels, 3 bit fields (16 and 32 bits only); no run-length,
    // JPEG or PNG data inside a bitmap.
    if (compression != 0 && !(compression == 3 && (bpp == 16 || bpp == 32))) return false;
    if (icon) {
        // An icon's height covers the colour image and its mask: 64 gives a 32-pixel image.
        if (height % 2 != 0) return false;
        height /= 2;
        if (width > 256 || height > 256) return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
    // Both sides are at most 16384 here, so the product cannot overflow int64.
    if (width * height > kMaxImagePixels) return false;

    int64_t palette = 0;
    if (bpp <= 8) {
        const int64_t most = int64_t(1) << bpp;
        if (colorsUsed > most) return false;
        // A count of 0 means the full palette: 4 bits with no count gives 16 entries, 64 bytes (48
        // with the core header).
        palette = (colorsUsed ? colorsUsed : most) * static_cast<int64_t>(paletteEntry);
    } else {
        palette = int64_t(colorsUsed) * 4;
        if (colorsUsed > 256) return false;
    }
    // With bit fields, a 40-byte header is followed by three 4-byte masks; the larger headers hold
    // them inside.
    int64_t masks = (compression == 3 && size == 40) ? 12 : 0;
    int64_t headerEnd = static_cast<int64_t>(start) + size + masks + palette;
    if (headerEnd > static_cast<int64_t>(end)) return false;
    int64_t pixels = RowBytes(width, bpp) * height;
    if (icon) pixels += RowBytes(width, 1) * height;  // the AND mask
    // Icon pixels follow the header directly; bitmap pixels start at the file header's offset,
    // which must not lie inside the header or palette.
    const int64_t data = icon ? headerEnd : static_cast<int64_t>(dataStart);
    if (data < headerEnd) return false;
    return data + pixels <= static_cast<int64_t>(end);
}

}  // namespace

bool CheckBitmapFile(const std::string& bytes)
{
    // A 14-byte file header plus at least the 12-byte core header; the pixel offset is read from
    // bytes 10 to 13.
    if (bytes.size() < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint32_t offBits = U32(bytes, 10);
    if (offBits > bytes.size()) return false;
    return CheckInfoHeader(bytes, 14, bytes.size(), offBits, false);
}

bool CheckIconFile(const std::string& bytes)
{
    // Reserved word 0 and type 1 (icon), then the image count at byte 4.
    if (bytes.size() < 6 || U16(bytes, 0) != 0 || U16(bytes, 2) != 1) return false;
    const unsigned count = U16(bytes, 4);
    if (count == 0 || bytes.size() < 6 + 16 * std::size_t(count)) return false;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * std::size_t(i);
        // Read as 64-bit so that offset + size cannot wrap around.
        const uint64_t size = U32(bytes, entry + 8), offset = U32(bytes, entry + 12);
        // Each image must start after the 16-byte directory entries and hold at least a 40-byte
        // header.
        if (offset < 6 + 16 * uint64_t(count) || offset + size > bytes.size() || size < 40) return false;
        static const char kPng[] = "\x89PNG\r\n\x1a\n";
        if (bytes.compare(offset, 8, kPng, 8) == 0) {
            // A PNG image: its IHDR sizes must be sane; the data is left to
            // the system's decoder.
            if (size < 33 || bytes.compare(offset + 12, 4, "IHDR") != 0) return false;
            const auto be = [&](std::size_t at) {
                return uint32_t(static_cast<unsigned char>(bytes[at])) << 24 |
                       uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 16 |
                       uint32_t(static_cast<unsigned char>(bytes[at + 2])) << 8 |
                       uint32_t(static_cast<unsigned char>(bytes[at + 3]));
            };
            const uint32_t w = be(offset + 16), h = be(offset + 20);
            if (w == 0 || h == 0 || w > 256 || h > 256) return false;
            continue;
        }
        // The image's own bytes bound the check; the data start is unused for icons.
        if (!CheckInfoHeader(bytes, offset, offset + size, 0, true)) return false;
    }
    return true;
}
