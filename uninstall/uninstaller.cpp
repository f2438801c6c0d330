#include "uninstaller.h"

#include <algorithm>
#include <map>

#include "folders.h"
#include "removal_rules.h"
#include "process.h"
#include "registry.h"
#include "text.h"

namespace {

const char* const kErrorTitle = " Ambrisk - Error";
const char* const kBatchName = "~~uninst.bat";
// Tries of the batch's wait loop, about a second each (ping's pause).
const int kBatchTries = 50;

const std::string kTextDefaults[kRecordLanguageKeys] = {
    "Uninstall Program",
    "Program files and registry entries will be removed.",
    "Version",
    "Remove the following program from your computer:",
    "Delete all(!) files in the directory (including user files).",
    "Uninstalling program not possible.",
    "Close Program '$Titel' first!|Then press OK!",
    "Uninstalling completed.",
    "Login as administrator",
    "Username:",
    "Password:",
    "Error - Login",
    "Login failed.",
    "OK",
    "Cancel",
    "Ready",
    "Login",
};
// The text slot of each [Language] key, in kRecordLanguageTable order.
const UninstallText kTextSlot[kRecordLanguageKeys] = {
    kUtTitle,          kUtMessage,   kUtVersion,    kUtInfo,  kUtDeleteAll, kUtError,
    kUtCloseProgram,   kUtCompleted, kUtLoginTitle, kUtUser,  kUtPassword,  kUtLoginErrorTitle,
    kUtLoginErrorText, kUtOk,        kUtCancel,     kUtReady, kUtLogin,
};

void Status(const SetupIo& io, const std::string& text) { io.showStatus(io.context, "  " + text); }

// A full path whose components hold no ".." (so the protected-folder test
// sees the folder it names).
bool IsCleanFullPath(const std::string& path)
{
    if (!IsFullPath(path)) return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// The install's start-menu folder lies below the user's or the all-users
// Programs menu and is not one of them.
bool IsBelowProgramsMenu(const SetupIo& io, const std::string& folder)
{
    return IsBelowFolder(folder, io.specialFolder(io.context, kFolderPrograms)) ||
           IsBelowFolder(folder, io.specialFolder(io.context, kFolderCommonPrograms));
}

// RemoveFolder, refused for roots and special folders.
int RemoveFolderChecked(const SetupIo& io, const std::string& folder, int recursive, int forced)
{
    if (io.isProtectedFolder(io.context, folder)) return 0;
    return io.removeFolder(io.context, folder, "*.*", recursive, forced);
}

bool IsOwnUninstallCommand(const UninstallState& state, const std::string& command)
{
    std::string path = UnquotedProgramPath(command);
    return !path.empty() && (TextEqualAsciiNoCase(path, state.folder + "uninstall.exe") ||
                             TextEqualAsciiNoCase(path, state.programFile));
}

// The parts of a relative value with its "." and ".." parts resolved, as the
// system resolves them; false when a ".." climbs above the folder.
bool ResolvedParts(const std::string& value, std::vector<std::string>& parts)
{
    parts.clear();
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find_first_of("\\/", start);
        if (end == std::string::npos) end = value.size();
        const std::string part = value.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return true;
}

// The links met on the way from the uninstaller's folder to the entries of
// one removal: a folder that thousands of entries share is asked once.
class LinkCheck {
public:
    LinkCheck(const SetupIo& io, const std::string& folder) : io_(io), folder_(folder) {}

    // Whether the path of a plain relative value passes through a junction or
    // a symbolic link below the folder before its last part: then it may name
    // anything outside. The value's "." and ".." parts are resolved first, as
    // the system resolves them; a listed link itself is not a passage.
    bool Passes(const std::string& value)
    {
        std::vector<std::string> parts;
        if (!ResolvedParts(value, parts)) return true;  // leaves the folder: not followed
        std::string path = folder_;
        if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            path += (i ? "\\" : "") + parts[i];
            auto it = known_.find(path);
            if (it == known_.end()) it = known_.emplace(path, io_.isLink(io_.context, path) != 0).first;
            if (it->second) return true;
        }
        return false;
    }

private:
    const SetupIo& io_;
    const std::string& folder_;
    std::map<std::string, bool> known_;
};

void StartCompanion(const UninstallState& state, const SetupIo& io, const std::string& name, unsigned long* exitCode)
{
    io.startProgram(io.context, state.folder + name, "", state.folder, kProgramWait, exitCode);
}

}  // namespace

