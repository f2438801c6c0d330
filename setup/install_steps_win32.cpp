// The install steps of this build for the wizard's install sequence.
#include <string>
#include <utility>
#include <vector>

#include "install_sequence.h"
#include "install_steps.h"
#include "installer.h"
#include "script.h"
#include "uninstall_record.h"
#include "user_tasks.h"

int RunSetupScript(InstallState& state, const std::string& path)
{
    const std::vector<std::pair<std::string, std::string>> constants = {
        {"akProgDir", state.installDir},
        {"akSetupDir", state.setupFolder},
        {"akStartMenuDir", state.startMenuDir},
        {"akGUID", state.guid},
    };
    return RunScriptFile(path, constants);
}

const InstallSteps& RealInstallSteps()
{
    static const InstallSteps steps = [] {
        InstallSteps s;
        // MERGE POINT: InstallProgramFiles, WriteUninstallEntry,
        // CreateStartMenuEntries and CheckInstallFolder (install_steps.h)
        // belong to the program-file and link modules; until those are in
        // the build the sequence skips these steps.
        s.installProgramFiles = nullptr;
        s.writeUninstallEntry = nullptr;
        s.createStartMenuEntries = nullptr;
        s.checkInstallFolder = nullptr;
        s.runUserTasks = RunUserTasks;
        s.writeUninstallRecord = WriteUninstallRecord;
        s.runSetupScript = RunSetupScript;
        return s;
    }();
    return steps;
}
