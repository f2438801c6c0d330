// The package images decoded from checked bytes, read whole from small files.
#include "package_images_win32.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "package_images.h"
#include "scoped_win32.h"

namespace {

// An image file larger than this is not read.
constexpr std::size_t kMaxImageFile = 16u << 20;

// Returns the whole file or an empty string: an open, size or read failure, a zero-length file and
// one over kMaxImageFile (16 MiB) all give "", so callers see one form of failure.
std::string ReadSmallFile(const std::string& path)
{
    ScopedFile f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!f) return "";
    LARGE_INTEGER size;
    std::string bytes;
    // The size is tested before the cast, so the DWORD read length below stays within 16 MiB.
    if (GetFileSizeEx(f.Get(), &size) && size.QuadPart > 0 && size.QuadPart <= static_cast<LONGLONG>(kMaxImageFile)) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        // A short read clears the bytes, so a partly read file is never checked or decoded.
        if (!ReadFile(f.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
            bytes.clear();
    }
    return bytes;
}

// A bitmap from checked file bytes (CheckBitmapFile), built from memory.
HBITMAP BitmapFromBytes(const std::string& bytes)
{
    if (!CheckBitmapFile(bytes)) return nullptr;
    const uint32_t offBits = *reinterpret_cast<const uint32_t*>(bytes.data() + 10);
    // Header and pixels are copied into uint32_t vectors so BITMAPINFO and the bits sit 4-byte
    // aligned; (n + 3) / 4 + 1 rounds up to whole words plus one spare, e.g. offBits 54 leaves 40
    // header bytes and 11 words.
    std::vector<uint32_t> info((offBits - 14 + 3) / 4 + 1);
    memcpy(info.data(), bytes.data() + 14, offBits - 14);
    std::vector<uint32_t> bits((bytes.size() - offBits + 3) / 4 + 1);
    memcpy(bits.data(), bytes.data() + offBits, bytes.size() - offBits);
    const auto* bi = reinterpret_cast<const BITMAPINFO*>(info.data());
    const ScopedWindowDc screen(nullptr);
    // CBM_INIT makes CreateDIBitmap copy the pixels into the new bitmap, so both vectors may go
    // when this returns.
    return CreateDIBitmap(screen.Get(), &bi->bmiHeader, CBM_INIT, bits.data(), bi, DIB_RGB_COLORS);
}

// The 32x32 image of a checked icon file (else its first image).
HICON IconFromBytes(const std::string& bytes)
{
    if (!CheckIconFile(bytes)) return nullptr;
    // Bytes 4-5 are the little-endian image count, and 16-byte entries follow the 6-byte header
    // with the width in their first byte; count 3 with widths 16, 32, 48 picks entry 1 at offset
    // 22.
    const unsigned count = static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8;
    unsigned pick = 0;
    for (unsigned i = 0; i < count; ++i)
        if (static_cast<unsigned char>(bytes[6 + 16 * i]) == 32) {
            pick = i;
            break;
        }
    const char* entry = bytes.data() + 6 + 16 * pick;
    uint32_t size, offset;
    memcpy(&size, entry + 8, 4);
    memcpy(&offset, entry + 12, 4);
    // Size and offset come from the chosen entry, which CheckIconFile has kept inside the file;
    // 0x00030000 is the format version CreateIconFromResourceEx takes for icons.
    std::vector<BYTE> image(bytes.begin() + offset, bytes.begin() + offset + size);
    return CreateIconFromResourceEx(image.data(), size, TRUE, 0x00030000, 32, 32, LR_DEFAULTCOLOR);
}

}  // namespace

HBITMAP LoadPackageBitmap(const std::string& path) { return BitmapFromBytes(ReadSmallFile(path)); }

HICON LoadPackageIcon(const std::string& path) { return IconFromBytes(ReadSmallFile(path)); }
