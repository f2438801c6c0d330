#include "quiet_install.h"

#include "installer.h"
#include "setup_io.h"

namespace {
std::string WithBackslash(const std::string& s) { return (!s.empty() && s.back() == '\\') ? s : s + "\\"; }
}  // namespace

int QuietInstall(InstallState& state, const SetupIo& io)
{
    ReadSettings(state, io);
    state.settings.startProg = 0;
    state.installDir = WithBackslash(state.settings.installFolder);
    io.setEnvironment(io.context, "InstallDir", state.installDir);

    RunAfterAK(state, io);
    DeleteSetupFolder(state, io);
    if (state.settings.reboot) io.promptReboot(io.context);
    return 0;
}
