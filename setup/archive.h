// The archive module: one open ZIP archive at a time (the setup package
// appended to the installer, or setup.zip), its entries walked, read and
// extracted below a target folder. The name rule is portable
// (archive_names.cpp); the minizip side is Windows only (archive_win32.cpp).
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>

// Result codes of ArchiveFirst, ArchiveNext, ArchiveEntryInfo and ArchiveExtract.
// Other negative values are minizip's or zlib's codes passed through.
enum : int {
    kArchiveOk = 0,
    kArchiveNoMoreEntries = -100,  // ArchiveNext after the last entry
    kArchiveError = -1,            // no archive open, target not creatable, no buffer
    kArchiveUnsafeName = -200,     // the entry's name would leave the target folder: skipped
    kArchiveWriteFailed = -201,    // the target file took fewer bytes than were read (disk full)
    kArchiveDamaged = -202,        // the data read differs from the entry's stored size or CRC-32
};

// The longest path a file is written under: Windows' path limit (MAX_PATH)
// less its closing NUL. A name that would make the target path longer cannot
// be kept whole and is refused like an unsafe name; names are never cut.
constexpr std::size_t kArchivePathMax = 259;

// An entry's stored date, broken up; month counts from 0.
struct ArchiveEntryDate {
    uint32_t second = 0, minute = 0, hour = 0, day = 0, month = 0, year = 0;
};

// The current entry's information and its name, tidied (blanks removed at
// both ends, "/" turned into "\").
struct ArchiveEntry {
    uint32_t version = 0, versionNeeded = 0, flag = 0, compressionMethod = 0;
    uint32_t dosDate = 0, crc = 0, compressedSize = 0, uncompressedSize = 0;
    uint32_t sizeFilename = 0, sizeFileExtra = 0, sizeFileComment = 0;
    uint32_t diskNumStart = 0, internalAttributes = 0, externalAttributes = 0;
    ArchiveEntryDate date;
    std::string name;
};

// A file time as Windows keeps it (100 ns steps since 1601, UTC).
struct ArchiveFileTime {
    uint32_t lowDateTime = 0, highDateTime = 0;
};

// ---- name rule (portable) ----

// A stored name as the module reports it: whole (a NUL byte is kept, and the
// name is then unsafe), blanks (0x20) removed at both ends, every "/" made "\".
std::string TidyEntryName(const std::string& stored);

// Turns a stored name into the relative path to extract under. keepPaths 1:
// tidied, everything up to and including the first ":\" dropped; keepPaths 0:
// tidied and reduced to the text after its last separator. Returns kArchiveOk
// when the result stays below the target folder, kArchiveUnsafeName when it
// does not (see IsUnsafeEntryPath); name then holds the prepared text anyway.
int PrepareEntryName(std::string& name, int keepPaths);

// True for a prepared name that must not be written: empty; beginning with
// "\"; holding ":", a byte 0-31 or one of < > " | ? *; or with a component
// (non-empty text between "\") of dots and blanks only, or naming a device
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an extension or trailing dots
// and blanks).
bool IsUnsafeEntryPath(const std::string& prepared);

// A prepared name that ends with "\" names a folder (a directory entry).
bool IsDirectoryEntryName(const std::string& prepared);

// The folder part of a prepared name: up to and including its last "\"; "" when
// it has none.
std::string EntryFolderPart(const std::string& prepared);

// ---- module (Windows) ----

// The module's state: minizip's handle of the open archive, or none; the
// folders made (or found) for the open archive's entries, each made once; the
// number of the last temporary file name tried; the buffer that entries are
// read through (made at the first extraction, kept until ArchiveEnd).
struct ArchiveState {
    void* open = nullptr;
    // The part of a file that ArchiveOpenPart opened as the archive: minizip
    // reads it through the module's own file functions for as long as the
    // archive is open.
    struct Part {
        std::string path;
        uint64_t offset = 0, size = 0;
    } part;
    std::set<std::string> madeFolders;
    unsigned long tempNumber = 0;
    std::unique_ptr<char[]> buffer;
};
ArchiveState& ArchiveModule();

void ArchiveInit();
// Closes the open archive, then opens path; a non-zero handle, 0 on failure
// (no archive is open then).
void* ArchiveOpen(const std::string& path);
// Opens the bytes offset .. offset + size of the file at path as if they were
// the whole file (the setup package inside the installer's program file):
// the archive's end record is looked for at the part's end, and its offsets
// count from the part's first byte. As ArchiveOpen otherwise.
void* ArchiveOpenPart(const std::string& path, uint64_t offset, uint64_t size);
// Positions on the first entry; kArchiveNoMoreEntries for an archive without
// entries, another non-zero code when the archive cannot be read.
int ArchiveFirst();
int ArchiveNext();
int ArchiveEntryInfo(ArchiveEntry& entry);
// Extracts the current entry below targetFolder, with its folder path
// (keepPaths 1) or its file name alone (0). An existing target is replaced
// only once the whole entry was read and its size and CRC-32 match (the data
// goes into a temporary file beside it first); on any failure the target is
// left as it was, and no file written for the entry stays.
int ArchiveExtract(const std::string& targetFolder, int keepPaths);
int ArchiveClose();
int ArchiveEnd();

// Sets the file's last-write time to a date value (local wall clock); 0.
int SetFileDate(const std::string& path, int dateValue);
// A date value (local wall clock) as a UTC file time; 0.
int DateToFileTime(int dateValue, ArchiveFileTime& fileTime);
