// The archive module over minizip: one open archive, its current entry read
// and written below a target folder, and file times from date values.
#include <windows.h>
#include <imagehlp.h>

#include <minizip/unzip.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "archive.h"
#include "date.h"
#include "scoped_win32.h"

namespace {

constexpr unsigned kChunk = 102400;

unzFile OpenArchive() { return static_cast<unzFile>(ArchiveModule().open); }

// The buffer that entries are read through, made once for the module's
// run (a fresh one per entry cost about 30 microseconds each under Wine);
// null when it cannot be had.
char* ReadBuffer()
{
    std::unique_ptr<char[]>& buffer = ArchiveModule().buffer;
    if (!buffer) buffer.reset(new (std::nothrow) char[kChunk]);
    return buffer.get();
}

// Creates folder (ending in "\") with every missing parent, once for the open
// archive: the entries of one folder make it only for the first of them.
// Failures show later, when the file cannot be created, and are tried again
// with the next entry (after a logon, say).
void MakeFolders(const std::string& folder)
{
    if (folder.empty()) return;
    std::set<std::string>& made = ArchiveModule().madeFolders;
    if (made.count(folder)) return;
    if (MakeSureDirectoryPathExists(folder.c_str())) made.insert(folder);
}

// The current entry opened for reading; closed on every path. Close() reports
// minizip's CRC check once the whole entry has been read.
class OpenEntry {
public:
    explicit OpenEntry(unzFile zip) : zip_(zip) {}
    ~OpenEntry() { Close(); }
    OpenEntry(const OpenEntry&) = delete;
    OpenEntry& operator=(const OpenEntry&) = delete;
    int Close()
    {
        if (!zip_) return UNZ_OK;
        int r = unzCloseCurrentFile(zip_);
        zip_ = nullptr;
        return r;
    }

private:
    unzFile zip_;
};

// The attributes an entry's file takes over from the file it replaces: a
// hidden or system file stays so.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The file an entry is written to until the whole entry was read and checked.
// A target that exists is left untouched until then: the data goes into a
// new file in the target's folder, which then replaces the target (a
// rename). A target that does not exist is written under its own name at
// once, which saves the rename; it exists only once it was made here. Unless
// Commit put the file in place, it is removed when this object ends.
class PendingFile {
public:
    // Makes the target itself when there is no such file yet (one call for
    // the usual case of a new file); only a target that exists is looked at:
    // a folder or a read-only file is no target (no file is made then).
    explicit PendingFile(const std::string& target)
    {
        path_ = target;
        if (Create(FILE_ATTRIBUTE_NORMAL) || !Exists(GetLastError())) return;
        const DWORD existing = GetFileAttributesA(target.c_str());
        if (existing != INVALID_FILE_ATTRIBUTES && (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
            return;
        const DWORD kept = existing == INVALID_FILE_ATTRIBUTES ? 0 : existing & kKeptAttributes;
        const std::string folder = target.substr(0, target.find_last_of('\\') + 1);
        // A name of this process's own; an existing file of that name is
        // never touched (CREATE_NEW), the next number is tried instead.
        for (int tries = 0; tries < 100; ++tries) {
            char name[32];
            wsprintfA(name, "~px%04lX%04lX.tmp", GetCurrentProcessId() & 0xFFFF, NextNumber());
            path_ = folder + name;
            replaces_ = true;
            if (path_.size() > kArchivePathMax) return;
            if (Create(kept ? kept : FILE_ATTRIBUTE_NORMAL) || !Exists(GetLastError())) return;
        }
    }
    ~PendingFile()
    {
        file_.Reset();
        if (pending_) DeleteFileA(path_.c_str());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool Valid() const { return file_.Valid(); }
    HANDLE Get() const { return file_.Get(); }
    // Closes the file and puts it in the target's place, replacing what is
    // there; false when that cannot be done.
    bool Commit(const std::string& target)
    {
        file_.Reset();
        if (replaces_ && !MoveFileExA(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
        pending_ = false;
        return true;
    }

private:
    static unsigned long NextNumber() { return ++ArchiveModule().tempNumber & 0xFFFF; }
    static bool Exists(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }
    bool Create(DWORD attributes)
    {
        file_.Reset(CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr));
        pending_ = file_.Valid();
        return pending_;
    }
    ScopedFile file_;
    std::string path_;
    bool replaces_ = false;  // a temporary file that is renamed over the target
    bool pending_ = false;   // made here and not yet put in place
};

void FillEntry(ArchiveEntry& entry, const unz_file_info& info, const std::string& name)
{
    entry.version = static_cast<uint32_t>(info.version);
    entry.versionNeeded = static_cast<uint32_t>(info.version_needed);
    entry.flag = static_cast<uint32_t>(info.flag);
    entry.compressionMethod = static_cast<uint32_t>(info.compression_method);
    entry.dosDate = static_cast<uint32_t>(info.dosDate);
    entry.crc = static_cast<uint32_t>(info.crc);
    entry.compressedSize = static_cast<uint32_t>(info.compressed_size);
    entry.uncompressedSize = static_cast<uint32_t>(info.uncompressed_size);
    entry.sizeFilename = static_cast<uint32_t>(info.size_filename);
    entry.sizeFileExtra = static_cast<uint32_t>(info.size_file_extra);
    entry.sizeFileComment = static_cast<uint32_t>(info.size_file_comment);
    entry.diskNumStart = static_cast<uint32_t>(info.disk_num_start);
    entry.internalAttributes = static_cast<uint32_t>(info.internal_fa);
    entry.externalAttributes = static_cast<uint32_t>(info.external_fa);
    entry.date.second = info.tmu_date.tm_sec;
    entry.date.minute = info.tmu_date.tm_min;
    entry.date.hour = info.tmu_date.tm_hour;
    entry.date.day = info.tmu_date.tm_mday;
    entry.date.month = info.tmu_date.tm_mon;
    entry.date.year = info.tmu_date.tm_year;
    entry.name = name;
}

// The current entry's information and its whole stored name (NUL bytes
// included: such a name is refused later).
int ReadCurrentInfo(unzFile zip, unz_file_info& info, std::string& name)
{
    char stored[kArchivePathMax + 1];
    int r = unzGetCurrentFileInfo(zip, &info, stored, static_cast<uLong>(sizeof stored), nullptr, 0, nullptr, 0);
    if (r != UNZ_OK) return r;
    if (info.size_filename <= sizeof stored) {
        name.assign(stored, info.size_filename);
        return r;
    }
    // Longer than any path: read whole all the same, for the caller to refuse.
    std::vector<char> whole(info.size_filename);
    r = unzGetCurrentFileInfo(zip, &info, whole.data(), static_cast<uLong>(whole.size()), nullptr, 0, nullptr, 0);
    if (r == UNZ_OK) name.assign(whole.data(), whole.size());
    return r;
}

// The entry's stored minute as a date value; the stored seconds are dropped.
// -1 when the stored date is no valid date value.
int EntryDateValue(const unz_file_info& info)
{
    const tm_unz& d = info.tmu_date;
    return DateFromParts(static_cast<int>(d.tm_year), static_cast<int>(d.tm_mon) + 1, static_cast<int>(d.tm_mday),
                         static_cast<int>(d.tm_hour), static_cast<int>(d.tm_min), 0);
}

// Sets the last-write time of an open file to a date value.
void SetHandleDate(HANDLE file, int dateValue)
{
    ArchiveFileTime t;
    DateToFileTime(dateValue, t);
    FILETIME ft;
    ft.dwLowDateTime = t.lowDateTime;
    ft.dwHighDateTime = t.highDateTime;
    SetFileTime(file, nullptr, nullptr, &ft);
}

// A part of a file (ArchiveState::Part) that minizip reads as a whole file:
// every offset counts from the part's first byte, and the file ends with the
// part.
struct PartStream {
    ScopedFile file;
    uint64_t offset = 0, size = 0, position = 0;
    bool failed = false;
};
PartStream* Stream(voidpf stream) { return static_cast<PartStream*>(stream); }

voidpf ZCALLBACK OpenPart(voidpf opaque, const void*, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    const auto* part = static_cast<const ArchiveState::Part*>(opaque);
    std::unique_ptr<PartStream> stream(new (std::nothrow) PartStream);
    if (!stream) return nullptr;
    stream->file.Reset(CreateFileA(part->path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!stream->file.Valid()) return nullptr;
    stream->offset = part->offset;
    stream->size = part->size;
    return stream.release();
}

uLong ZCALLBACK ReadPart(voidpf, voidpf stream, void* buffer, uLong size)
{
    PartStream* s = Stream(stream);
    if (s->position >= s->size) return 0;
    const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(size, s->size - s->position));
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(s->offset + s->position);
    DWORD got = 0;
    if (!SetFilePointerEx(s->file.Get(), at, nullptr, FILE_BEGIN) ||
        !ReadFile(s->file.Get(), buffer, wanted, &got, nullptr)) {
        s->failed = true;
        return 0;
    }
    s->position += got;
    return got;
}

uLong ZCALLBACK WritePart(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellPart(voidpf, voidpf stream) { return Stream(stream)->position; }

long ZCALLBACK SeekPart(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    PartStream* s = Stream(stream);
    uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            base = 0;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = s->position;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = s->size;
            break;
        default:
            return -1;
    }
    if (offset > s->size - base) return -1;  // never past the part's end
    s->position = base + offset;
    return 0;
}

int ZCALLBACK ClosePart(voidpf, voidpf stream)
{
    delete Stream(stream);
    return 0;
}

int ZCALLBACK PartError(voidpf, voidpf stream) { return Stream(stream)->failed ? -1 : 0; }

}  // namespace

ArchiveState& ArchiveModule()
{
    static ArchiveState state;
    return state;
}

void ArchiveInit() { ArchiveModule() = ArchiveState(); }

int ArchiveEnd()
{
    ArchiveModule().buffer.reset();
    return 0;
}

void* ArchiveOpen(const std::string& path)
{
    ArchiveClose();
    ArchiveModule().madeFolders.clear();
    ArchiveModule().open = unzOpen(path.c_str());
    return ArchiveModule().open;
}

void* ArchiveOpenPart(const std::string& path, uint64_t offset, uint64_t size)
{
    ArchiveClose();
    ArchiveState& module = ArchiveModule();
    module.madeFolders.clear();
    module.part = ArchiveState::Part{path, offset, size};
    zlib_filefunc64_def functions = {OpenPart, ReadPart,  WritePart, TellPart,
                                     SeekPart, ClosePart, PartError, &module.part};
    module.open = unzOpen2_64(path.c_str(), &functions);
    return module.open;
}

int ArchiveClose()
{
    if (unzFile zip = OpenArchive()) unzClose(zip);
    ArchiveModule().open = nullptr;
    return 0;
}

int ArchiveFirst()
{
    unzFile zip = OpenArchive();
    if (!zip) return kArchiveError;
    // minizip reads an archive without entries as damaged; it is merely empty.
    unz_global_info global;
    if (unzGetGlobalInfo(zip, &global) == UNZ_OK && global.number_entry == 0) return kArchiveNoMoreEntries;
    return unzGoToFirstFile(zip);
}

int ArchiveNext()
{
    unzFile zip = OpenArchive();
    return zip ? unzGoToNextFile(zip) : kArchiveError;
}

int ArchiveEntryInfo(ArchiveEntry& entry)
{
    unzFile zip = OpenArchive();
    if (!zip) return kArchiveError;
    unz_file_info info;
    std::string name;
    int r = ReadCurrentInfo(zip, info, name);
    if (r != UNZ_OK) {
        entry = ArchiveEntry();
        return r;
    }
    FillEntry(entry, info, TidyEntryName(name));
    return kArchiveOk;
}

int ArchiveExtract(const std::string& targetFolder, int keepPaths)
{
    unzFile zip = OpenArchive();
    if (!zip) return kArchiveError;
    std::string target = targetFolder;
    if (target.empty() || target.back() != '\\') target += '\\';
    MakeFolders(target);

    unz_file_info info;
    std::string name;
    int r = ReadCurrentInfo(zip, info, name);
    if (r != UNZ_OK) return r;
    r = unzOpenCurrentFile(zip);
    if (r != UNZ_OK) return r;
    OpenEntry entry(zip);

    if (PrepareEntryName(name, keepPaths) != kArchiveOk) return kArchiveUnsafeName;
    const std::string path = target + name;
    // A name is written whole or not at all.
    if (path.size() > kArchivePathMax) return kArchiveUnsafeName;
    if (keepPaths && IsDirectoryEntryName(name)) {
        MakeFolders(path);
        return kArchiveOk;
    }
    if (keepPaths) MakeFolders(target + EntryFolderPart(name));

    char* buffer = ReadBuffer();
    if (!buffer) return kArchiveError;
    // A folder, a read-only file or a name that cannot be made is no target.
    PendingFile file(path);
    if (!file.Valid()) return kArchiveError;

    int result;
    uint64_t size = 0;
    for (;;) {
        int got = unzReadCurrentFile(zip, buffer, kChunk);
        if (got <= 0) {
            result = got;
            break;
        }
        DWORD written = 0;
        if (!WriteFile(file.Get(), buffer, static_cast<DWORD>(got), &written, nullptr) ||
            written != static_cast<DWORD>(got)) {
            result = kArchiveWriteFailed;
            break;
        }
        size += static_cast<uint64_t>(got);
    }
    // minizip hands out at most the stored size and keeps the CRC-32 of what
    // it handed out; closing the entry compares that with the stored CRC-32
    // once the whole stored size was read (UNZ_CRCERROR), but not for data
    // that ended early. So the size is compared here: together the data is
    // checked whole, and its CRC-32 is worked out once, not twice.
    int closed = entry.Close();
    if (result == UNZ_OK) result = closed;
    if (result == UNZ_OK && size != info.uncompressed_size) result = kArchiveDamaged;
    if (result != UNZ_OK) return result;

    int date = EntryDateValue(info);
    if (date != -1) SetHandleDate(file.Get(), date);
    return file.Commit(path) ? kArchiveOk : kArchiveError;
}

int SetFileDate(const std::string& path, int dateValue)
{
    ScopedFile file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) SetHandleDate(file.Get(), dateValue);
    return 0;
}

int DateToFileTime(int dateValue, ArchiveFileTime& fileTime)
{
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(DateYear(dateValue));
    st.wMonth = static_cast<WORD>(DateMonth(dateValue));
    st.wDayOfWeek = static_cast<WORD>(DateDayOfWeek(dateValue));
    st.wDay = static_cast<WORD>(DateDay(dateValue));
    st.wHour = static_cast<WORD>(DateHour(dateValue));
    st.wMinute = static_cast<WORD>(DateMinute(dateValue));
    st.wSecond = static_cast<WORD>(DateSecond(dateValue));
    FILETIME local = {}, utc = {};
    SystemTimeToFileTime(&st, &local);
    LocalFileTimeToFileTime(&local, &utc);
    fileTime.lowDateTime = utc.dwLowDateTime;
    fileTime.highDateTime = utc.dwHighDateTime;
    return 0;
}
