// The installer's command line: /Q, /P, /S and /R.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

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

// A decimal number as the installer reads one from a text: leading blanks and
// tabs skipped, one "+" or "-", digits up to the first other character; 0
// without digits. The value wraps modulo 2^32 (callers keep fewer bits).
int32_t SetupDecimalValue(std::string_view text);
