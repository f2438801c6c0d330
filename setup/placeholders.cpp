// Stand-in for the placeholder module until it lands: the drive-path rule,
// the Program Files rule and the placeholder table, folders through io.
#include "placeholders.h"

#include "setup_io.h"
#include "text.h"

std::string ResolvePlaceholders(const SetupIo& io, const std::string& path, int relativeFlag)
{
    auto folder = [&](int code) { return io.specialFolder ? io.specialFolder(io.context, code) : std::string(); };
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return path;
    if (TextCountChar(path, '%') < 2 && (relativeFlag & 0xFF) != 0) return folder(-6) + path;
    static const struct { const char* name; int code; } kTable[] = {
        {"%ProgramFiles%", -6}, {"%Windows%", -3}, {"%System%", -2}, {"%CommonFiles%", 43}, {"%AppData%", 26},
        {"%StartUp%", 7},       {"%QuickLaunch%", -5}, {"%MyDocuments%", 5}, {"%Orvelle%", -7}, {"%Fonts%", 20},
    };
    std::string out = path;
    for (const auto& p : kTable) {
        const std::string name = p.name;
        std::size_t at = out.find(name);
        if (at == std::string::npos) continue;
        const std::string f = folder(p.code);
        for (; at != std::string::npos; at = out.find(name, at + f.size())) out.replace(at, name.size(), f);
    }
    return out;
}
