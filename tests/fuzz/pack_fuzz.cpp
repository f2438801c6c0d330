// The pack reader on hostile files: every entry it returns is readable in
// full; it stops at the end, at damage or at a short file.
#include "compress.h"
#include "fuzz_file.h"
#include "pack.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Entries that claim more than 16 MB are allowed by the format but would
    // only measure the allocator here.
    for (std::size_t at = 0; at + 8 <= size;) {
        std::uint32_t unpacked = Load32(data + at);
        std::uint32_t stored = Load32(data + at + 4);
        if (unpacked > (16u << 20)) return 0;
        if (stored > size - at - 8) break;
        at += 8 + stored;
    }
    static const std::string path = FuzzFilePath("pack");
    if (!FuzzWriteFile(path, data, size)) return 0;
    if (!PackOpen(path)) return 0;
    unsigned sum = 0;
    while (const unsigned char* entry = PackNextEntry()) {
        long n = PackEntrySize();
        if (n < 1) __builtin_trap();
        for (long i = 0; i < n; ++i) sum += entry[i];
    }
    if (PackEntrySize() != -1) __builtin_trap();
    PackClose();
    return static_cast<int>(sum & 0);
}
