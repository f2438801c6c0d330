// The installer's run-wide install state and its main body.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "command_line.h"
#include "logon.h"
#include "settings.h"
#include "texts.h"

// Paths of the start-menu links made, for the uninstall record ("" = not made).
struct StartMenuLinks {
    std::string program, addExe, help, homepage, uninstall;
};

struct InstallState {
    SetupSwitches switches;
    std::string setupFolder;   // temporary folder + GUID + "\"
    std::string programFile;   // the running installer's full path
    std::string setupIni;      // setupFolder + "setup.ini"
    std::string setupExeDir;   // folder of programFile, ends in "\"

    // First pass over setup.ini.
    std::string language, progExe, titel = "--- unkown ---", version, guid, prgSize, mutexString;
    int running = 0;

    SetupSettings settings;
    std::string installDir;    // the installation folder, ends in "\"
    std::string startMenuDir;  // full path of the start-menu folder, or ""
    StartMenuLinks startMenuLinks;
    std::string desktopLink;   // path of the desktop link made, or ""
    // The done-records of the user tasks, in the order they ran (RunUserTasks
    // fills it, WriteUninstallRecord writes it out).
    std::vector<std::string> doneTasks;
    std::string author, email, date;

    int cancelled = 0;         // the wizard's Cancel was pressed
    int32_t quit = 0;          // ends the wizard's event loop
    LogonState logon;
    SetupTexts texts;
};

// The program's entry: exit code 0 on every path. Windows builds only.
int InstallerMain();
