#include "quiet_install.h"

#include "folders.h"
#include "install_sequence.h"
#include "installer.h"
#include "pref.h"
#include "program_files.h"
#include "setup_io.h"

namespace {

void ReadContact(InstallState& state)
{
    PrefOpen(state.setupIni);
    PrefSelectGroup("Info");
    state.author = PrefReadString("Author", "");
    state.email = PrefReadString("EMail", "");
    PrefClose();
}

}  // namespace

int QuietInstall(InstallState& state, const SetupIo& io)
{
    ReadSettings(state, io);
    state.settings.startProg = 0;
    state.installDir = AddBackslash(state.settings.installFolder);
    // A refused folder installs nothing (and is named to no program); the
    // steps after the install run all the same.
    if (AcceptInstallFolder(io, state.texts, state.installDir)) {
        io.setEnvironment(io.context, "InstallDir", state.installDir);
        ReadContact(state);

        // The wizard's steps with the choices from the settings, without a
        // window (a page that does nothing); the tool key stays as it is.
        InstallRun run(state, io, RealInstallSteps(), InstallPageUi());
        run.desktopLink = state.settings.desktop != 0;
        run.startMenuFolder = state.settings.startMenuFolder;
        RunInstallSteps(run);
    }

    RunAfterAK(state, io);
    DeleteSetupFolder(state, io);
    if (state.settings.reboot) io.promptReboot(io.context);
    return 0;
}
