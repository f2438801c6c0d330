// The install sequence that the wizard's Install button runs: every install
// step in order, each reported in the install log, with the window kept
// painted in between. It reaches the window through InstallPageUi and the
// steps of other modules through InstallSteps, so it runs natively in tests.
#pragma once
#include <string>

#include "wizard_controls.h"

struct InstallState;
struct SetupIo;

// The wizard window as the sequence sees it.
struct InstallPageUi {
    void* context = nullptr;
    void (*show)(void* context, int control, int visible) = nullptr;
    void (*setText)(void* context, int control, const std::string& text) = nullptr;
    std::string (*text)(void* context, int control) = nullptr;
    int (*checked)(void* context, int control) = nullptr;
    void (*setChecked)(void* context, int control, int checked) = nullptr;
    // The install log: a line at its end; a line replaced (index from 0).
    void (*appendLog)(void* context, const std::string& line) = nullptr;
    void (*setLogLine)(void* context, int index, const std::string& line) = nullptr;
    // Paints what waits to be painted and drops the user's input meanwhile.
    void (*drain)(void* context) = nullptr;
    // The progress bar (0..100).
    void (*progress)(void* context, int percent) = nullptr;
};

// Progress of the program-file extraction, 0..100.
using InstallProgress = void (*)(void* context, int percent);

// The install steps owned by other modules. A missing step is skipped.
struct InstallSteps {
    // Makes the installation folder and extracts setup.zip into it,
    // reporting its own failures.
    int (*installProgramFiles)(InstallState& state, const SetupIo& io, InstallProgress progress,
                               void* progressContext) = nullptr;
    // The uninstall entry: link name, display name, publisher, web address,
    // contact, display icon, uninstall command.
    int (*writeUninstallEntry)(InstallState& state, const SetupIo& io, const std::string& linkName,
                               const std::string& displayName, const std::string& publisher, const std::string& web,
                               const std::string& contact, const std::string& displayIcon,
                               const std::string& uninstallCommand) = nullptr;
    // The start-menu folder (relative to the user's Programs menu, ending in
    // "\") and its links; sets state.startMenuDir.
    int (*createStartMenuEntries)(InstallState& state, const SetupIo& io, const std::string& folder) = nullptr;
    int (*runUserTasks)(InstallState& state, const SetupIo& io) = nullptr;
    int (*writeUninstallRecord)(InstallState& state, const SetupIo& io) = nullptr;
    // The setup script at path with the installer's four constants.
    int (*runSetupScript)(InstallState& state, const std::string& path) = nullptr;
    // The installation-folder check before anything is installed: 1 go on,
    // 0 refused (the check tells the user why).
    int (*checkInstallFolder)(InstallState& state, const SetupIo& io, const std::string& folder) = nullptr;
};

// The steps of this build (the real modules).
const InstallSteps& RealInstallSteps();

// The installer's four script constants for a setup script.
int RunSetupScript(InstallState& state, const std::string& path);

// Whether the installation folder in field 19 may be installed to (the
// check of InstallSteps, when there is one). Called before the sequence.
int InstallFolderAccepted(InstallState& state, const SetupIo& io, const InstallSteps& steps, const InstallPageUi& ui);

// The whole sequence, from hiding the prompt to showing Finish.
void RunInstallSequence(InstallState& state, const SetupIo& io, const InstallSteps& steps, const InstallPageUi& ui);
