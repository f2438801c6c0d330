// The install without the wizard (/Q): every choice from the settings as they
// stand, the same steps as the wizard's install, then its own finish.
#pragma once
#include <string>

struct InstallState;
struct SetupIo;

int QuietInstall(InstallState& state, const SetupIo& io);

// Runs the setup script at path with the installer's four constants
// (akProgDir, akSetupDir, akStartMenuDir, akGUID): 1 handed to the script
// control, 0 not.
int RunSetupScript(const InstallState& state, const SetupIo& io, const std::string& path);
