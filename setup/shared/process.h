// A started program's command line: its path in double quotes (unless it
// begins with one), a blank and the parameters when there are any. Starting
// it (and the shell's "Open" verb when no process can be created) is in
// process_win32.h.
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
