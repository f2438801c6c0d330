// The uninstaller: start-up checks, the uninstall run in its fixed order, the
// removal steps and the self-delete batch. Everything here reaches the system
// through SetupIo, so the order and the refusals are checked natively; the
// windows live in uninstall_window_win32.cpp, the program body in
// uninstaller_win32.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "record_format.h"
#include "setup_io.h"

// The uninstall text table: slots 0 to 23 (0, 7, 10, 13 and 23 stay empty).
constexpr int kUninstallTextSlots = 24;
enum UninstallText {
    kUtProgramName = 1,       // the record's program name: the window's title
    kUtTitle = 2,             // "Uninstall Program": the header's title, the boxes' title
    kUtMessage = 3,           // "Program files and registry entries will be removed."
    kUtVersion = 4,           // "Version", before the program's version
    kUtInfo = 5,              // "Remove the following program from your computer:"
    kUtProgram = 6,           // the program name with its version
    kUtDeleteAll = 8,         // the delete-all box
    kUtError = 9,             // "Uninstalling program not possible."
    kUtCompleted = 11,        // "Uninstalling completed." (status line)
    kUtCloseProgram = 12,     // "Close Program '$Titel' first!|Then press OK!"
    kUtLoginTitle = 14,       // "Login as administrator"
    kUtUser = 15,             // "Username:"
    kUtPassword = 16,         // "Password:"
    kUtLoginErrorTitle = 17,  // "Error - Login"
    kUtLoginErrorText = 18,   // the failed-login box's text
    kUtOk = 19,               // "OK"
    kUtCancel = 20,           // "Cancel"
    kUtReady = 21,            // "Ready"
    kUtLogin = 22,            // "Login"
};

// Control numbers of the uninstall window (window 1) and the login window (window 2).
enum UninstallControl {
    kCtlHeader = 1,
    kCtlTitle = 2,
    kCtlMessage = 3,
    kCtlIcon = 4,
    kCtlOk = 5,
    kCtlCancel = 6,
    kCtlReady = 7,
    kCtlInfo = 8,
    kCtlProgram = 9,
    kCtlDeleteAll = 10,
    kCtlUserLabel = 11,
    kCtlUser = 12,
    kCtlPasswordLabel = 13,
    kCtlPassword = 14,
    kCtlLogin = 15,
    kCtlFrame = 16,
};

struct UninstallState {
    std::string programFile;  // full path of the running uninstaller
    std::string folder;       // its folder, ends in "\"
    std::string recordPath;   // folder + "uninstall.dat"
    UninstallRecord record;   // read once at start-up
    std::string texts[kUninstallTextSlots];
    int script = 0, noDelAll = 0, loginAdmin = 0;  // the 8-bit flags
    int deleteAll = 0;                             // the delete-all box as the run found it
    int removalResult = 0;
    int quit = 0;
    void* logonToken = nullptr;
};

// Folder and record path from the program file's full path.
void SetUninstallerPath(UninstallState& state, const std::string& programFile);

// The English defaults of the record's [Language] keys (kRecordLanguageTable order).
const std::string& UninstallTextDefault(int languageIndex);
// Fills the text table from a record that was read over the defaults.
void BuildUninstallTexts(UninstallState& state);
// Reads the record at state.recordPath (over the defaults), takes the flags
// and fills the text table. 1 when it could be read.
int LoadUninstallTexts(UninstallState& state);

// A flag as the record holds it: set when the low 8 bits are not all zero.
int RecordFlag(long value);

// Start-up from the record check to the uninstall script: 1 when the window
// is to open, 0 when the program ends here.
int UninstallStartup(UninstallState& state, const SetupIo& io);

// The uninstall run (OK) after the controls were switched; deleteAll is the
// box's state.
void UninstallRun(UninstallState& state, const SetupIo& io);
// The Ready step.
void UninstallReady(UninstallState& state, const SetupIo& io);

// The tool key is named by a GUID of the installer's form only.
bool IsToolKeyGuid(const std::string& guid);

// Removal steps. Nothing whose path passes through a link below the
// uninstaller's folder is removed; between entries the window keeps answering.
void RemoveAssociation(const SetupIo& io, const std::string& extension, const std::string& appName);
void RemoveUninstallEntry(const UninstallState& state, const SetupIo& io, const std::string& name);
int RemoveListedFiles(UninstallState& state, const SetupIo& io);
// Delete-all: 0 (nothing removed) when the uninstaller's folder is itself a
// link, and 0 when the program file is still there after the removal.
int RemoveAllFiles(UninstallState& state, const SetupIo& io);
void UndoUserTask(const UninstallState& state, const SetupIo& io, const std::string& task);

// The uninstall script with the three constants; 1 handed over, 0 not.
int RunUninstallScript(const UninstallState& state, const SetupIo& io, const std::string& path);
std::vector<std::pair<std::string, std::string>> UninstallScriptConstants(const UninstallState& state);

// The self-delete batch.
// Its path: the program file's drive root + "~~uninst.bat"; "" when the
// program file has no drive letter.
std::string SelfDeleteBatchPath(const std::string& programFile);
// Its text (CP1252, lines ending in CR LF) for the batch forms of the paths
// (SetupIo::batchPath), or "" when no batch may be written: the program file
// or the batch path does not fit into 260 characters, has no drive, a path
// holds a double quote or a control character, or the folder is a root.
// A path part ending in a blank or a dot (which the system drops, so that
// the text would name another folder) gives "" too. batchFile: where the batch
// is written when not at the drive's root (its full path, quoted in the
// batch's last line).
std::string SelfDeleteBatchText(const std::string& programFile, const std::string& folder,
                                const std::string& batchFile = "");
// Written to the drive's root, or, when that cannot be written (an ordinary
// user), to the user's temporary folder, through a form of its path that
// holds no "%" (else no batch).
void StartSelfDelete(const UninstallState& state, const SetupIo& io);

// Path rules.
// A [Files]/[Dirs] value that names something inside the folder: not empty,
// no ":", not starting with "\" or "/", its ".." never leaving the folder and
// not naming the folder itself.
bool IsPlainRelativePath(const std::string& value);
// The fields of a task record, split at "|".
std::vector<std::string> TaskFields(const std::string& task);
