// Pack files: entries back to back, each a 4-byte unpacked size, a 4-byte
// stored size (both little-endian) and the stored bytes - the data itself when
// the two sizes are equal, otherwise one compressed block (compress.h).
// One pack is open per program at a time, either for writing or for reading.
#pragma once
#include <string>

// Module start and end. PackEnd closes a pack that is still open exactly as
// PackClose does; every program calls it from its shutdown.
void PackStart();
void PackEnd();

// The most data one entry may hold: 64 MiB. The writer refuses more and the
// reader takes an entry that claims more as damaged, so a header cannot make
// the reader reserve memory that the file does not justify.
constexpr long kPackEntryLimit = 64L * 1024 * 1024;

// Closes an open pack and creates (or truncates) fileName for writing; others
// may read it meanwhile. Non-zero when created, 0 when not.
int PackCreate(const std::string& fileName);

// Appends one entry of size bytes at a compression level (0-8; others mean 8).
// 1 once the entry has been written to the file, 0 when data is missing, size
// is 0 or above kPackEntryLimit, memory runs short, no pack is open for
// writing or the write fails.
int PackAddMemory(const void* data, long size, int level);

// Makes fileName a pack of one entry of size bytes at a compression level,
// written under a temporary name that replaces fileName only once it is
// complete (SysWriteFileReplacing): on failure fileName stays as it was. It
// leaves the open pack alone. 1 when written; 0 as PackAddMemory gives it, or
// when the file cannot be written or put in place.
int PackWriteFile(const std::string& fileName, const void* data, long size, int level);

// Reads the whole file and appends it as PackAddMemory does; 0 when the file
// cannot be opened, is empty or cannot be read completely.
int PackAddFile(const std::string& fileName, int level);

// Closes an open pack and opens fileName for reading; 1 when opened, 0 when not.
int PackOpen(const std::string& fileName);

// The next entry's data, or nullptr at the end of the file, on a damaged entry,
// when no pack is open for reading or memory runs short. An entry is damaged
// when its stored bytes are not all in the file, its unpacked size is 0 or
// above kPackEntryLimit, or, compressed, its block does not state the same
// decoded size, does not decode to exactly that many bytes or fails its
// checksum. The bytes stay valid until the next PackNextEntry or PackClose.
const unsigned char* PackNextEntry();

// Unpacked size of the entry last returned; -1 when there is none.
long PackEntrySize();

// Closes the file and frees the entry buffer.
void PackClose();
