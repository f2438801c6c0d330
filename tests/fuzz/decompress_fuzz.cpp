// DecompressBlock on hostile blocks: any capacity, never a write or read
// outside the buffers (the output buffer is exactly the capacity).
#include "compress.h"

#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The decoded size field chooses the capacity, up to 1 MB.
    std::uint32_t claimed = 0;
    if (size >= 6) claimed = Load32(data + 2);
    long capacity = static_cast<long>(claimed % (1u << 20)) + 1;
    std::unique_ptr<unsigned char[]> out(new unsigned char[static_cast<std::size_t>(capacity)]);
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(block.get(), data, size);  // exact-size copy: overreads are caught
    long n = DecompressBlock(block.get(), static_cast<long>(size), out.get(), capacity);
    if (n < 0 || n > capacity) __builtin_trap();
    return 0;
}
