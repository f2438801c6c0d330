// Starting a program: its path in double quotes (unless it begins with one),
// a blank and the parameters when there are any; when no process can be
// created, the shell's "Open" verb with the same parameters.
#pragma once
#include <string>

// The command line for path and params.
std::string BuildProgramCommandLine(const std::string& path, const std::string& params);
