/*
 * Extracts setup.zip into the installation folder and checks that folder before anything is
 * written. ExtractProgramFiles drives a ProgramArchive table in a fixed order: open, then first,
 * then entry, extract and next for each entry, then close once the archive is open. Along the way
 * it skips entries whose extension is in the NoCopyExt list and reports progress as a share of the
 * archive file's size. When an entry fails for a non-administrator, the login window appears and
 * the entry gets one more try. InstallProgramFiles makes the folder and hands the walk to
 * io.extractProgramFiles, while AcceptInstallFolder and IsInstallablePath decide which folders may
 * be used.
 */
#include "program_files.h"

#include "archive.h"
#include "folders.h"
#include "installer.h"
#include "setup_io.h"
#include "text.h"

namespace {

void Report(const ExtractProgress* progress, uint64_t done, uint64_t total)
{
    if (!progress || !progress->setPercent) return;
    // Done is clamped to total, and an empty total counts as finished; done 30 of total 120 gives
    // 25.
    int percent = total == 0 ? 100 : static_cast<int>((done >= total ? total : done) * 100 / total);
    progress->setPercent(progress->context, percent);
}

// Extracts the current entry; on failure, unless the account is an
// administrator, the login window and one more try. 1 extracted.
int ExtractEntry(const SetupIo& io, const ProgramArchive& archive, const std::string& target)
{
    if (archive.extract(archive.context, target) == 0) return 1;
    // An administrator gets no login window, so the first failure stands.
    if (io.isAdministrator(io.context)) return 0;
    io.runLogin(io.context);
    return archive.extract(archive.context, target) == 0 ? 1 : 0;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

int SkipListCount(const std::string& list)
{
    int count = static_cast<int>(TextCountChar(list, '|'));
    // The count is the number of "|": "exe|dll|" gives 2 and "exe" alone gives 1, and SkipEntry
    // checks fields 1 up to count.
    if (count == 0 && !list.empty()) count = 1;
    return count;
}

std::string EntryExtension(const std::string& name)
{
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return std::string();
    std::size_t slash = name.rfind('\\');
    // A dot before the last "\" belongs to a folder: "lib.d\tool" has no extension, while "a.txt"
    // gives "txt".
    if (slash != std::string::npos && slash > dot) return std::string();
    return name.substr(dot + 1);
}

bool SkipEntry(const std::string& name, const std::string& list, int count)
{
    if (list.empty()) return false;
    const std::string extension = EntryExtension(name);
    for (int i = 1; i <= count; ++i)
        if (TextField(list, i, '|') == extension) return true;
    return false;
}

int ExtractProgramFiles(const SetupIo& io, const ProgramArchive& archive, const std::string& setupFolder,
                        const std::string& targetFolder, const std::string& skipList, const ExtractProgress* progress)
{
    int result = 1;
    const int count = SkipListCount(skipList);
    const std::string target = AddBackslash(targetFolder);
    const std::string zip = setupFolder + "setup.zip";
    // No setup.zip: no program files, and no error. One that is there but
    // cannot be opened is a failed copy.
    const int opened = archive.open(archive.context, zip);
    if (opened == 0) return 1;
    if (opened < 0) return 0;

    int position = archive.first(archive.context);
    const uint64_t total = archive.fileSize(archive.context, zip);
    uint64_t done = 0;
    Report(progress, 0, total);
    while (position == 0) {
        std::string name;
        uint32_t compressed = 0;
        archive.entry(archive.context, name, compressed);
        // Compressed sizes are added before the skip test, so skipped and failed entries still
        // move the bar; Report clamps in case the sum passes the file size.
        done += compressed;
        if (!SkipEntry(name, skipList, count)) {
            if (ExtractEntry(io, archive, target))
                Report(progress, done, total);
            else
                result = 0;
        }
        position = archive.next(archive.context);
    }
    // The walk ends at the end of the entries; anything else is an archive
    // that cannot be read to its end.
    if (position != kArchiveNoMoreEntries) result = 0;
    // The bar ends at 100 whatever the walk's outcome; close is reached only for an opened
    // archive, since both early returns come before it.
    Report(progress, total, total);
    archive.close(archive.context);
    return result;
}

int InstallProgramFiles(InstallState& state, const SetupIo& io, const ExtractProgress* progress)
{
    const std::string& folder = state.installDir;
    // The short-circuit order matters: makePath runs only when the folder is missing, and the
    // login window only when that fails for a non-administrator. The second makePath result goes
    // unchecked, so any failure shows up later as a failed extraction.
    if (!io.folderExists(io.context, folder) && !io.makePath(io.context, folder) && !io.isAdministrator(io.context)) {
        io.runLogin(io.context);
        io.makePath(io.context, folder);
    }
    const int extracted = io.extractProgramFiles(io.context, folder, state.settings.noCopyList, progress);
    if (!extracted)
        io.messageBox(io.context, state.texts.slot[kTextCopyErrorTitle], state.texts.slot[kTextCopyError], kBoxErrorOk);
    return 0;
}

bool IsInstallablePath(const std::string& fullFolder)
{
    const std::string& p = fullFolder;
    std::size_t rest = 0;
    if (p.size() >= 3 && IsDriveLetter(p[0]) && p[1] == ':' && p[2] == '\\') {
        rest = 3;
    } else if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
        // \\server\share\...: server and share must both be named.
        std::size_t serverEnd = p.find('\\', 2);
        if (serverEnd == std::string::npos || serverEnd == 2) return false;
        const std::string server = p.substr(2, serverEnd - 2);
        if (server == "?" || server == ".") return false;
        // A share must follow the server's "\": "\\srv\" is refused here, and an empty share
        // ("\\srv\\x") on the next test.
        if (serverEnd + 1 >= p.size()) return false;
        std::size_t shareEnd = p.find('\\', serverEnd + 1);
        if (shareEnd == serverEnd + 1) return false;
        rest = shareEnd == std::string::npos ? p.size() : shareEnd + 1;
        const char last = p[(shareEnd == std::string::npos ? p.size() : shareEnd) - 1];
        if (last == ' ' || last == '.') return false;
    } else {
        return false;
    }
    std::size_t i = rest;
    while (i < p.size()) {
        std::size_t end = p.find('\\', i);
        if (end == std::string::npos) end = p.size();
        const std::string part = p.substr(i, end - i);
        // Windows drops a closing blank or dot from a path part: such a name
        // ("Program Files ", "Tool.") means another folder than it says.
        if (!part.empty() && (part.back() == ' ' || part.back() == '.')) return false;
        i = end + 1;
    }
    // The scan starts after the drive or share, so the drive's ":" is never counted as a refused
    // character.
    for (std::size_t k = rest; k < p.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(p[k]);
        if (c < 32 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' || c == '/')
            return false;
    }
    return true;
}

int AcceptInstallFolder(const SetupIo& io, const SetupTexts& texts, std::string& folder)
{
    std::string full = folder.empty() ? std::string() : io.fullPath(io.context, folder);
    if (!full.empty()) full = AddBackslash(full);
    // folder changes only on success; an empty folder skips fullPath and is refused.
    if (full.empty() || !IsInstallablePath(full) || io.isProtectedFolder(io.context, full)) {
        io.messageBox(io.context, texts.slot[kTextCopyErrorTitle], texts.slot[kTextCopyError], kBoxErrorOk);
        return 0;
    }
    folder = full;
    return 1;
}
