/*
 * Portable path helpers: splitting a path, spotting roots, testing whether one folder lies below
 * another, listing a path with its parents, and finding the program folder in an open command.
 * Comparisons first pass both sides through ComparableFolder, so "/" equals "\", closing
 * separators are ignored and TextEqualNoCase ignores case; IsProtectedFolderIn combines
 * IsRootFolder, equality and IsBelowFolder.
 */
#include "folders.h"

#include "text.h"

namespace {

// "/" as "\", closing separators dropped.
std::string ComparableFolder(const std::string& path)
{
    // Example: "C:/a//" gives "C:\a"; "\" and "" give "", which IsRootFolder counts as a root.
    std::string p = TextReplaceChar(path, '/', '\\');
    while (!p.empty() && p.back() == '\\') p.pop_back();
    return p;
}

}  // namespace

std::string AddBackslash(const std::string& text)
{
    if (!text.empty() && text.back() == '\\') return text;
    return text + "\\";
}

std::string FileNamePart(const std::string& path)
{
    // Both separators count: "a\b/c.txt" gives "c.txt".
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderPart(const std::string& path)
{
    const std::size_t cut = path.find_last_of("\\/");
    // The separator is kept: "C:\x\y.exe" gives "C:\x\".
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool IsRootFolder(const std::string& path)
{
    std::string p = ComparableFolder(path);
    if (p.empty()) return true;
    // Closing separators are already gone, so "C:\" arrives here as "C:".
    if (p.size() == 2 && p[1] == ':') return true;
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
        // \\server or \\server\share (also \\?\C: and \\.\C:).
        std::size_t parts = 0;
        std::size_t i = 2;
        // Counts the non-empty names after the leading "\\", so doubled separators add none:
        // "\\srv\share" has 2 and is a root, "\\srv\share\x" has 3.
        while (i <= p.size()) {
            std::size_t end = p.find('\\', i);
            if (end == std::string::npos) end = p.size();
            if (end > i) ++parts;
            i = end + 1;
        }
        return parts <= 2;
    }
    return false;
}

bool IsBelowFolder(const std::string& path, const std::string& folder)
{
    const std::string p = ComparableFolder(path), f = ComparableFolder(folder);
    // The character at the folder's length must be a separator, so "C:\ab" is not below "C:\a";
    // the prefix is compared without case, and a separator alone after the folder does not count.
    return !f.empty() && p.size() > f.size() + 1 && p[f.size()] == '\\' && TextEqualNoCase(p.substr(0, f.size()), f) &&
           p.find_first_not_of('\\', f.size()) != std::string::npos;
}

bool IsProtectedFolderIn(const std::string& fullFolder, const std::vector<std::string>& specialFolders,
                         const std::vector<std::string>& protectedTrees)
{
    if (IsRootFolder(fullFolder)) return true;
    std::string folder = ComparableFolder(fullFolder);
    for (const std::string& special : specialFolders) {
        std::string s = ComparableFolder(special);
        // Empty entries, such as a lookup that failed, never match.
        if (!s.empty() && TextEqualNoCase(folder, s)) return true;
    }
    for (const std::string& tree : protectedTrees) {
        std::string s = ComparableFolder(tree);
        if (!s.empty() && (TextEqualNoCase(folder, s) || IsBelowFolder(folder, s))) return true;
    }
    return false;
}

std::vector<std::string> FolderAndParents(const std::string& fullPath)
{
    std::string p = ComparableFolder(fullPath);
    // The length of the root without its closing separator.
    std::size_t rootEnd = 0;
    const bool drive = p.size() >= 2 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
    if (drive) {
        // A drive-relative path such as "C:x" has no root, so the list is empty.
        if (p.size() > 2 && p[2] != '\\') return {};
        rootEnd = 2;
    } else if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
        const std::size_t serverEnd = p.find('\\', 2);
        // A server name and a share name after it must both be there: "\\srv", "\\\x" and
        // "\\srv\\x" give an empty list.
        if (serverEnd == std::string::npos || serverEnd == 2 || serverEnd + 1 >= p.size()) return {};
        const std::size_t shareEnd = p.find('\\', serverEnd + 1);
        if (shareEnd == serverEnd + 1) return {};
        rootEnd = shareEnd == std::string::npos ? p.size() : shareEnd;
    } else {
        return {};
    }
    std::vector<std::string> out;
    // Each pass records the path and cuts its last name, skipping doubled separators: "C:\a\b"
    // yields "C:\a\b", then "C:\a", then stops at "C:", and the root "C:\" is added.
    while (p.size() > rootEnd) {
        out.push_back(p);
        p.resize(p.find_last_of('\\'));
        while (p.size() > rootEnd && p.back() == '\\') p.pop_back();
    }
    out.push_back(p.substr(0, rootEnd) + "\\");
    return out;
}

std::string FolderOfOpenCommand(const std::string& command)
{
    std::string program;
    if (!command.empty() && command[0] == '"') {
        // "<path>" "%1" (the registered form), or a quoted path with other
        // arguments: the path between the quotes.
        const std::size_t close = command.find('"', 1);
        if (close == std::string::npos) return "";
        program = command.substr(1, close - 1);
    } else {
        // An unquoted path may hold blanks: it runs up to its first ".exe"
        // that ends the text or is followed by a blank.
        const std::string upper = TextUpper(command);
        std::size_t at = upper.find(".EXE");
        // Skips an ".EXE" followed by other text: in "C:\A.exeB\x.exe %1" the second one ends the
        // path; the cut is taken from the original text, not the upper-case copy.
        while (at != std::string::npos && at + 4 < upper.size() && upper[at + 4] != ' ' && upper[at + 4] != '\t')
            at = upper.find(".EXE", at + 1);
        if (at == std::string::npos) return "";
        program = command.substr(0, at + 4);
    }
    const std::size_t slash = program.find_last_of("\\/");
    // A bare file name such as "x.exe" has no folder, so "" is returned.
    if (slash == std::string::npos) return "";
    return program.substr(0, slash + 1);
}
