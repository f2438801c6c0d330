// The program's files: the installation folder made and setup.zip extracted
// into it, and single files copied with the user's consent when they would
// replace an existing one (the file-version window).
#pragma once
#include <cstdint>
#include <string>

struct InstallState;
struct SetupIo;
struct SetupTexts;

// Where the extraction reports how far it got: percent 0 to 100 of setup.zip's
// bytes (a package of any size fits the bar's range). The quiet install gives
// none.
struct ExtractProgress {
    void* context = nullptr;
    void (*setPercent)(void* context, int percent) = nullptr;
};

// The archive walk as ExtractProgramFiles needs it; the installer's table
// goes to the archive module, tests give their own entries.
struct ProgramArchive {
    void* context = nullptr;
    // 1 opened; 0 there is no such file; -1 the file is there but cannot be
    // opened as an archive.
    int (*open)(void* context, const std::string& path) = nullptr;
    // 0 positioned, kArchiveNoMoreEntries no (further) entry, other codes:
    // the archive cannot be read.
    int (*first)(void* context) = nullptr;
    int (*next)(void* context) = nullptr;
    // The current entry's tidied name and compressed size; 0 on success.
    int (*entry)(void* context, std::string& name, uint32_t& compressedSize) = nullptr;
    int (*extract)(void* context, const std::string& targetFolder) = nullptr;  // with paths; 0 on success
    void (*close)(void* context) = nullptr;
    uint64_t (*fileSize)(void* context, const std::string& path) = nullptr;
};

// ---- portable ----

// The number of extensions in a NoCopyExt list: its "|" count, 1 for a
// non-empty list without "|".
int SkipListCount(const std::string& list);
// The text after an entry name's last ".", "" when there is none or a "\"
// follows it.
std::string EntryExtension(const std::string& name);
// Whether an entry's extension equals one of the first count fields of the
// list (exactly, case included).
bool SkipEntry(const std::string& name, const std::string& list, int count);

// Walks setupFolder + "setup.zip" and extracts every entry not skipped below
// targetFolder; an entry that fails is tried once more after the login
// window when the account is no administrator. 1 all extracted or skipped
// (also without setup.zip), 0 at least one entry failed, or setup.zip is there
// but cannot be opened or read to its end.
int ExtractProgramFiles(const SetupIo& io, const ProgramArchive& archive, const std::string& setupFolder,
                        const std::string& targetFolder, const std::string& skipList, const ExtractProgress* progress);

// Makes the installation folder (login and one more try when it cannot be
// made and the account is no administrator), extracts the program files
// through io.extractProgramFiles and shows T45/T46 when an entry failed. 0.
int InstallProgramFiles(InstallState& state, const SetupIo& io, const ExtractProgress* progress);

// The installation folder check before anything is written: folder becomes
// its full form ending in "\"; it must be a drive path ("C:\...") or a
// network path below a share ("\\server\share\..."), and neither a root nor
// one of the system's own folders. 1 accepted; 0 refused, after the box with
// T45 and T46.
int AcceptInstallFolder(const SetupIo& io, const SetupTexts& texts, std::string& folder);

// The rule of AcceptInstallFolder without the box and the protected folders:
// whether a full path is a drive path or a network path below a share (not
// \\?\ or \\.\ device forms, no "." or ".." components, no part that ends
// in a blank or a dot, which Windows would drop, no wildcard or device
// characters after the drive).
bool IsInstallablePath(const std::string& fullFolder);

// ---- Windows ----

// The archive module as a ProgramArchive.
const ProgramArchive& RealProgramArchive();

// Copies source over target; when that fails and the account is no
// administrator, the login window and one more try, then the box with T45 and
// T46 on failure. 1 copied, 0 not.
int CopyFileWithLogon(const SetupIo& io, const SetupTexts& texts, const std::string& source, const std::string& target);
// Copies source to target, asking first (AskReplaceFile) when target exists
// with content. 1 copied; 0 declined, no window, or the copy failed.
int CopyOrAskFile(const SetupIo& io, const SetupTexts& texts, const std::string& source, const std::string& target);
// The file-version window for a new file (source) and the current one
// (target): Yes copies (1; 0 when the copy fails), No keeps the current
// file (0); 0 without a window.
int AskReplaceFile(const SetupIo& io, const SetupTexts& texts, const std::string& source, const std::string& target);
// "FileVersion|FileDescription|language name" of a file's version resource,
// "" when the file is missing or empty or has none.
std::string FileVersionString(const std::string& path);