// The GUID in the form the installer writes it, "{" 8-4-4-4-12 hexadecimal
// digits "}": one key name, so the tool key it names lies inside the vendor key.
bool IsToolKeyGuid(const std::string& guid)
{
    static const char kForm[] = "{........-....-....-....-............}";
    if (guid.size() != sizeof kForm - 1) return false;
    for (std::size_t i = 0; i < guid.size(); ++i) {
        const char c = guid[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (kForm[i] == '.' ? !hex : c != kForm[i]) return false;
    }
    return true;
}

bool IsPlainRelativePath(const std::string& value)
{
    if (value.empty() || value.find(':') != std::string::npos || value[0] == '\\' || value[0] == '/') return false;
    std::vector<std::string> parts;
    return ResolvedParts(value, parts) && !parts.empty();
}

std::vector<std::string> TaskFields(const std::string& task)
{
    const std::vector<std::string_view> fields = TextSplit(task, '|');
    return std::vector<std::string>(fields.begin(), fields.end());
}

int RecordFlag(long value) { return (static_cast<unsigned long>(value) & 0xFFu) != 0 ? 1 : 0; }

void SetUninstallerPath(UninstallState& state, const std::string& programFile)
{
    state.programFile = programFile;
    state.folder = FolderPart(programFile);
    state.recordPath = state.folder + kRecordFileName;
}

const std::string& UninstallTextDefault(int languageIndex) { return kTextDefaults[languageIndex]; }

void BuildUninstallTexts(UninstallState& state)
{
    const UninstallRecord& r = state.record;
    for (int i = 0; i < kRecordLanguageKeys; ++i) state.texts[kTextSlot[i]] = r.language[i];
    state.texts[kUtProgramName] = r.progName;
    state.texts[kUtProgram] =
        r.progName + (r.version.empty() ? "" : " (" + state.texts[kUtVersion] + " " + r.version + ")");
    state.texts[kUtCloseProgram] = TextReplaceAll(state.texts[kUtCloseProgram], "$Titel", r.progName);
}

int LoadUninstallTexts(UninstallState& state)
{
    UninstallRecord record;
    for (int i = 0; i < kRecordLanguageKeys; ++i) record.language[i] = kTextDefaults[i];
    const int read = ReadUninstallRecord(state.recordPath, record);
    if (!record.progDir.empty() && record.progDir.back() != '\\') record.progDir += '\\';
    state.record = record;
    state.script = RecordFlag(record.script);
    state.noDelAll = state.folder == record.progDir ? RecordFlag(record.noDelAll) : 0;
    state.loginAdmin = RecordFlag(record.loginAdmin);
    BuildUninstallTexts(state);
    return read;
}

int UninstallStartup(UninstallState& state, const SetupIo& io)
{
    if (!io.fileExistsNonEmpty(io.context, state.recordPath)) {
        io.messageBox(io.context, kErrorTitle, "Could not find 'uninstall.dat':\n" + state.recordPath, kBoxErrorOk);
        return 0;
    }
    LoadUninstallTexts(state);
    if (io.programRunning(io.context, state.record.mutexString, state.record.progExe)) {
        io.messageBox(io.context, state.texts[kUtTitle], TextReplaceAll(state.texts[kUtCloseProgram], "|", "\n"),
                      kBoxWarningOk);
        return 0;
    }
    if (io.fileExistsNonEmpty(io.context, state.folder + "Uninstall1.exe")) {
        unsigned long code = 0;
        StartCompanion(state, io, "Uninstall1.exe", &code);
        if (code == 1) return 0;
    }
    if (state.script) {
        if (io.fileExistsNonEmpty(io.context, state.folder + "Uninstall.vbs"))
            RunUninstallScript(state, io, state.folder + "Uninstall.vbs");
        else if (io.fileExistsNonEmpty(io.context, state.folder + "Uninstall.js"))
            RunUninstallScript(state, io, state.folder + "Uninstall.js");
    }
    return 1;
}

void UndoUserTask(const UninstallState& /*state*/, const SetupIo& io, const std::string& task)
{
    const std::vector<std::string> f = TaskFields(task);
    auto field = [&f](std::size_t n) { return n <= f.size() ? f[n - 1] : std::string(); };
    const int32_t type = TaskNumber(field(1));
    if (type >= kTaskDesktopLink && type <= kTaskFileCopy) {
        const std::string path = TextTrimSpaces(field(2));
        if (IsFullPath(path) && io.fileExistsNonEmpty(io.context, path)) {
            Status(io, path);
            io.deleteFile(io.context, path);
        }
    } else if (type == kTaskRegistryString) {
        const uint32_t root = static_cast<uint32_t>(TaskNumber(field(2)));
        const std::string key = field(3), name = field(4);
        if (!IsKnownRootKey(root) || key.empty()) return;
        Status(io, "...\\" + key + "\\" + name);
        io.regRemoveValue(io.context, root, key, name);
        RemoveKeyWhenEmpty(io, root, key);
    } else if (type == kTaskLibrary) {
        // regsvr32 always from the system folder; the record's folder is not used.
        const std::string library = field(3);
        const std::string system = io.specialFolder(io.context, kFolderSystem);
        if (system.empty() || !IsFullPath(library) || library.find('"') != std::string::npos) return;
        Status(io, library);
        unsigned long code = 0;
        io.startProgram(io.context, AddBackslash(system) + "regsvr32.exe", "/S /U \"" + library + "\"",
                        ProgramFolderOf(library), kProgramWait, &code);
    } else if (type == kTaskAssociation) {
        RemoveAssociation(io, field(2), field(3));
    }
}

void RemoveUninstallEntry(const UninstallState& state, const SetupIo& io, const std::string& name)
{
    if (name.empty()) return;
    const std::string key = kUninstallParent + name;
    if (!IsOwnUninstallCommand(state, io.regReadString(io.context, kUninstallRoot, key, "UninstallString"))) return;
    Status(io, key);
    for (const char* value : {"DisplayName", "DisplayIcon", "Publisher", "URLInfoAbout", "Contact", "UninstallString"})
        io.regRemoveValue(io.context, kUninstallRoot, key, value);
    io.regRemoveKey(io.context, kUninstallRoot, key);
}

int RemoveListedFiles(UninstallState& state, const SetupIo& io)
{
    if (!io.fileExistsNonEmpty(io.context, state.folder + state.record.progExe)) return 0;
    int result = 0;
    LinkCheck links(io, state.folder);
    for (const std::string& value : state.record.files) {
        io.keepAnswering(io.context);
        if (!IsPlainRelativePath(value) || links.Passes(value)) continue;
        const std::string path = state.folder + value;
        if (io.deleteFile(io.context, path)) {
            Status(io, path);
            result = 1;
        }
    }
    for (const std::string& value : state.record.dirs) {
        io.keepAnswering(io.context);
        if (!IsPlainRelativePath(value) || links.Passes(value)) continue;
        const std::string dir = state.folder + value;
        // A folder that is not there counts as empty and has nothing to remove.
        if (!io.folderExists(io.context, dir)) {
            Status(io, dir + "*.*");
            continue;
        }
        if (io.isProtectedFolder(io.context, dir) || !io.isDirectoryEmpty(io.context, dir)) continue;
        Status(io, dir + "*.*");
        RemoveFolderChecked(io, dir, 0, 0);
    }
    return result;
}

int RemoveAllFiles(UninstallState& state, const SetupIo& io)
{
    const std::string program = state.folder + state.record.progExe;
    if (!io.fileExistsNonEmpty(io.context, program)) return 0;
    // Started through a link to the program folder: the folder's removal
    // would take the link away (or nothing) and leave every file behind it.
    if (!state.folder.empty() && io.isLink(io.context, state.folder.substr(0, state.folder.size() - 1))) return 0;
    LinkCheck links(io, state.folder);
    for (const std::string& value : state.record.dirs) {
        io.keepAnswering(io.context);
        if (!IsPlainRelativePath(value) || links.Passes(value)) continue;
        const std::string dir = state.folder + value;
        if (!io.folderExists(io.context, dir)) {
            Status(io, dir + "*.*");  // nothing there to remove
            continue;
        }
        if (io.isProtectedFolder(io.context, dir)) continue;
        Status(io, dir + "*.*");
        RemoveFolderChecked(io, dir, 1, 1);
    }
    Status(io, state.folder + "*.*");
    RemoveFolderChecked(io, state.folder, 0, 1);
    // The folder itself stays (the running uninstaller, unlisted subfolders);
    // the program file must be gone.
    return io.fileExistsNonEmpty(io.context, program) ? 0 : 1;
}

void UninstallRun(UninstallState& state, const SetupIo& io)
{
    const UninstallRecord& r = state.record;
    for (const std::string& link : r.startMenuLinks) {
        if (!IsFullPath(link)) continue;
        Status(io, link);
        io.deleteFile(io.context, link);
    }
    if (IsFullPath(r.desktopIcon)) {
        Status(io, r.desktopIcon);
        io.deleteFile(io.context, r.desktopIcon);
    }
    if (state.deleteAll && IsToolKeyGuid(r.guid)) {
        const std::string key = ToolKeyPath(r.guid);
        Status(io, key);
        for (const char* value : {"InstallDir", "StartMenu", "DesktopIcon"})
            io.regRemoveValue(io.context, kToolKeyRoot, key, value);
        io.regRemoveKey(io.context, kToolKeyRoot, key);
        RemoveKeyWhenEmpty(io, kToolKeyRoot, kToolKeyVendor);
    }
    for (const std::string& task : r.tasks) UndoUserTask(state, io, task);
    if (!r.startMenu.empty() && IsCleanFullPath(r.startMenu) && IsBelowProgramsMenu(io, r.startMenu) &&
        !io.isProtectedFolder(io.context, r.startMenu) && io.isDirectoryEmpty(io.context, r.startMenu)) {
        Status(io, r.startMenu);
        RemoveFolderChecked(io, r.startMenu, 0, 0);
    }
    if (io.fileExistsNonEmpty(io.context, state.folder + "Uninstall2.exe")) {
        unsigned long code = 0;
        StartCompanion(state, io, "Uninstall2.exe", &code);
    }
    const bool root = state.folder.size() >= 2 && state.folder.compare(state.folder.size() - 2, 2, ":\\") == 0;
    if (root || io.isProtectedFolder(io.context, state.folder))
        state.removalResult = 0;
    else
        state.removalResult = state.deleteAll ? RemoveAllFiles(state, io) : RemoveListedFiles(state, io);
    if (state.removalResult == 0) {
        io.messageBox(io.context, " " + state.texts[kUtTitle], state.texts[kUtError], kBoxErrorOk);
        state.quit = 1;
    }
    RemoveUninstallEntry(state, io, r.guid.empty() ? r.progLink : r.guid);
    Status(io, state.texts[kUtCompleted]);
}

void UninstallReady(UninstallState& state, const SetupIo& io)
{
    for (const std::string& name :
         {std::string(kRecordFileName), std::string("Uninstall.vbs"), std::string("Uninstall.js"),
          std::string("Uninstall1.exe"), std::string("Uninstall2.exe")})
        io.deleteFile(io.context, state.folder + name);
    StartSelfDelete(state, io);
    state.quit = 1;
}

std::vector<std::pair<std::string, std::string>> UninstallScriptConstants(const UninstallState& state)
{
    return {{"akProgDir", state.folder}, {"akStartMenuDir", state.record.startMenu}, {"akGUID", state.record.guid}};
}

int RunUninstallScript(const UninstallState& state, const SetupIo& io, const std::string& path)
{
    return io.runScript(io.context, path, UninstallScriptConstants(state));
}

std::string SelfDeleteBatchPath(const std::string& programFile)
{
    const char d = programFile.empty() ? 0 : programFile[0];
    if (programFile.size() < 3 || !((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) || programFile[1] != ':' ||
        programFile[2] != '\\')
        return "";
    return std::string(1, d) + ":\\" + kBatchName;
}

namespace {

// A path part ending in a blank or a dot: the system drops that character,
// so the text names another file or folder than the one it spells.
bool HasPartTheSystemRenames(const std::string& path)
{
    for (std::size_t i = 0; i < path.size(); ++i) {
        const bool partEnds = i + 1 == path.size() || path[i + 1] == '\\' || path[i + 1] == '/';
        if (partEnds && (path[i] == ' ' || path[i] == '.')) return true;
    }
    return false;
}

}  // namespace

std::string SelfDeleteBatchText(const std::string& programFile, const std::string& folder, const std::string& batchFile)
{
    // A path that filled the system's 260-character area may have been cut off.
    if (programFile.size() >= 260 || batchFile.size() >= 260) return "";
    const std::string batch = batchFile.empty() ? SelfDeleteBatchPath(programFile) : batchFile;
    if (batch.empty() || SelfDeleteBatchPath(batch).empty()) return "";
    std::string dir = folder;
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    if (!dir.empty() && IsRootFolder(dir)) return "";
    // Inside double quotes cmd still acts on a quote, a line end and "%"
    // (doubled below); a path holding the first two is not written at all.
    for (char c : programFile + dir + batch)
        if (c == '"' || static_cast<unsigned char>(c) < 32) return "";
    // The batch names each path exactly or not at all.
    if (HasPartTheSystemRenames(programFile) || HasPartTheSystemRenames(dir) || HasPartTheSystemRenames(batch))
        return "";
    // cmd expands "%" even inside double quotes.
    const std::string exe = "\"" + TextReplaceAll(programFile, "%", "%%") + "\"";
    const std::string crlf = "\r\n";
    std::string text = "cd \\" + crlf;
    text += "set uninstTries=0" + crlf;
    text += ":DeleteFile" + crlf;
    text += "del " + exe + crlf;
    text += "if not exist " + exe + " goto Deleted" + crlf;
    text += "set /a uninstTries=uninstTries+1" + crlf;
    text += "if %uninstTries% geq " + std::to_string(kBatchTries) + " goto Deleted" + crlf;
    text += "ping -n 2 127.0.0.1 >nul" + crlf;
    text += "goto DeleteFile" + crlf;
    text += ":Deleted" + crlf;
    if (!dir.empty()) text += "rd \"" + TextReplaceAll(dir, "%", "%%") + "\"" + crlf;
    // At the drive's root the batch's name holds no blank; elsewhere it is quoted.
    text += "del " + (batchFile.empty() ? batch : "\"" + TextReplaceAll(batch, "%", "%%") + "\"") + crlf;
    text += "exit" + crlf;
    return text;
}

void StartSelfDelete(const UninstallState& state, const SetupIo& io)
{
    // The paths as the batch can hold them (the OEM code page); where neither
    // the path nor its short form can be held, no batch: the folder stays.
    const std::string programFile = io.batchPath(io.context, state.programFile, kPathInBatch);
    const std::string folder =
        state.folder.empty() ? std::string() : io.batchPath(io.context, state.folder, kPathInBatch);
    if (programFile.empty() || (folder.empty() && !state.folder.empty())) return;
    const std::string text = SelfDeleteBatchText(programFile, folder);
    if (text.empty()) return;
    std::string batch = SelfDeleteBatchPath(programFile);
    if (!io.writeBatch(io.context, batch, text)) {
        // An ordinary user may not write to the drive's root: the batch goes
        // into the user's temporary folder and deletes itself there. cmd
        // expands "%...%" in the path it starts a batch through, so another
        // batch would run: that path holds no "%" (the folder's short form),
        // or no batch is written.
        const std::string temp = io.tempFolder(io.context);
        const std::string tempForm = temp.empty() ? std::string() : io.batchPath(io.context, temp, kPathStartsBatch);
        if (tempForm.empty() || tempForm.find('%') != std::string::npos) return;
        batch = AddBackslash(tempForm) + kBatchName;
        const std::string tempText = SelfDeleteBatchText(programFile, folder, batch);
        if (tempText.empty() || !io.writeBatch(io.context, batch, tempText)) return;
    }
    // The batch's own working folder could not be removed: it runs in the drive's root.
    io.startBatch(io.context, batch, batch.substr(0, 3));
}
