// plainuser_uninstall.exe: the uninstaller as an ordinary user sees it. The
// real uninstaller program body, with only the administrator test answering
// "no", so that a record with LoginAdmin = 1 brings up the login window over
// the uninstall window (Wine counts every user as an administrator). Copied
// into an installation folder, it works on the record beside it.
#include <windows.h>

#include "logon.h"
#include "uninstaller_win32.h"

namespace {

int NoAdministrator() { return 0; }

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    LogonSeams seams;
    seams.isAdministrator = NoAdministrator;
    SetLogonSeams(seams);
    return UninstallerMain(instance);
}
