// Native stand-in of the file-and-clock layer (unit tests, fuzzers). POSIX has
// no sharing modes; the Windows layer enforces them.
#include "sysio.h"
#include "sysio_layer.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Holds the descriptor that every function below takes from it; SysFileCloser is where it is
// closed.
struct SysFileData {
    int fd;
};

void SysFileCloser::operator()(SysFileData* f) const
{
    // A null pointer is ignored; otherwise the descriptor is closed before its holder is freed.
    if (!f) return;
    close(f->fd);
    delete f;
}

SysFile SysFileOpen(const std::string& path, SysOpen mode)
{
    // O_CLOEXEC keeps the descriptor from passing into programs this process starts; the 0644
    // permissions below apply only when a mode creates the file.
    int flags = O_CLOEXEC;
    switch (mode) {
        case SysOpen::Read:
            flags |= O_RDONLY;
            break;
        case SysOpen::ReadWrite:
            flags |= O_RDWR;
            break;
        case SysOpen::Create:
            // Create empties an existing file, while OpenOrCreate keeps its contents.
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
        case SysOpen::OpenOrCreate:
            flags |= O_RDWR | O_CREAT;
            break;
    }
    int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) return SysFile();
    struct stat st;
    // On POSIX a directory opens like a file, so anything that is not a regular file is rejected
    // here and its descriptor closed rather than leaked.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // folders are no files
        close(fd);
        return SysFile();
    }
    return SysFile(new SysFileData{fd});
}

long long SysFileSize(SysFileData* f)
{
    struct stat st;
    if (!f || fstat(f->fd, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

std::size_t SysFileRead(SysFileData* f, void* buf, std::size_t n)
{
    if (!f) return 0;
    std::size_t done = 0;
    // read may return fewer bytes than asked, so the loop runs until n bytes, end of file (0) or
    // an error, retrying interrupted calls; a short total means the file ended.
    while (done < n) {
        ssize_t got = read(f->fd, static_cast<char*>(buf) + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool SysFileWrite(SysFileData* f, const void* buf, std::size_t n)
{
    if (!f) return false;
    // Example: n = 100 with the seam allowing 40 writes those 40 bytes and then reports failure,
    // as a full disk would.
    const std::size_t allowed = SysWriteAllowance(n);
    std::size_t done = 0;
    while (done < allowed) {
        ssize_t put = write(f->fd, static_cast<const char*>(buf) + done, allowed - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return allowed == n;
}

bool SysFileSeek(SysFileData* f, long long pos)
{
    // lseek returns the new offset, so success means it equals pos.
    return f && lseek(f->fd, static_cast<off_t>(pos), SEEK_SET) == static_cast<off_t>(pos);
}

bool SysFileTruncateHere(SysFileData* f)
{
    if (!f) return false;
    // The current offset, found with a zero move from SEEK_CUR, becomes the file's new end.
    off_t pos = lseek(f->fd, 0, SEEK_CUR);
    return pos >= 0 && ftruncate(f->fd, pos) == 0;
}

bool SysFileFlush(SysFileData* f) { return f && fsync(f->fd) == 0; }

bool SysFileReplace(const std::string& from, const std::string& to)
{
    // On POSIX, rename replaces an existing target.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool SysFileRemove(const std::string& path) { return std::remove(path.c_str()) == 0; }

static SysLocalTime FromTm(const std::tm& tm)
{
    // tm_year counts from 1900 and tm_mon from 0, while SysLocalTime holds the full year and a
    // month from 1.
    return SysLocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

SysLocalTime SysLocalNow()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return FromTm(tm);
}

bool SysFileLocalTime(const std::string& path, int kind, SysLocalTime* out)
{
    struct statx st;
    // Kind 1 asks for the access time, 2 for the modification time, any other value for the birth
    // time with the modification time as fallback.
    unsigned want = kind == 1 ? STATX_ATIME : kind == 2 ? STATX_MTIME : STATX_BTIME | STATX_MTIME;
    if (statx(AT_FDCWD, path.c_str(), 0, want, &st) != 0) return false;
    std::time_t t = st.stx_mtime.tv_sec;  // creation when the file system keeps none
    if (kind == 1) t = st.stx_atime.tv_sec;
    // The birth time is used only when statx reports it in stx_mask.
    if (kind != 1 && kind != 2 && (st.stx_mask & STATX_BTIME)) t = st.stx_btime.tv_sec;
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return false;
    *out = FromTm(tm);
    return true;
}
