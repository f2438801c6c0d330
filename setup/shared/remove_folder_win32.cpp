/*
 * Binds the folder walk of remove_folder.h to the Win32 file calls. Each FolderOps member wraps
 * one ANSI call, RealFolderOps fills a fresh table with them, and RemoveFolder and
 * IsDirectoryEmpty hand that table to the shared walk. No member reads the context pointer, so it
 * stays null.
 */
#include <windows.h>

#include "remove_folder.h"
#include "scoped_win32.h"

namespace {

bool Search(void*, const std::string& searchPath, std::vector<FolderEntry>* entries)
{
    WIN32_FIND_DATAA data;
    ScopedFind find(FindFirstFileA(searchPath.c_str(), &data));
    // A failed first search (no match or no such folder) reports false, and RemoveFolderWith then
    // leaves the folder alone.
    if (!find) return false;
    do {
        std::string name = data.cFileName;
        // The folder's own entries are dropped, so the walk never deletes or re-enters the folder
        // itself or its parent.
        if (name == "." || name == "..") continue;
        FolderEntry e;
        e.name = name;
        e.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        e.link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entries->push_back(e);
    } while (FindNextFileA(find.Get(), &data));
    return true;
}

bool IsLink(void*, const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    // A path whose attributes cannot be read (missing, no rights) counts as no link.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool DeleteOne(void*, const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

// RemoveDirectory takes a junction or a folder link away without entering it.
bool RemoveOne(void*, const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }

void SetNormal(void*, const std::string& path) { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL); }

FolderOps RealFolderOps()
{
    FolderOps ops;
    ops.search = Search;
    ops.isLink = IsLink;
    ops.deleteFile = DeleteOne;
    ops.removeFolder = RemoveOne;
    ops.setNormal = SetNormal;
    return ops;
}

}  // namespace

int RemoveFolder(const std::string& folder, const std::string& pattern, int recursive, int forced)
{
    return RemoveFolderWith(RealFolderOps(), folder, pattern, recursive, forced);
}

int IsDirectoryEmpty(const std::string& folder) { return IsDirectoryEmptyWith(RealFolderOps(), folder); }

int IsLinkPath(const std::string& path)
{
    std::string p = path;
    while (p.size() > 3 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    return IsLink(nullptr, p) ? 1 : 0;
}
