// The compressed block: a 10-byte header (signature 4A 43, decoded size,
// checksum, little-endian) and an LZ77 bit stream in 32-bit little-endian words.
#pragma once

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
