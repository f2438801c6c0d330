/*
 * Maps a path to -1, -2 or a size through the two injected queries.
 */
#include "filecheck.h"

long long FileCheckSize(const std::string& path, const FileCheckQuery& query)
{
    if (path.empty()) return -1;
    if ((path.size() == 2 || path.size() == 3) && path[1] == ':') return query.driveExists(path.substr(0, 2)) ? -2 : -1;
    std::string p = path;
    // One closing separator is dropped, so "\" alone becomes empty and counts as missing.
    if (p.back() == '\\') p.pop_back();
    if (p.empty()) return -1;
    return query.entrySize(p);
}
