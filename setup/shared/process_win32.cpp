/*
 * Starts a program, trying CreateProcessA first and the shell's open verb second. Both paths hand
 * the process handle to Finish. Finish either waits for the exit code, passes the handle to a
 * RunningProgram, or lets ScopedHandle close it.
 */
#include "process_win32.h"

#include <shellapi.h>

#include <vector>

// A zero timeout only polls; WAIT_TIMEOUT means the process has not signalled its end.
bool RunningProgram::StillRunning() const { return process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }

void RunningProgram::Terminate()
{
    if (process_) TerminateProcess(process_.Get(), 0);
}

namespace {

// What to do with the process of a started program.
int Finish(ScopedHandle process, ProgramWait wait, unsigned long* exitCode, RunningProgram* held)
{
    // Reset first, so the caller reads 0 whenever no exit code is fetched.
    if (exitCode) *exitCode = 0;
    // ShellExecuteExA can succeed without a process handle; that still counts as started.
    if (!process) return 1;
    if (wait == kProgramWait) {
        WaitForSingleObject(process.Get(), INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.Get(), &code) && exitCode) *exitCode = code;
    } else if (wait == kProgramHold && held) {
        // Release hands ownership to held; in every other case the handle closes when process
        // leaves scope.
        held->Hold(process.Release());
    }
    return 1;
}

}  // namespace

int StartProgram(const std::string& path, const std::string& params, const std::string& folder, ProgramWait wait,
                 unsigned long* exitCode, RunningProgram* held)
{
    std::string line = BuildProgramCommandLine(path, params);
    // CreateProcessA may write into its command line, so it gets a writable NUL-terminated copy.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof(si));
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof(pi));
    if (CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
        // The thread handle is not needed and closes at the end of this block.
        const ScopedHandle thread(pi.hThread);
        return Finish(ScopedHandle(pi.hProcess), wait, exitCode, held);
    }
    // The shell may still open it (a document, a program it knows another way).
    std::string file = UnquotedProgramPath(path);
    // For the shell, an empty folder falls back to the program's own folder instead of the current
    // one.
    std::string directory = folder.empty() ? ProgramFolderOf(path) : folder;
    SHELLEXECUTEINFOA info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = file.c_str();
    info.lpParameters = params.empty() ? nullptr : params.c_str();
    info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&info)) return 0;
    return Finish(ScopedHandle(info.hProcess), wait, exitCode, held);
}
