/*
 * Builds the start-menu folder path and its shortcuts from setup.ini's StartMenue group, and
 * writes the registry values of the uninstall entry. StartMenuFolder turns a folder text into a
 * checked path below the Programs menu, and falls back to a name taken from the program.
 * CreateStartMenuEntries reads the group's keys, stores the folder and each link path in the
 * install state, and asks io to create the folder and the links. WriteUninstallEntry names its key
 * by the GUID when one is set, else by the link name.
 */
#include "shortcuts.h"

#include "folders.h"
#include "installer.h"
#include "pref.h"
#include "setup_io.h"
#include "text.h"

namespace {

// The homepage link points at a URL, not a file, so it takes its icon from this library instead of
// "|" (the target) like the other links.
constexpr const char* kHomepageIcon = "C:\\WINDOWS\\system32\\url.dll";

// Everything before the first '.', or the whole text when there is none, since substr takes npos
// as "to the end"; "app.v2.exe" gives "app".
std::string UpToFirstDot(const std::string& text) { return text.substr(0, text.find('.')); }

// A folder text as a path below the Programs menu: its names joined by "\",
// empty names and "." left out; "" when a name climbs out ("..") or cannot
// be a folder name (a drive, wildcards, quotes, control characters).
std::string BelowMenu(const std::string& folder)
{
    std::string path;
    std::size_t start = 0;
    // The loop uses <= so a text with no trailing separator still yields its last name: for "A\B",
    // names are read at start 0 and 2, and start then becomes 4 and ends the loop.
    while (start <= folder.size()) {
        std::size_t end = folder.find_first_of("\\/", start);
        if (end == std::string::npos) end = folder.size();
        const std::string name = folder.substr(start, end - start);
        start = end + 1;
        // Doubled or trailing separators and "." add nothing: "\A//.\B\" gives "A\B".
        if (name.empty() || name == ".") continue;
        if (name == "..") return std::string();
        // The colon rules out drive names such as "C:", and codes below 32 are the control
        // characters.
        for (char c : name)
            if (static_cast<unsigned char>(c) < 32 || std::string(":*?\"<>|").find(c) != std::string::npos)
                return std::string();
        path += (path.empty() ? "" : "\\") + name;
    }
    return path;
}

}  // namespace

std::string StartMenuFolder(const InstallState& state, const std::string& programs, const std::string& folder)
{
    if (programs.empty()) return std::string();
    std::string name = BelowMenu(folder);
    // The fallback name also goes through BelowMenu, so a ProgExe with "..", or a Titel with
    // forbidden characters, gives "" and not a folder.
    if (name.empty()) {
        name = UpToFirstDot(state.progExe);
        if (name.empty()) name = state.settings.progLink;
        if (name.empty()) name = state.titel;
        // BelowMenu keeps spaces, so a name of only spaces and separators is turned down here: a
        // Titel of " " gives "".
        if (name.find_first_not_of("\\/ ") == std::string::npos) return std::string();
        name = BelowMenu(name);
        if (name.empty()) return std::string();
    }
    // Both parts end in a backslash, so the link names can be appended directly.
    return AddBackslash(programs) + AddBackslash(name);
}

int CreateStartMenuEntries(InstallState& state, const SetupIo& io, const std::string& folder)
{
    PrefOpen(state.setupIni);
    PrefSelectGroup("StartMenue");
    const std::string help = PrefReadString("Help", "");
    const std::string url = PrefReadString("URL", "");
    const std::string exe = PrefReadString("Exe", "");
    // Only the low byte is kept, so a value of 256 counts as 0 and makes no uninstall link.
    const uint8_t uninstall = static_cast<uint8_t>(PrefReadLong("Unistall", 0) & 0xFF);
    PrefClose();

    // The links are reset first, so a call that returns early for lack of a folder leaves no link
    // paths from an earlier call.
    state.startMenuLinks = StartMenuLinks{};
    state.startMenuDir = StartMenuFolder(state, io.specialFolder(io.context, kFolderPrograms), folder);
    const std::string& dir = state.startMenuDir;
    if (dir.empty()) return 0;
    // The folder must exist before any link is saved into it.
    if (!io.folderExists(io.context, dir)) io.makePath(io.context, dir);

    const std::string& install = state.installDir;
    // Each link has no arguments, description or hotkey, show state 1 and icon index 0; the path
    // is recorded whatever createShortcut returns.
    const auto link = [&](std::string& record, const std::string& linkPath, const std::string& target,
                          const std::string& working, const std::string& icon) {
        io.createShortcut(io.context, target, linkPath, working, "", 1, "", 0, icon, 0);
        record = linkPath;
    };
    const auto& t = state.texts.slot;
    // The program link is named by settings.progLink, not by the exe, and runs in the install
    // folder.
    if (!state.progExe.empty())
        link(state.startMenuLinks.program, dir + state.settings.progLink + ".lnk", install + state.progExe, install,
             "|");
    // Named by Exe's file name before its first dot, so "tools\conv.exe" gives "conv.lnk"; it runs
    // in the folder of Exe below install.
    if (!exe.empty())
        link(state.startMenuLinks.addExe, dir + UpToFirstDot(FileNamePart(exe)) + ".lnk", install + exe,
             install + FolderPart(exe), "|");
    if (!help.empty())
        link(state.startMenuLinks.help, dir + TextTrimSpaces(t[kTextHelpLink]) + ".lnk", install + help, install, "|");
    // The target is the URL itself, with no working folder.
    if (!url.empty())
        link(state.startMenuLinks.homepage, dir + TextTrimSpaces(t[kTextHomepageLink]) + ".lnk", url, "",
             kHomepageIcon);
    if (uninstall != 0)
        link(state.startMenuLinks.uninstall, dir + TextTrimSpaces(t[kTextUninstallLink]) + ".lnk",
             install + "Uninstall.exe", install, "|");
    return 0;
}

std::string UninstallEntryName(const std::string& guid, const std::string& linkName)
{
    return guid.empty() ? linkName : guid;
}

int WriteUninstallEntry(const InstallState& state, const SetupIo& io, const std::string& linkName,
                        const std::string& displayName, const std::string& publisher, const std::string& web,
                        const std::string& contact, const std::string& displayIcon, const std::string& uninstallCommand)
{
    // kUninstallParent directly followed by the GUID or the link name.
    const std::string key = std::string(kUninstallParent) + UninstallEntryName(state.guid, linkName);
    // URLInfoAbout and HelpLink both take web; the quotes keep a command path that has spaces as
    // one path.
    const std::pair<const char*, std::string> values[] = {
        {"DisplayName", displayName},
        {"DisplayIcon", displayIcon},
        {"Publisher", publisher},
        {"URLInfoAbout", web},
        {"HelpLink", web},
        {"Contact", contact},
        {"UninstallString", "\"" + uninstallCommand + "\""},
    };
    for (const auto& v : values) io.regWriteString(io.context, kUninstallRoot, key, v.first, v.second);
    return 0;
}
