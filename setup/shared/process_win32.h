// Starting a program and holding the process of one that runs on (the
// command line's rules are in process.h).
#pragma once
#include <windows.h>

#include <string>

#include "process.h"
#include "scoped_win32.h"

// The handle of a started program that is kept (the one held companion
// program); closed when released or destroyed.
class RunningProgram {
public:
    // Takes over a process handle (an earlier one is released first).
    void Hold(HANDLE process) { process_.Reset(process); }
    bool Held() const { return process_.Valid(); }
    // Whether the process has not ended yet (false when none is held).
    bool StillRunning() const;
    // Ends the process (the handle stays held).
    void Terminate();
    // Closes the handle; the process runs on.
    void Release() { process_.Reset(); }

private:
    ScopedHandle process_;
};

// Starts path with params in folder ("" = the current folder) and the
// caller's environment. kProgramWait waits for its end and fills *exitCode;
// kProgramHold hands the process to *held (released at once when held is
// null). 1 started, 0 when neither the process nor the shell could start it.
// A program that the shell started without a process handle counts as
// started; its exit code then reads as 0.
int StartProgram(const std::string& path, const std::string& params, const std::string& folder, ProgramWait wait,
                 unsigned long* exitCode, RunningProgram* held);
