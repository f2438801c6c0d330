// The file check: whether a file exists and holds at least one byte, whether
// a folder (or drive) exists. An empty file counts as absent.
#pragma once
#include <string>

// Start and end routines; the module keeps no state of its own.
void FileCheckInit();
void FileCheckEnd();

// 1 when path names a file of more than 0 bytes, else 0.
int FileExistsNonEmpty(const std::string& path);

// 1 when path names an existing folder or drive ("C:", "C:\"), else 0.
int FolderExists(const std::string& path);

// The size rule behind both: -1 missing, -2 folder or drive, else the file's
// size. driveExists gets the two-character drive ("C:"); entrySize gets the
// path without one trailing "\" and answers -1, -2 or the size.
struct FileCheckQuery {
    bool (*driveExists)(const std::string& drive) = nullptr;
    long long (*entrySize)(const std::string& path) = nullptr;
};
long long FileCheckSize(const std::string& path, const FileCheckQuery& query);
