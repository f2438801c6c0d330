// Writing the uninstall record (uninstall.dat in the installation folder):
// what this install did, for the uninstaller. Group and key names are in
// record_format.h, which the uninstaller reads with.
#pragma once

struct InstallState;
struct SetupIo;

// Updates (or creates) installDir + "uninstall.dat" through the preference
// module: [Settings] ProgDir, ProgExe, GUID, ProgLink, StartMenu,
// DesktopIcon, LoginAdmin; the 17 uninstaller texts of [Language]; the five
// links of [StartMenu]; [UserTask] Number and the done-records. Everything
// else of the package's copy stays. An empty link name becomes ProgExe's part
// before its first "." in the state too. 0.
int WriteUninstallRecord(InstallState& state, const SetupIo& io);
