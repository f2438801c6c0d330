// The installer's run-wide install state and its main body.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "command_line.h"
#include "logon.h"
#include "settings.h"
#include "texts.h"

// Paths of the start-menu links made, for the uninstall record ("" = not made).
struct StartMenuLinks {
    std::string program, addExe, help, homepage, uninstall;
};

struct InstallState {
    SetupSwitches switches;
    std::string setupFolder;  // temporary folder + GUID + "\"
    std::string programFile;  // the running installer's full path
    std::string setupIni;     // setupFolder + "setup.ini"
    std::string setupExeDir;  // folder of programFile, ends in "\"

    // First pass over setup.ini.
    std::string language, progExe, titel = "--- unkown ---", version, guid, prgSize, mutexString;
    int running = 0;

    SetupSettings settings;
    std::string installDir;    // the installation folder, ends in "\"
    std::string startMenuDir;  // full path of the start-menu folder, or ""
    StartMenuLinks startMenuLinks;
    std::string desktopLink;  // path of the desktop link made, or ""
    // The done-records of the user tasks, in the order they ran (RunUserTasks
    // fills it, WriteUninstallRecord writes it out).
    std::vector<std::string> doneTasks;
    std::string author, email, date;

    int cancelled = 0;       // the wizard's Cancel was pressed
    int32_t quit = 0;        // ends the wizard's event loop
    int8_t wizardPage = 1;   // the wizard's current page, 1 welcome .. 5 install
    int whileAKStarted = 0;  // WhileAK.exe was started and its handle is held
    int installed = 0;       // the wizard's Install sequence has run
    LogonState logon;
    SetupTexts texts;
};

struct SetupIo;

// What only the main body needs besides SetupIo: the facts of this run and
// the steps that live in other modules. A missing step is skipped as its
// failure would be (no package, no language window, no wizard window).
struct InstallerHooks {
    std::string commandTail;  // the command line after the program's name
    std::string programFile;  // full path of the running installer
    std::string tempFolder;   // the user's temporary folder, ending in "\"
    std::string newGuid;      // a fresh GUID in registry form
    unsigned languageId = 0;  // the user's default language identifier

    // Self-extraction of the package appended to programFile into folder:
    // 1 unpacked whole (or there is no package), 0 an entry could not be.
    int (*extractPackage)(const std::string& programFile, const std::string& folder) = nullptr;
    // The language choice window: the chosen entry's file, or "".
    std::string (*chooseLanguage)(const std::string& list) = nullptr;
    // The quiet install (it does its own closing steps).
    int (*quietInstall)(InstallState& state, const SetupIo& io) = nullptr;
    // Opens and runs the wizard until its quit flag is set and closes it:
    // 1, or 0 when its window cannot be made.
    int (*runWizard)(InstallState& state, const SetupIo& io) = nullptr;
    // Returns to the installer's own account (closes the logon token).
    void (*endLogon)(InstallState& state) = nullptr;
};

// The whole run after the modules have started and before they end: command
// line, setup folder, self-extraction, first settings and language texts, the
// running-program check, BeforeAK.exe, then the quiet install or the wizard
// and the finish.
void RunInstaller(InstallState& state, const SetupIo& io, const InstallerHooks& hooks);

// The finish from its given step (1 after the wizard, 2 when its window could
// not be made): logon end, AfterAK.exe, setup-folder deletion, then the
// restart prompt or the installed program.
void FinishInstall(InstallState& state, const SetupIo& io, const InstallerHooks& hooks);

// The companion-program mode allows BeforeAK.exe (modes 1, 2) / AfterAK.exe (1, 3).
bool ModeAllowsBeforeAK(int8_t mode);
bool ModeAllowsAfterAK(int8_t mode);

// Deletes the files directly in the setup folder, then the folder (when its
// path is not empty).
void DeleteSetupFolder(const InstallState& state, const SetupIo& io);

// Runs AfterAK.exe when it exists and the mode allows it (not after Cancel).
void RunAfterAK(const InstallState& state, const SetupIo& io);

// The real table with the installer's own members: its logon state and
// texts (context = the install state), links, the file-version window, INI
// entries and the program files. Windows builds only.
SetupIo InstallerIo(InstallState& state);

// The program's entry: exit code 0 on every path. Windows builds only.
int InstallerMain();
