// Placeholders of package paths.
#include "placeholders.h"

#include "folders.h"
#include "setup_io.h"
#include "text.h"

namespace {

// One table row: the exact-case text to find, and the code handed to io.specialFolder to get its
// replacement.
struct Placeholder {
    const char* name;
    int folderCode;
};

// In the order of replacement.
constexpr Placeholder kPlaceholders[] = {
    {"%ProgramFiles%", kFolderProgramFiles},
    {"%Windows%", -3},
    {"%System%", -2},
    {"%CommonFiles%", 43},
    {"%AppData%", 26},
    {"%StartUp%", 7},
    {"%QuickLaunch%", -5},
    {"%MyDocuments%", 5},
    {"%Orvelle%", -7},
    {"%Fonts%", 20},
};

std::string FolderOf(const SetupIo& io, int code) { return io.specialFolder(io.context, code); }

}  // namespace

std::string ResolvePlaceholders(const SetupIo& io, const std::string& path, int relativeFlag)
{
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return path;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return path;  // a network path
    // Only the low 8 bits of relativeFlag count; "Tool\" with flag 1 becomes the Program Files
    // folder followed by "Tool\", and a path with a single "%" also counts as fewer than two.
    if (TextCountChar(path, '%') < 2 && (relativeFlag & 0xFF) != 0) {
        return FolderOf(io, kFolderProgramFiles) + path;
    }
    std::string result = path;
    for (const Placeholder& p : kPlaceholders) {
        const std::string name = p.name;
        std::size_t at = result.find(name);
        if (at == std::string::npos) continue;
        const std::string folder = FolderOf(io, p.folderCode);
        // The search resumes after the inserted folder, so a folder text that itself contains the
        // name is not replaced again.
        for (; at != std::string::npos; at = result.find(name, at + folder.size())) {
            result.replace(at, name.size(), folder);
        }
    }
    return result;
}
