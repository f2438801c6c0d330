// The thin file-and-clock layer under the portable formats. Portable code
// reaches files, sharing modes, file times and the local clock only through
// these routines; sysio_win32.cpp implements them for the programs,
// sysio_native.cpp for the native unit tests and fuzzers.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

struct SysFileData;  // the platform's open file
struct SysFileCloser {
    void operator()(SysFileData* f) const;
};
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

// Makes the file's written bytes reach the disk; true on success.
bool SysFileFlush(SysFileData* f);

// Puts the file from in the place of the file to in one step, replacing it
// (Windows: MoveFileEx with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
// On failure both files stay as they were.
bool SysFileReplace(const std::string& from, const std::string& to);

// Deletes a file; true when it was deleted.
bool SysFileRemove(const std::string& path);

// The temporary name in the same folder under which a new content of path is
// written before it replaces path.
std::string SysTemporaryName(const std::string& path);

// Makes n bytes the whole content of path without ever leaving a cut-off
// file: they go to SysTemporaryName(path), which replaces path only once every
// byte is written and flushed. On any failure path stays as it was and the
// temporary file is deleted. True when path holds the bytes.
bool SysWriteFileReplacing(const std::string& path, const void* data, std::size_t n);

// Module state of the file layer: only the write-failure seam for tests.
// SysIoEnd puts it back to "every write goes through".
void SysIoEnd();

// Seam for tests: once bytes more bytes have been written, every write fails
// as on a full disk: the write that runs over puts down what still fits and
// fails, later ones put down nothing. -1 lifts it.
void SysFailWritesAfter(long long bytes);

// A broken-down local wall-clock time.
struct SysLocalTime {
    int year, month, day, hour, minute, second;
};

// The local clock now.
SysLocalTime SysLocalNow();

// A file's creation (0), last access (1) or last write (2) time as local wall
// clock time; false when the file cannot be found or the time not converted.
bool SysFileLocalTime(const std::string& path, int kind, SysLocalTime* out);
