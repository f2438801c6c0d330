// The archive module over minizip: one open archive, its current entry read
// and written below a target folder, and file times from date values.
#include <windows.h>
#include <imagehlp.h>

#include <minizip/unzip.h>

#include <memory>
#include <new>

#include "archive.h"
#include "date.h"

namespace {

constexpr unsigned kChunk = 102400;

unzFile OpenArchive() { return static_cast<unzFile>(ArchiveModule().open); }

// Creates folder (ending in "\") with every missing parent; failures show
// later, when the file cannot be created.
void MakeFolders(const std::string& folder)
{
    if (!folder.empty()) MakeSureDirectoryPathExists(folder.c_str());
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

class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return h_; }
    void Close()
    {
        if (Valid()) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

// A new or overwritten file; a hidden or system file that cannot be created
// anew is truncated and keeps its attributes.
HANDLE CreateTargetFile(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    }
    return h;
}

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

// The current entry's information and its stored name, cut to
// kArchiveNameMax bytes and terminated.
int ReadCurrentInfo(unzFile zip, unz_file_info& info, std::string& name)
{
    char stored[kArchiveNameMax + 1] = {};
    int r = unzGetCurrentFileInfo(zip, &info, stored, static_cast<uLong>(kArchiveNameMax), nullptr, 0, nullptr, 0);
    stored[kArchiveNameMax] = '\0';
    name = stored;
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

}  // namespace

ArchiveState& ArchiveModule()
{
    static ArchiveState state;
    return state;
}

void ArchiveInit() { ArchiveModule() = ArchiveState(); }

int ArchiveEnd() { return 0; }

void* ArchiveOpen(const std::string& path)
{
    ArchiveClose();
    ArchiveModule().open = unzOpen(path.c_str());
    return ArchiveModule().open;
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
    return zip ? unzGoToFirstFile(zip) : kArchiveError;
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
    if (keepPaths && IsDirectoryEntryName(name)) {
        MakeFolders(target + name);
        return kArchiveOk;
    }
    if (keepPaths) MakeFolders(target + EntryFolderPart(name));

    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunk]);
    if (!buffer) return kArchiveError;
    const std::string path = target + name;
    FileHandle file(CreateTargetFile(path));
    if (!file.Valid()) return kArchiveError;

    int result;
    for (;;) {
        int got = unzReadCurrentFile(zip, buffer.get(), kChunk);
        if (got <= 0) {
            result = got;
            break;
        }
        DWORD written = 0;
        if (!WriteFile(file.Get(), buffer.get(), static_cast<DWORD>(got), &written, nullptr) ||
            written != static_cast<DWORD>(got)) {
            result = kArchiveWriteFailed;
            break;
        }
    }
    // Closing the entry after its last byte checks the CRC.
    int closed = entry.Close();
    if (result == UNZ_OK) result = closed;
    file.Close();

    int date = EntryDateValue(info);
    if (date != -1) SetFileDate(path, date);
    return result;
}

int SetFileDate(const std::string& path, int dateValue)
{
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return 0;
    ArchiveFileTime t;
    DateToFileTime(dateValue, t);
    FILETIME ft;
    ft.dwLowDateTime = t.lowDateTime;
    ft.dwHighDateTime = t.highDateTime;
    SetFileTime(file.Get(), nullptr, nullptr, &ft);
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
