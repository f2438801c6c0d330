// The installer's main body on Win32.
#include "installer.h"

int InstallerMain()
{
    return 0;
}
