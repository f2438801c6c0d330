// The outside world of the install and uninstall sequences: files, registry,
// links, processes, scripts, message boxes and the two system prompts, reached
// through one table of functions. The programs use the real table
// (RealSetupIo); tests give the sequences a fake that records the calls, so
// the order of the steps is checked natively.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ExtractProgress;  // setup/program_files.h

// Message box kinds, as the sequences ask for them.
enum SetupBoxKind {
    kBoxErrorOk = 0,          // OK, error icon
    kBoxWarningOkCancel = 1,  // OK and Cancel, warning icon, Cancel default
    kBoxQuestionYesNo = 2,    // Yes and No, question icon
    kBoxWarningOk = 3,        // OK, warning icon
};
// Message box answers.
enum SetupBoxAnswer { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

// How StartProgram treats the started program.
enum ProgramWait {
    kProgramNoWait = 0,  // start and release at once
    kProgramWait = 1,    // wait for its end, read its exit code
    kProgramHold = 2,    // keep its handle (HeldProgram* calls)
};

struct SetupIo {
    void* context = nullptr;

    // Files and folders.
    int (*fileExistsNonEmpty)(void* context, const std::string& path) = nullptr;
    int (*folderExists)(void* context, const std::string& path) = nullptr;
    int (*makePath)(void* context, const std::string& path) = nullptr;
    int (*createFolder)(void* context, const std::string& path) = nullptr;
    int (*removeFolder)(void* context, const std::string& folder, const std::string& pattern, int recursive,
                        int forced) = nullptr;
    // The folder of a folder code ("" when it cannot be found), ending in "\".
    std::string (*specialFolder)(void* context, int code) = nullptr;

    // Environment of the programs started from here on.
    void (*setEnvironment)(void* context, const std::string& name, const std::string& value) = nullptr;

    // Registry (roots as numbers, 0x80000000 and up).
    int (*regWriteString)(void* context, uint32_t root, const std::string& key, const std::string& name,
                          const std::string& text) = nullptr;
    std::string (*regReadString)(void* context, uint32_t root, const std::string& key,
                                 const std::string& name) = nullptr;

    // Programs. StartProgram: 1 started (exit code filled when waited for),
    // 0 when neither the process nor the shell could start it.
    int (*startProgram)(void* context, const std::string& path, const std::string& params, const std::string& folder,
                        int wait, unsigned long* exitCode) = nullptr;
    // The one held program (WhileAK.exe): whether it still runs, end it,
    // release its handle.
    int (*heldProgramRunning)(void* context) = nullptr;
    void (*endHeldProgram)(void* context) = nullptr;
    void (*releaseHeldProgram)(void* context) = nullptr;
    void (*pause)(void* context, int milliseconds) = nullptr;

    // The running-program check (mutex name, else the process list).
    int (*programRunning)(void* context, const std::string& mutexName, const std::string& progExe) = nullptr;

    // Message box: returns a SetupBoxAnswer.
    int (*messageBox)(void* context, const std::string& title, const std::string& text, int kind) = nullptr;

    // Administrator test and the login window (the logon state lives with the caller).
    int (*isAdministrator)(void* context) = nullptr;
    void (*runLogin)(void* context) = nullptr;

    // The system's restart prompt.
    void (*promptReboot)(void* context) = nullptr;

    // User tasks.
    // A shell link with the nine arguments of CreateShortcut: 1 when the link
    // object was made (the save was asked for), 0 when not. iconPath "|" =
    // the target's own icon; iconIndex -1 = 0.
    int (*createShortcut)(void* context, const std::string& target, const std::string& linkPath,
                          const std::string& workingFolder, const std::string& arguments, int32_t showState,
                          const std::string& description, int32_t hotkey, const std::string& iconPath,
                          int32_t iconIndex) = nullptr;
    // Copies source to target; asks first (the file-version window) when the
    // target exists. 1 copied; 0 declined, the window failed or the copy
    // failed.
    int (*copyOrAskFile)(void* context, const std::string& source, const std::string& target) = nullptr;
    // Sets key = value in group ("" = no group) of the INI file, created when
    // missing; 1 written, 0 when the file is left alone (UTF-16 or binary,
    // see WriteIniEntry) or cannot be written.
    int (*writeIniString)(void* context, const std::string& file, const std::string& group, const std::string& key,
                          const std::string& value) = nullptr;
    // The Windows version test: (GetVersion() & 0x00FF0000) != 0 gives 1
    // (the Applications layout of file associations), else 0.
    int (*windowsVersionTest)(void* context) = nullptr;

    // The full form of a path as the system makes it (current drive and
    // folder put in front of a relative one); "" when it cannot be made.
    std::string (*fullPath)(void* context, const std::string& path) = nullptr;
    // 1 for a drive root, a share root or one of the system's own folders
    // (Program Files, Windows, System, Common Files, AppData, Documents,
    // Desktop, Programs, Startup, Fonts) that nothing may be installed into.
    int (*isProtectedFolder)(void* context, const std::string& fullFolder) = nullptr;
    // Runs a script file with the named constants in front of it: 1 when it
    // was handed to the script control, 0 when not.
    int (*runScript)(void* context, const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& constants) = nullptr;
    // The installer's program files: extracts setup.zip of the setup folder
    // into target, leaving out the extensions of skipList; progress may be
    // null. 1 all extracted or skipped, 0 at least one entry failed.
    int (*extractProgramFiles)(void* context, const std::string& target, const std::string& skipList,
                               const ExtractProgress* progress) = nullptr;
    // Removal (the uninstaller).
    // Deletes one file: 1 deleted, 0 not.
    int (*deleteFile)(void* context, const std::string& path) = nullptr;
    // 1 when the folder holds nothing or does not exist (see IsDirectoryEmpty).
    int (*isDirectoryEmpty)(void* context, const std::string& folder) = nullptr;
    // Registry removal: one value of an existing key (never created), one key
    // without subkeys with its values; 1 removed, 0 not.
    int (*regRemoveValue)(void* context, uint32_t root, const std::string& key, const std::string& name) = nullptr;
    int (*regRemoveKey)(void* context, uint32_t root, const std::string& key) = nullptr;
    // 1 when the key exists and holds neither values nor subkeys.
    int (*regKeyEmpty)(void* context, uint32_t root, const std::string& key) = nullptr;
    // A path in a form that a batch file holds faithfully: the path itself
    // when its OEM code-page form reads back unchanged, else the short (8.3)
    // form of the existing path when that one does; "" when neither does.
    std::string (*batchPath)(void* context, const std::string& path) = nullptr;
    // Writes a batch file anew (an existing file or link of that name is
    // deleted first, the file created new), its text turned into the OEM
    // code page; 1 written, 0 not (nothing is left then; also when the OEM
    // form of the text does not read back as the text itself).
    int (*writeBatch)(void* context, const std::string& path, const std::string& text) = nullptr;
    // Starts a batch file hidden with the given working folder, not waiting.
    int (*startBatch)(void* context, const std::string& path, const std::string& folder) = nullptr;
    // The status line of the program's window.
    void (*showStatus)(void* context, const std::string& text) = nullptr;
};

// The table that the programs use: every member calls the real module.
const SetupIo& RealSetupIo();
