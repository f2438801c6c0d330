// The install steps and the install sequence that the wizard's Install
// button runs: every install step in order, each reported in the install log,
// with the window kept painted in between. The quiet install walks the same
// list of steps without a window. The steps reach the window through
// InstallPageUi and the other modules through InstallSteps, so they run
// natively in tests.
#pragma once
#include <string>

#include "setup_io.h"
#include "wizard_controls.h"

struct InstallState;

// The wizard window as the sequence sees it. A page built from nothing is
// the quiet install's: no window, and every call does nothing.
struct InstallPageUi {
    void* context = nullptr;
    void (*show)(void* context, int control, int visible) = DoesNothing();
    void (*setText)(void* context, int control, const std::string& text) = DoesNothing();
    std::string (*text)(void* context, int control) = DoesNothing();
    int (*checked)(void* context, int control) = DoesNothing();
    void (*setChecked)(void* context, int control, int checked) = DoesNothing();
    // The install log: a line at its end; a line replaced (index from 0).
    void (*appendLog)(void* context, const std::string& line) = DoesNothing();
    void (*setLogLine)(void* context, int index, const std::string& line) = DoesNothing();
    // Paints what waits to be painted and drops the user's input meanwhile.
    void (*drain)(void* context) = DoesNothing();
    // The progress bar (0..100).
    void (*progress)(void* context, int percent) = DoesNothing();
};

// Progress of the program-file extraction, 0..100.
using InstallProgress = void (*)(void* context, int percent);

// The install steps owned by other modules. A step left out does nothing.
struct InstallSteps {
    // Makes the installation folder and extracts setup.zip into it,
    // reporting its own failures.
    int (*installProgramFiles)(InstallState& state, const SetupIo& io, InstallProgress progress,
                               void* progressContext) = DoesNothing();
    // The uninstall entry: link name, display name, publisher, web address,
    // contact, display icon, uninstall command.
    int (*writeUninstallEntry)(InstallState& state, const SetupIo& io, const std::string& linkName,
                               const std::string& displayName, const std::string& publisher, const std::string& web,
                               const std::string& contact, const std::string& displayIcon,
                               const std::string& uninstallCommand) = DoesNothing();
    // The start-menu folder (relative to the user's Programs menu, ending in
    // "\") and its links; sets state.startMenuDir.
    int (*createStartMenuEntries)(InstallState& state, const SetupIo& io, const std::string& folder) = DoesNothing();
    int (*runUserTasks)(InstallState& state, const SetupIo& io) = DoesNothing();
    int (*writeUninstallRecord)(InstallState& state, const SetupIo& io) = DoesNothing();
    // The setup script at path with the installer's four constants.
    int (*runSetupScript)(const InstallState& state, const SetupIo& io, const std::string& path) = DoesNothing();
    // The installation-folder check before anything is installed: 1 go on,
    // 0 refused (the check tells the user why). Left out, every folder goes.
    int (*checkInstallFolder)(InstallState& state, const SetupIo& io, const std::string& folder) = AnyInstallFolder;

    static int AnyInstallFolder(InstallState&, const SetupIo&, const std::string&) { return 1; }
};

// The steps of this build (the real modules).
const InstallSteps& RealInstallSteps();

// The setup-script step of this build: runs the script at path with the
// installer's four constants (akProgDir, akSetupDir, akStartMenuDir, akGUID):
// 1 handed to the script control, 0 not.
int RunSetupScript(const InstallState& state, const SetupIo& io, const std::string& path);

// One walk of the install steps. The wizard's install and the quiet install
// walk the same steps in the same order; what sets them apart is said here,
// filled in by each before the walk.
struct InstallRun {
    InstallRun(InstallState& runState, const SetupIo& runIo, const InstallSteps& runSteps, const InstallPageUi& runPage)
        : state(runState), io(runIo), steps(runSteps), page(runPage)
    {
    }
    InstallState& state;
    const SetupIo io;
    const InstallSteps steps;
    // Where each step is reported in the log and the window kept painted:
    // the wizard's install page; the quiet install's page does nothing.
    const InstallPageUi page;

    // The choices: the wizard's from its pages, the quiet install's from the
    // settings. The start-menu flag is state.settings.startMenu in both.
    bool desktopLink = false;     // a desktop link, when there is a desktop folder
    std::string startMenuFolder;  // as handed to createStartMenuEntries
    // Only the wizard keeps the choices in the tool key for the next install;
    // startMenuField is its start-menu field as the user left it.
    bool writeToolKey = false;
    std::string startMenuField;
    // The wizard runs the setup script only when the file has content; the
    // quiet install whenever one is named.
    bool scriptNeedsContent = false;
};

// The install steps in their order: program files, uninstall entry, desktop
// link, start-menu entries, tool key, user tasks, uninstall record, setup
// script.
void RunInstallSteps(const InstallRun& run);

// Whether the installation folder in field 19 may be installed to (the
// check of InstallSteps). Called before the sequence.
int InstallFolderAccepted(InstallState& state, const SetupIo& io, const InstallSteps& steps, const InstallPageUi& ui);

// Whether ProgExe names a program: its extension, lower-cased, is "exe".
bool ProgExeIsProgram(const std::string& progExe);

// The whole sequence, from hiding the prompt to showing Finish.
void RunInstallSequence(InstallState& state, const SetupIo& io, const InstallSteps& steps, const InstallPageUi& ui);
