// The uninstaller's main body on Win32: starts the modules, reads the record
// beside the program, shows the uninstall window (with the administrator
// login first where the record asks for it), runs its loop, then ends the
// modules.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "filecheck.h"
#include "logon.h"
#include "registry.h"
#include "script.h"
#include "setup_io.h"
#include "uninstall_window.h"
#include "uninstaller.h"
#include "uninstaller_win32.h"

int UninstallerMain(HINSTANCE instance)
{
    RegistryInit();
    ScriptStart();
    FileCheckInit();
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    UninstallWindowStart(instance);

    UninstallState& state = UninstallProgramState();
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    SetUninstallerPath(state, std::string(path, n));

    if (UninstallStartup(state, UninstallProgramIo()) && OpenUninstallWindow()) {
        if (state.loginAdmin && !IsAdministrator()) RunUninstallLogin();
        RunUninstallWindow();
    }
    ScriptStop();
    FileCheckEnd();
    RegistryEnd();
    UninstallWindowEnd();
    return 0;
}
