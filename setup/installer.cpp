// The installer's flow, portable: it reaches the system only through SetupIo.
#include "installer.h"
