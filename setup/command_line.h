// The installer's command line: /Q, /P, /S and /R.
#pragma once
#include <cstdint>
#include <string>

struct SetupSwitches {
    int quiet = 0;              // /Q
    std::string installFolder;  // /P
    std::string startMenu;      // /S
    int8_t companionMode = 1;   // /R, kept in 8 bits
};

// The text after the program's own name in a full command line (as
// GetCommandLineA gives it: the name may stand in double quotes).
std::string CommandLineTail(const std::string& commandLine);

// Reads the switches from the text after the program's name.
SetupSwitches ParseSetupCommandLine(const std::string& tail);
