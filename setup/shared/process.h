// Starting a program: its path in double quotes (unless it begins with one),
// a blank and the parameters when there are any; when no process can be
// created, the shell's "Open" verb with the same parameters.
#pragma once
#include <string>

#include "setup_io.h"

// The command line for path and params.
std::string BuildProgramCommandLine(const std::string& path, const std::string& params);

// The path as the shell wants it: without the double quotes around it.
std::string UnquotedProgramPath(const std::string& path);

// The folder part of a program path, up to and including its last "\" or "/"
// ("" when it has none).
std::string ProgramFolderOf(const std::string& path);

// The handle of a started program that is kept (the one held companion
// program); closed when released or destroyed.
class RunningProgram {
public:
    RunningProgram() = default;
    ~RunningProgram() { Release(); }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Takes over a process handle (an earlier one is released first).
    void Hold(void* process);
    bool Held() const { return process_ != nullptr; }
    // Whether the process has not ended yet (false when none is held).
    bool StillRunning() const;
    // Ends the process (the handle stays held).
    void Terminate();
    // Closes the handle; the process runs on.
    void Release();

private:
    void* process_ = nullptr;
};

// Starts path with params in folder ("" = the current folder) and the
// caller's environment. kProgramWait waits for its end and fills *exitCode;
// kProgramHold hands the process to *held (released at once when held is
// null). 1 started, 0 when neither the process nor the shell could start it.
// A program that the shell started without a process handle counts as
// started; its exit code then reads as 0.
int StartProgram(const std::string& path, const std::string& params, const std::string& folder, ProgramWait wait,
                 unsigned long* exitCode, RunningProgram* held);
