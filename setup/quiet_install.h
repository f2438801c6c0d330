// The install without the wizard (/Q): every choice from the settings as they
// stand, the same steps as the wizard's install, then its own finish.
#pragma once

struct InstallState;
struct SetupIo;

int QuietInstall(InstallState& state, const SetupIo& io);
