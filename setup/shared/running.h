// The running-program check: whether the program to be installed or removed
// runs, by a named mutex or by the process list.
#pragma once
#include <string>

// 1 when a running process has the file name of this program file (its file
// part, so bin\prog.exe finds a running prog.exe; compared in capitals with
// the file part of the process's executable name), else 0.
int IsProgramRunning(const std::string& fileName);

// mutexName not "": running when a mutex of that name exists (also when it
// exists but cannot be opened for want of rights); the check leaves no mutex
// behind. mutexName "": IsProgramRunning(progExe).
int CheckProgramRunning(const std::string& mutexName, const std::string& progExe);

// Whether a process's executable name matches the wanted program file: the
// file parts of both, in capitals; an empty file part matches nothing.
bool ProcessNameMatches(const std::string& exeFile, const std::string& wanted);

// The mutex test's verdict from what creating the mutex gave: whether a handle
// came back and the system's error code after the call.
int MutexSaysRunning(bool gotHandle, unsigned long error);
