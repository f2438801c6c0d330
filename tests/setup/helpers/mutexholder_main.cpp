// Holds a named mutex, as a running program would, until it is ended or its
// time is up.
//   mutexholder.exe <mutex name> [seconds, default 60] [ready file]
// The ready file is written once the mutex is held: "held" or, when the mutex
// existed already, "existed". Exit code 0 at the time-out; 2 bad usage; 3 the
// mutex could not be made.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "helper_io.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '\0') return 2;
    long seconds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 60;
    HANDLE mutex = CreateMutexA(nullptr, TRUE, argv[1]);
    if (!mutex) return 3;
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (argc > 3) AppendToFile(argv[3], existed ? "existed\n" : "held\n");
    Sleep(seconds > 0 ? static_cast<DWORD>(seconds) * 1000 : 0);
    CloseHandle(mutex);
    return 0;
}
