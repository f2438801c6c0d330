// The archive module's name rule: which entry names may be written, and where.
#include <cstring>

#include "archive.h"

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, also as "con.txt" or "NUL . ".
bool IsDeviceName(const std::string& component)
{
    // Only the text before the first dot counts and trailing blanks go, so "con.txt" gives "CON"
    // and "NUL . " gives "NUL".
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = Upper(c);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    // Exactly one digit 1-9 after COM or LPT: "COM1" is a device, "COM0" and "COM10" are not.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

bool IsDotsAndBlanks(const std::string& component) { return component.find_first_not_of(". ") == std::string::npos; }

}  // namespace

std::string TidyEntryName(const std::string& stored)
{
    std::string name = stored;
    std::size_t first = name.find_first_not_of(' ');
    // A name that is empty or holds only blanks becomes "".
    if (first == std::string::npos) return std::string();
    // For example "  a/b " becomes "a/b", then "a\b".
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    for (char& c : name) {
        if (c == '/') c = '\\';
    }
    return name;
}

bool IsUnsafeEntryPath(const std::string& prepared)
{
    if (prepared.empty() || prepared[0] == '\\') return true;
    for (char c : prepared) {
        unsigned char b = static_cast<unsigned char>(c);
        // b < 32 also catches a NUL byte that TidyEntryName kept in the name.
        if (b < 32 || std::strchr(":<>\"|?*", c) != nullptr) return true;
    }
    std::size_t start = 0;
    while (start < prepared.size()) {
        std::size_t end = prepared.find('\\', start);
        if (end == std::string::npos) end = prepared.size();
        // end > start skips the empty components of "a\\b" and the one after a folder name's
        // closing "\".
        if (end > start) {
            std::string component = prepared.substr(start, end - start);
            if (IsDotsAndBlanks(component) || IsDeviceName(component)) return true;
        }
        start = end + 1;
    }
    return false;
}

int PrepareEntryName(std::string& name, int keepPaths)
{
    name = TidyEntryName(name);
    if (keepPaths) {
        // With paths kept, "C:\dir\f.txt" becomes "dir\f.txt"; a ":" left anywhere after this
        // still makes the name unsafe.
        std::size_t drive = name.find(":\\");
        if (drive != std::string::npos) name.erase(0, drive + 2);
    } else {
        std::size_t last = name.find_last_of('\\');
        // Without paths, "dir\f.txt" becomes "f.txt", and a folder entry "dir\" becomes "", which
        // is refused as unsafe.
        if (last != std::string::npos) name.erase(0, last + 1);
    }
    return IsUnsafeEntryPath(name) ? kArchiveUnsafeName : kArchiveOk;
}

bool IsDirectoryEntryName(const std::string& prepared) { return !prepared.empty() && prepared.back() == '\\'; }

std::string EntryFolderPart(const std::string& prepared)
{
    std::size_t last = prepared.find_last_of('\\');
    return last == std::string::npos ? std::string() : prepared.substr(0, last + 1);
}
