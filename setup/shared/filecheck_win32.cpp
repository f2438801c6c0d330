/*
 * Fills the file check's two queries with Win32 calls and passes each path through the portable
 * size rule; the start and end routines do nothing.
 */
#include <windows.h>

#include "filecheck.h"

namespace {

bool DriveExists(const std::string& drive)
{
    std::string root = drive + "\\";
    // Drive types above DRIVE_NO_ROOT_DIR mean the root exists.
    return GetDriveTypeA(root.c_str()) > DRIVE_NO_ROOT_DIR;
}

long long EntrySize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -2;
    // The size's two 32-bit halves joined into one number.
    return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

long long SizeOf(const std::string& path)
{
    FileCheckQuery query;
    query.driveExists = DriveExists;
    query.entrySize = EntrySize;
    return FileCheckSize(path, query);
}

}  // namespace

void FileCheckInit() {}
void FileCheckEnd() {}

int FileExistsNonEmpty(const std::string& path) { return SizeOf(path) > 0 ? 1 : 0; }

int FolderExists(const std::string& path) { return SizeOf(path) == -2 ? 1 : 0; }
