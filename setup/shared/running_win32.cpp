/*
 * Implements the two running-program checks on Windows: the process list through the tool-help
 * functions, looked up at run time in Kernel32.dll, and the named-mutex test, whose verdict comes
 * from MutexSaysRunning.
 */
#include <windows.h>
#include <tlhelp32.h>

#include "running.h"
#include "scoped_win32.h"

namespace {

using SnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
using WalkFn = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*);

}  // namespace

int IsProgramRunning(const std::string& fileName)
{
    ScopedLibrary lib(LoadLibraryA("Kernel32.dll"));
    if (!lib) return 0;
    auto snapshot = LibraryProc<SnapshotFn>(lib.Get(), "CreateToolhelp32Snapshot");
    auto first = LibraryProc<WalkFn>(lib.Get(), "Process32First");
    auto next = LibraryProc<WalkFn>(lib.Get(), "Process32Next");
    int running = 0;
    // When any of the three entry points is missing, the result stays 0 (not running).
    if (snapshot && first && next) {
        ScopedFile snap(snapshot(TH32CS_SNAPPROCESS, 0));
        if (snap) {
            PROCESSENTRY32 entry;
            ZeroMemory(&entry, sizeof(entry));
            entry.dwSize = sizeof(PROCESSENTRY32);
            for (BOOL more = first(snap.Get(), &entry); more; more = next(snap.Get(), &entry)) {
                // The name is cut at its last byte, so the matcher always gets a terminated
                // string.
                entry.szExeFile[sizeof(entry.szExeFile) - 1] = '\0';
                if (ProcessNameMatches(entry.szExeFile, fileName)) running = 1;
            }
        }
    }
    return running;
}

int CheckProgramRunning(const std::string& mutexName, const std::string& progExe)
{
    if (mutexName.empty()) return IsProgramRunning(progExe);
    const ScopedHandle mutex(CreateMutexA(nullptr, FALSE, mutexName.c_str()));
    // The error is read at once, before another call can overwrite it; the handle closes when
    // mutex leaves scope, so the check leaves no mutex behind.
    const DWORD error = GetLastError();
    return MutexSaysRunning(mutex.Valid(), error);
}
