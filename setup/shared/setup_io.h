// The outside world of the install and uninstall sequences: files, registry,
// links, processes, scripts, message boxes and the two system prompts, reached
// through one table of functions. The programs use the real table
// (RealSetupIo), each with its own members filled in (the installer: its
// login window, links, file-version window, INI entries and program files;
// the uninstaller: its status line); a member that a program has no use for
// keeps its default, which does nothing. Tests give the sequences a fake
// that records the calls, so the order of the steps is checked natively.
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
// Where a path that SetupIo::batchPath makes fit for a batch file goes.
enum BatchPathUse {
    kPathInBatch = 0,      // into the batch's text, where a "%" is written doubled
    kPathStartsBatch = 1,  // the batch's own path, handed to cmd: no "%" at all
};
// Message box answers (kAnswerNone: no box could be shown).
enum SetupBoxAnswer { kAnswerNone = 0, kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

// How StartProgram treats the started program.
enum ProgramWait {
    kProgramNoWait = 0,  // start and release at once
    kProgramWait = 1,    // wait for its end, read its exit code
    kProgramHold = 2,    // keep its handle (HeldProgram* calls)
};

// What a member of a table of functions (SetupIo, the install steps and the
// install page) does where a program or a run has no use for it: nothing,
// and the answer that means failure or "no" (0, "", kAnswerNone). It turns
// into a function of any member's type, so that no member of such a table is
// ever null and every caller calls the same way, whoever built the table.
struct DoesNothing {
    template <typename R, typename... Args>
    using Function = R (*)(Args...);
    template <typename R, typename... Args>
    static R Call(Args...)
    {
        return R();
    }
    template <typename R, typename... Args>
    operator Function<R, Args...>() const
    {
        return &Call<R, Args...>;
    }
};
// The one member of SetupIo whose safe answer is not 0: without a test,
// every folder counts as protected (nothing is installed into it or removed
// from it).
inline int EveryFolderProtected(void*, const std::string&) { return 1; }

// Every member is a function (see DoesNothing); context is handed to each.
struct SetupIo {
    void* context = nullptr;

    // Files and folders.
    int (*fileExistsNonEmpty)(void* context, const std::string& path) = DoesNothing();
    int (*folderExists)(void* context, const std::string& path) = DoesNothing();
    int (*makePath)(void* context, const std::string& path) = DoesNothing();
    int (*createFolder)(void* context, const std::string& path) = DoesNothing();
    int (*removeFolder)(void* context, const std::string& folder, const std::string& pattern, int recursive,
                        int forced) = DoesNothing();
    // The folder of a folder code ("" when it cannot be found), ending in "\".
    std::string (*specialFolder)(void* context, int code) = DoesNothing();

    // Environment of the programs started from here on.
    void (*setEnvironment)(void* context, const std::string& name, const std::string& value) = DoesNothing();

    // Registry (roots as numbers, 0x80000000 and up).
    int (*regWriteString)(void* context, uint32_t root, const std::string& key, const std::string& name,
                          const std::string& text) = DoesNothing();
    std::string (*regReadString)(void* context, uint32_t root, const std::string& key,
                                 const std::string& name) = DoesNothing();

    // Programs. StartProgram: 1 started (exit code filled when waited for),
    // 0 when neither the process nor the shell could start it.
    int (*startProgram)(void* context, const std::string& path, const std::string& params, const std::string& folder,
                        ProgramWait wait, unsigned long* exitCode) = DoesNothing();
    // The one held program (WhileAK.exe): whether it still runs, end it,
    // release its handle.
    int (*heldProgramRunning)(void* context) = DoesNothing();
    void (*endHeldProgram)(void* context) = DoesNothing();
    void (*releaseHeldProgram)(void* context) = DoesNothing();
    void (*pause)(void* context, int milliseconds) = DoesNothing();

    // The running-program check (mutex name, else the process list).
    int (*programRunning)(void* context, const std::string& mutexName, const std::string& progExe) = DoesNothing();

    SetupBoxAnswer (*messageBox)(void* context, const std::string& title, const std::string& text,
                                 SetupBoxKind kind) = DoesNothing();

    // Administrator test and the login window (the logon state lives with the caller).
    int (*isAdministrator)(void* context) = DoesNothing();
    void (*runLogin)(void* context) = DoesNothing();

    // The system's restart prompt.
    void (*promptReboot)(void* context) = DoesNothing();

