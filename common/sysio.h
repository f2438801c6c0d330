// The thin file-and-clock layer under the portable formats. Portable code
// reaches files, sharing modes, file times and the local clock only through
// these routines; sysio_win32.cpp implements them for the programs,
// sysio_native.cpp for the native unit tests and fuzzers.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

struct SysFileData;  // the platform's open file
struct SysFileCloser { void operator()(SysFileData* f) const; };
using SysFile = std::unique_ptr<SysFileData, SysFileCloser>;

// Every mode lets other processes read the file meanwhile, never write it.
enum class SysOpen {
    Read,          // existing file, read only
    ReadWrite,     // existing file, read and write
    Create,        // create or truncate, read and write
    OpenOrCreate,  // open, or create when missing, read and write
};

// An open file, or an empty SysFile when it cannot be opened as asked.
SysFile SysFileOpen(const std::string& path, SysOpen mode);

// Size in bytes, or -1.
long long SysFileSize(SysFileData* f);

// Reads up to n bytes at the current position; the number read (0 at the end
// or on error).
std::size_t SysFileRead(SysFileData* f, void* buf, std::size_t n);

// Writes n bytes at the current position; true when all were written.
bool SysFileWrite(SysFileData* f, const void* buf, std::size_t n);

// Moves the position to pos bytes from the start.
bool SysFileSeek(SysFileData* f, long long pos);

// Cuts the file at the current position.
bool SysFileTruncateHere(SysFileData* f);

// A broken-down local wall-clock time.
struct SysLocalTime { int year, month, day, hour, minute, second; };

// The local clock now.
SysLocalTime SysLocalNow();

// A file's creation (0), last access (1) or last write (2) time as local wall
// clock time; false when the file cannot be found or the time not converted.
bool SysFileLocalTime(const std::string& path, int kind, SysLocalTime* out);
