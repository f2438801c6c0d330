#include "remove_folder.h"

#include "folders.h"

namespace {

std::string Join(const std::string& folder, const std::string& name)
{
    char last = folder.back();
    return (last == '\\' || last == '/') ? folder + name : folder + "\\" + name;
}

// The path without closing separators: asked with one, the system may answer
// for a link's target ("dirlink\" looks like a plain folder), so links are
// tested and removed by the bare name.
std::string Bare(const std::string& folder)
{
    std::string p = folder;
    while (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    return p;
}

}  // namespace

int RemoveFolderWith(const FolderOps& ops, const std::string& folder, const std::string& pattern, int recursive,
                     int forced)
{
    if (folder.empty() || IsRootFolder(folder)) return 0;
    if (ops.isLink(ops.context, Bare(folder))) {
        // The link itself goes; its attributes may be the target's, so they stay.
        return ops.removeFolder(ops.context, Bare(folder)) ? 1 : 0;
    }
    std::string mask = pattern.empty() ? "*.*" : pattern;
    std::vector<FolderEntry> entries;
    if (!ops.search(ops.context, Join(folder, mask), &entries)) return 0;
    for (const FolderEntry& e : entries) {
        std::string path = Join(folder, e.name);
        if (!e.folder) {
            if (forced && !e.link) ops.setNormal(ops.context, path);
            ops.deleteFile(ops.context, path);
        } else if (recursive && e.link) {
            ops.removeFolder(ops.context, path);  // a folder link goes as a link, never entered
        } else if (recursive) {
            RemoveFolderWith(ops, path, pattern, recursive, forced);
        }
    }
    if (forced) ops.setNormal(ops.context, folder);
    return ops.removeFolder(ops.context, folder) ? 1 : 0;
}

int IsDirectoryEmptyWith(const FolderOps& ops, const std::string& folder)
{
    if (folder.empty() || IsRootFolder(folder)) return 0;
    if (ops.isLink(ops.context, Bare(folder))) return 1;
    std::vector<FolderEntry> entries;
    ops.search(ops.context, Join(folder, "*.*"), &entries);
    return entries.empty() ? 1 : 0;
}