    // User tasks.
    // A shell link with the nine arguments of CreateShortcut: 1 when the link
    // object was made (the save was asked for), 0 when not. iconPath "|" =
    // the target's own icon; iconIndex -1 = 0.
    int (*createShortcut)(void* context, const std::string& target, const std::string& linkPath,
                          const std::string& workingFolder, const std::string& arguments, int32_t showState,
                          const std::string& description, int32_t hotkey, const std::string& iconPath,
                          int32_t iconIndex) = DoesNothing();
    // Copies source to target; asks first (the file-version window) when the
    // target exists. 1 copied; 0 declined, the window failed or the copy
    // failed.
    int (*copyOrAskFile)(void* context, const std::string& source, const std::string& target) = DoesNothing();
    // Sets key = value in group ("" = no group) of the INI file, created when
    // missing; 1 written, 0 when the file is left alone (UTF-16 or binary,
    // see WriteIniEntry) or cannot be written.
    int (*writeIniString)(void* context, const std::string& file, const std::string& group, const std::string& key,
                          const std::string& value) = DoesNothing();
    // The Windows version test: (GetVersion() & 0x00FF0000) != 0 gives 1
    // (the Applications layout of file associations), else 0.
    int (*windowsVersionTest)(void* context) = DoesNothing();

    // The full form of a path as the system makes it (current drive and
    // folder put in front of a relative one); "" when it cannot be made.
    std::string (*fullPath)(void* context, const std::string& path) = DoesNothing();
    // 1 for a drive root, a share root or one of the system's own folders
    // (Program Files, Windows, System, Common Files, AppData, Documents,
    // Desktop, Programs, Startup, Fonts) that nothing may be installed into.
    int (*isProtectedFolder)(void* context, const std::string& fullFolder) = EveryFolderProtected;
    // Runs a script file with the named constants in front of it: 1 when it
    // was handed to the script control, 0 when not.
    int (*runScript)(void* context, const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& constants) = DoesNothing();
    // The installer's program files: extracts setup.zip of the setup folder
    // into target, leaving out the extensions of skipList; progress may be
    // null. 1 all extracted or skipped, 0 at least one entry failed.
    int (*extractProgramFiles)(void* context, const std::string& target, const std::string& skipList,
                               const ExtractProgress* progress) = DoesNothing();
    // Removal (the uninstaller).
    // Deletes one file: 1 deleted, 0 not.
    int (*deleteFile)(void* context, const std::string& path) = DoesNothing();
    // 1 when the folder holds nothing or does not exist (see IsDirectoryEmpty).
    int (*isDirectoryEmpty)(void* context, const std::string& folder) = DoesNothing();
    // Registry removal: one value of an existing key (never created), one key
    // without subkeys with its values; 1 removed, 0 not.
    int (*regRemoveValue)(void* context, uint32_t root, const std::string& key,
                          const std::string& name) = DoesNothing();
    int (*regRemoveKey)(void* context, uint32_t root, const std::string& key) = DoesNothing();
    // 1 when the key exists and holds neither values nor subkeys.
    int (*regKeyEmpty)(void* context, uint32_t root, const std::string& key) = DoesNothing();
    // A path in a form that a batch file holds faithfully: the path itself
    // when its OEM code-page form reads back unchanged, else the short (8.3)
    // form of the existing path when that one does; "" when neither does.
    // For kPathStartsBatch the form also holds no "%": cmd expands "%...%"
    // in the path of the batch it starts, and that path has no escape for it.
    std::string (*batchPath)(void* context, const std::string& path, BatchPathUse use) = DoesNothing();
    // Writes a batch file anew (an existing file or link of that name is
    // deleted first, the file created new), its text turned into the OEM
    // code page; 1 written, 0 not (nothing is left then; also when the OEM
    // form of the text does not read back as the text itself).
    int (*writeBatch)(void* context, const std::string& path, const std::string& text) = DoesNothing();
    // Starts a batch file hidden with the given working folder, not waiting.
    int (*startBatch)(void* context, const std::string& path, const std::string& folder) = DoesNothing();
    // The status line of the program's window.
    void (*showStatus)(void* context, const std::string& text) = DoesNothing();
    // 1 when the path, given without a closing separator, is a junction or a
    // symbolic link itself.
    int (*isLink)(void* context, const std::string& path) = DoesNothing();
    // The user's temporary folder, ending in "\" ("" when there is none).
    std::string (*tempFolder)(void* context) = DoesNothing();
    // Called between the entries of a long step: the program's window
    // handles the messages that wait for it, now and then.
    void (*keepAnswering)(void* context) = DoesNothing();
};

// The table that the programs use: every member calls the real module.
const SetupIo& RealSetupIo();
