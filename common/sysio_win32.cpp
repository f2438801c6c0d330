// The file-and-clock layer of the programs, on the Win32 API.
#include "sysio.h"
#include "sysio_layer.h"

#include <windows.h>

#include <utility>

#include "scoped_win32.h"

struct SysFileData {
    ScopedFile h;
};

// Deleting the holder ends its ScopedFile member along with it; nothing else is released here.
void SysFileCloser::operator()(SysFileData* f) const { delete f; }

SysFile SysFileOpen(const std::string& path, SysOpen mode)
{
    // The default is read and write access to an existing file; each mode below changes only what
    // differs from that.
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
        case SysOpen::Read:
            access = GENERIC_READ;
            break;
        case SysOpen::ReadWrite:
            break;
        case SysOpen::Create:
            disposition = CREATE_ALWAYS;
            break;
        case SysOpen::OpenOrCreate:
            disposition = OPEN_ALWAYS;
            break;
    }
    // FILE_SHARE_READ lets other openers read while this handle is open, but not write to the file
    // or delete it.
    ScopedFile h(
        CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return SysFile();
    return SysFile(new SysFileData{std::move(h)});
}

long long SysFileSize(SysFileData* f)
{
    LARGE_INTEGER size;
    if (!f || !GetFileSizeEx(f->h.Get(), &size)) return -1;
    return size.QuadPart;
}

std::size_t SysFileRead(SysFileData* f, void* buf, std::size_t n)
{
    if (!f) return 0;
    std::size_t done = 0;
    while (done < n) {
        // ReadFile counts in DWORD, so requests go in chunks of at most 0x40000000 bytes; got == 0
        // means end of file, so a short total means the file ended.
        DWORD want = static_cast<DWORD>(n - done > 0x40000000u ? 0x40000000u : n - done);
        DWORD got = 0;
        if (!ReadFile(f->h.Get(), static_cast<char*>(buf) + done, want, &got, nullptr) || got == 0) break;
        done += got;
    }
    return done;
}

bool SysFileWrite(SysFileData* f, const void* buf, std::size_t n)
{
    if (!f) return false;
    // As in the native layer, a write cut short by the seam writes its allowed prefix and then
    // reports false.
    const std::size_t allowed = SysWriteAllowance(n);
    std::size_t done = 0;
    while (done < allowed) {
        DWORD want = static_cast<DWORD>(allowed - done > 0x40000000u ? 0x40000000u : allowed - done);
        DWORD put = 0;
        if (!WriteFile(f->h.Get(), static_cast<const char*>(buf) + done, want, &put, nullptr) || put == 0) return false;
        done += put;
    }
    return allowed == n;
}

bool SysFileSeek(SysFileData* f, long long pos)
{
    LARGE_INTEGER to;
    to.QuadPart = pos;
    // FILE_BEGIN measures pos from the file's first byte.
    return f && SetFilePointerEx(f->h.Get(), to, nullptr, FILE_BEGIN);
}

// SetEndOfFile makes the current file pointer the file's new end.
bool SysFileTruncateHere(SysFileData* f) { return f && SetEndOfFile(f->h.Get()); }

bool SysFileFlush(SysFileData* f) { return f && FlushFileBuffers(f->h.Get()); }

bool SysFileReplace(const std::string& from, const std::string& to)
{
    // MOVEFILE_REPLACE_EXISTING overwrites the target; MOVEFILE_WRITE_THROUGH returns only after
    // the move has reached the disk.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool SysFileRemove(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

static SysLocalTime FromSystemTime(const SYSTEMTIME& st)
{
    // SYSTEMTIME already holds the full year and a month from 1, so the fields pass through
    // unchanged.
    return SysLocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

SysLocalTime SysLocalNow()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return FromSystemTime(st);
}

bool SysFileLocalTime(const std::string& path, int kind, SysLocalTime* out)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    // Kind 1 selects the last access, 2 the last write, and any other value the creation time.
    FILETIME t = data.ftCreationTime;
    if (kind == 1) t = data.ftLastAccessTime;
    if (kind == 2) t = data.ftLastWriteTime;
    FILETIME local;
    SYSTEMTIME st;
    // File times are kept in UTC, so each is shifted to local time before it is split into
    // calendar fields.
    if (!FileTimeToLocalFileTime(&t, &local) || !FileTimeToSystemTime(&local, &st)) return false;
    *out = FromSystemTime(st);
    return true;
}
