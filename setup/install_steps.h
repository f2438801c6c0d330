// The install steps of the program-file and link modules as the wizard's
// install sequence calls them. Their modules define them; RealInstallSteps
// (install_steps_win32.cpp) puts them into the sequence's step table.
#pragma once
#include <string>

#include "install_sequence.h"

struct InstallState;
struct SetupIo;

int InstallProgramFiles(InstallState& state, const SetupIo& io, InstallProgress progress, void* progressContext);
int WriteUninstallEntry(InstallState& state, const SetupIo& io, const std::string& linkName,
                        const std::string& displayName, const std::string& publisher, const std::string& web,
                        const std::string& contact, const std::string& displayIcon,
                        const std::string& uninstallCommand);
int CreateStartMenuEntries(InstallState& state, const SetupIo& io, const std::string& folder);
// 1 when the folder may be installed to; 0 refused (the user was told why).
int CheckInstallFolder(InstallState& state, const SetupIo& io, const std::string& folder);
