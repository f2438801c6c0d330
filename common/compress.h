// The compressed block: a 10-byte header (signature 4A 43, decoded size,
// checksum, little-endian) and an LZ77 bit stream in 32-bit little-endian words.
#pragma once
#include <cstdint>

// The little-endian 32-bit fields of block and pack headers.
inline std::uint32_t Load32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void Store32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Checksum of n bytes as stored in a block header (0 when n < 4).
unsigned long BlockChecksum(const void* data, long n);

// Compresses size bytes into out, which has room for size + 8 bytes, with
// matches no further back than maxDistance (raised to 1024 when smaller).
// The block's length, or 0 when data is missing or empty, memory runs short
// or the block would be longer than the data.
long CompressBlock(const void* data, long size, void* out, long maxDistance);

// Decodes the block of blockSize bytes into out, writing at most capacity
// bytes. The number of bytes decoded, or 0 when the signature is wrong, the
// stream is malformed or cut short, would exceed the capacity, or the
// checksum does not match.
long DecompressBlock(const void* block, long blockSize, void* out, long capacity);
