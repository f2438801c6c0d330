#include "quiet_install.h"

#include <utility>
#include <vector>

#include "folders.h"
#include "installer.h"
#include "pref.h"
#include "program_files.h"
#include "setup_io.h"
#include "shortcuts.h"
#include "uninstall_record.h"
#include "user_tasks.h"

namespace {

constexpr int kFolderDesktop = 0;

void ReadContact(InstallState& state)
{
    PrefOpen(state.setupIni);
    PrefSelectGroup("Info");
    state.author = PrefReadString("Author", "");
    state.email = PrefReadString("EMail", "");
    PrefClose();
}

}  // namespace

int RunSetupScript(const InstallState& state, const SetupIo& io, const std::string& path)
{
    const std::vector<std::pair<std::string, std::string>> constants = {
        {"akProgDir", state.installDir},
        {"akSetupDir", state.setupFolder},
        {"akStartMenuDir", state.startMenuDir},
        {"akGUID", state.guid},
    };
    return io.runScript ? io.runScript(io.context, path, constants) : 0;
}

int QuietInstall(InstallState& state, const SetupIo& io)
{
    ReadSettings(state, io);
    state.settings.startProg = 0;
    state.installDir = AddBackslash(state.settings.installFolder);
    if (!AcceptInstallFolder(io, state.texts, state.installDir)) {
        // Nothing is installed; only the setup folder goes.
        DeleteSetupFolder(state, io);
        return 0;
    }
    io.setEnvironment(io.context, "InstallDir", state.installDir);

    InstallProgramFiles(state, io, nullptr);

    ReadContact(state);
    const SetupSettings& s = state.settings;
    if (!s.progLink.empty() && s.noUninstall == 0)
        WriteUninstallEntry(state, io, s.progLink, state.titel + "  " + state.version, state.author, s.web, state.email,
                            state.installDir + state.progExe, state.installDir + "uninstall.exe");

    if (s.desktop != 0) {
        const std::string desktop = io.specialFolder(io.context, kFolderDesktop);
        if (!desktop.empty()) {
            state.desktopLink = AddBackslash(desktop) + s.progLink + ".lnk";
            io.createShortcut(io.context, state.installDir + state.progExe, state.desktopLink, state.installDir, "", 1,
                              "", 0, "|", 0);
        }
    }
    if (s.startMenu != 0) CreateStartMenuEntries(state, io, s.startMenuFolder);

    RunUserTasks(state, io);
    if (s.noUninstall == 0) WriteUninstallRecord(state, io);
    if (!s.scriptFile.empty()) RunSetupScript(state, io, state.setupFolder + s.scriptFile);

    RunAfterAK(state, io);
    DeleteSetupFolder(state, io);
    if (s.reboot) io.promptReboot(io.context);
    return 0;
}
