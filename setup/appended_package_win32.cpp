// The installer's program file read for FindAppendedPackage.
#include <windows.h>

#include "appended_package.h"
#include "scoped_win32.h"

namespace {

// False when count exceeds what one ReadFile can take, when the seek fails, or when fewer bytes
// than count arrive, as at the file's end; the checks run in that order.
bool ReadAt(void* context, uint64_t offset, void* buffer, std::size_t count)
{
    const HANDLE file = static_cast<HANDLE>(context);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD got = 0;
    return count <= MAXDWORD && SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
           ReadFile(file, buffer, static_cast<DWORD>(count), &got, nullptr) && got == count;
}

}  // namespace

PackagePlace FindPackageInFile(const std::string& path)
{
    PackagePlace unreadable;
    unreadable.kind = kPackageDamaged;
    // Others may read but not write while the handle is open; a file already open for writing
    // cannot be opened here, which gives kPackageDamaged.
    ScopedFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file.Valid() || !GetFileSizeEx(file.Get(), &size)) return unreadable;
    PackageFile reader;
    reader.context = file.Get();
    reader.size = static_cast<uint64_t>(size.QuadPart);
    reader.read = ReadAt;
    return FindAppendedPackage(reader);
}
