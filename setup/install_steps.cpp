// The install steps of this build: the real modules behind InstallSteps, for
// the wizard's install sequence and the quiet install.
#include <string>
#include <utility>
#include <vector>

#include "install_sequence.h"
#include "installer.h"
#include "program_files.h"
#include "setup_io.h"
#include "shortcuts.h"
#include "uninstall_record.h"
#include "user_tasks.h"

namespace {

// Wraps the sequence's plain callback and its context in the ExtractProgress record that
// InstallProgramFiles takes. The record is local, so it is valid only during this call.
int InstallProgramFilesStep(InstallState& state, const SetupIo& io, InstallProgress progress, void* context)
{
    ExtractProgress report;
    report.context = context;
    report.setPercent = progress;
    return InstallProgramFiles(state, io, &report);
}

int WriteUninstallEntryStep(InstallState& state, const SetupIo& io, const std::string& linkName,
                            const std::string& displayName, const std::string& publisher, const std::string& web,
                            const std::string& contact, const std::string& displayIcon,
                            const std::string& uninstallCommand)
{
    return WriteUninstallEntry(state, io, linkName, displayName, publisher, web, contact, displayIcon,
                               uninstallCommand);
}

int CheckInstallFolderStep(InstallState& state, const SetupIo& io, const std::string& folder)
{
    // A local copy is handed over, so whatever AcceptInstallFolder does with it never reaches the
    // caller's folder string.
    std::string full = folder;
    return AcceptInstallFolder(io, state.texts, full);
}

}  // namespace

int RunSetupScript(const InstallState& state, const SetupIo& io, const std::string& path)
{
    // These are the names the script sees. startMenuDir is filled by the start-menu step, which
    // runs before the script step; installDir is the full path with a trailing backslash.
    const std::vector<std::pair<std::string, std::string>> constants = {
        {"akProgDir", state.installDir},
        {"akSetupDir", state.setupFolder},
        {"akStartMenuDir", state.startMenuDir},
        {"akGUID", state.guid},
    };
    return io.runScript(io.context, path, constants);
}

const InstallSteps& RealInstallSteps()
{
    // The lambda runs once, on the first call (static local initialization). Every member of
    // InstallSteps is assigned here, so none keeps its do-nothing default.
    static const InstallSteps steps = [] {
        InstallSteps s;
        s.installProgramFiles = InstallProgramFilesStep;
        s.writeUninstallEntry = WriteUninstallEntryStep;
        s.createStartMenuEntries = CreateStartMenuEntries;
        s.checkInstallFolder = CheckInstallFolderStep;
        s.runUserTasks = RunUserTasks;
        s.writeUninstallRecord = WriteUninstallRecord;
        s.runSetupScript = RunSetupScript;
        return s;
    }();
    return steps;
}
