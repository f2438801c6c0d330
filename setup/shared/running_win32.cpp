#include <windows.h>
#include <tlhelp32.h>

#include "running.h"

namespace {

using SnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
using WalkFn = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*);

template <typename Fn>
Fn Lookup(HMODULE lib, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

}  // namespace

int IsProgramRunning(const std::string& fileName)
{
    HMODULE lib = LoadLibraryA("Kernel32.dll");
    if (!lib) return 0;
    auto snapshot = Lookup<SnapshotFn>(lib, "CreateToolhelp32Snapshot");
    auto first = Lookup<WalkFn>(lib, "Process32First");
    auto next = Lookup<WalkFn>(lib, "Process32Next");
    int running = 0;
    if (snapshot && first && next) {
        HANDLE snap = snapshot(TH32CS_SNAPPROCESS, 0);
        if (snap != INVALID_HANDLE_VALUE) {
            PROCESSENTRY32 entry;
            ZeroMemory(&entry, sizeof(entry));
            entry.dwSize = sizeof(PROCESSENTRY32);
            for (BOOL more = first(snap, &entry); more; more = next(snap, &entry)) {
                entry.szExeFile[sizeof(entry.szExeFile) - 1] = '\0';
                if (ProcessNameMatches(entry.szExeFile, fileName)) running = 1;
            }
            CloseHandle(snap);
        }
    }
    FreeLibrary(lib);
    return running;
}

int CheckProgramRunning(const std::string& mutexName, const std::string& progExe)
{
    if (mutexName.empty()) return IsProgramRunning(progExe);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, mutexName.c_str());
    DWORD error = GetLastError();
    if (mutex) CloseHandle(mutex);
    return MutexSaysRunning(mutex != nullptr, error);
}
