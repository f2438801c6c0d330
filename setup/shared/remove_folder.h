// Folder removal and the empty-folder test. Links (junctions, symbolic links)
// are never followed: a link is removed itself, its target stays untouched.
// Roots (a drive, \\server\share) and the empty path are refused.
#pragma once
#include <string>
#include <vector>

// Deletes the files matching pattern ("" = "*.*") in folder, with recursive
// also its matching subfolders, with forced also read-only, hidden and system
// files; then the folder itself. 1 when the folder was removed, else 0 (also
// when the search found nothing: the folder is then left alone).
int RemoveFolder(const std::string& folder, const std::string& pattern, int recursive, int forced);

// 1 when the folder holds no file and no subfolder, or does not exist (a link
// counts as empty); 0 otherwise and for a root.
int IsDirectoryEmpty(const std::string& folder);

// 1 when the path is a junction or a symbolic link itself; asked without a
// closing separator, which would make the system answer for the target.
int IsLinkPath(const std::string& path);

// The walk over a file system reached through a table, so the rules can be
// tested on a made-up tree.
struct FolderEntry {
    std::string name;
    bool folder = false;
    bool link = false;  // a reparse point: junction or symbolic link
};
struct FolderOps {
    void* context = nullptr;
    // The entries matching a search path (folder + "\" + pattern), "." and
    // ".." left out; false when the search found nothing at all.
    bool (*search)(void* context, const std::string& searchPath, std::vector<FolderEntry>* entries) = nullptr;
    bool (*isLink)(void* context, const std::string& path) = nullptr;
    bool (*deleteFile)(void* context, const std::string& path) = nullptr;
    bool (*removeFolder)(void* context, const std::string& path) = nullptr;  // an empty folder or a link
    void (*setNormal)(void* context, const std::string& path) = nullptr;     // attributes to normal
};
int RemoveFolderWith(const FolderOps& ops, const std::string& folder, const std::string& pattern, int recursive,
                     int forced);
int IsDirectoryEmptyWith(const FolderOps& ops, const std::string& folder);
