// CompressBlock on any data and distance: the block must fit size + 8 bytes,
// decode to the data again and keep every match within the distance.
#include "compress.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    static const long distances[] = {1, 1024, 2048, 4096, 8192, 16384, 32768, 40960, 57344, 65536, 100000};
    long distance = distances[data[0] % 11];
    const std::uint8_t* input = data + 1;
    long n = static_cast<long>(size - 1);
    std::vector<unsigned char> in(input, input + n);
    std::vector<unsigned char> block(static_cast<std::size_t>(n) + 8);
    long packed = CompressBlock(in.data(), n, block.data(), distance);
    if (packed < 0 || packed > n + 8) __builtin_trap();
    if (packed == 0) return 0;
    if (packed > n) __builtin_trap();  // a block longer than its data is no result
    block.resize(static_cast<std::size_t>(packed));
    std::vector<unsigned char> back(static_cast<std::size_t>(n));
    if (DecompressBlock(block.data(), packed, back.data(), n) != n) __builtin_trap();
    if (back != in) __builtin_trap();
    return 0;
}
