/*
 * Checks ParseSetupCommandLine, CommandLineTail and SetupDecimalValue against tables of input and
 * expected result. Each row runs on its own, and the input is kept as a trace so a failing row can
 * be identified. The tables fix the edge cases: letter case, the separator after a switch letter,
 * quoting, repeated switches, and wrapping of out-of-range numbers.
 */
#include <gtest/gtest.h>

#include <string>

#include "command_line.h"

namespace {

// One row: the text after the program name and the quiet, installFolder, startMenu and
// companionMode values expected from it.
struct SwitchCase {
    const char* tail;
    int quiet;
    const char* installFolder;
    const char* startMenu;
    int mode;
};

TEST(SetupCommandLineTest, ReadsTheSwitches)
{
    // Rows with no /R expect mode 1, and a bare /R expects 0. "/Pfoo" expects "oo": the character
    // after the switch letter is skipped whatever it is. The last /P wins. Unknown switches such
    // as /X are ignored. After an empty quoted argument "", nothing further is read. /R values
    // wrap like a signed 8-bit number: 257 gives 1, 259 gives 3 and 128 gives -128.
    const SwitchCase cases[] = {
        {"", 0, "", "", 1},
        {" /q", 1, "", "", 1},
        {" /QUIET", 1, "", "", 1},
        {" /Pfoo", 0, "oo", "", 1},
        {" /P", 0, "", "", 1},
        {" /P=C:\\Tools\\ /s:Vendor", 0, "C:\\Tools\\", "Vendor", 1},
        {" /p:C:\\Tools\\", 0, "C:\\Tools\\", "", 1},
        {" /P=a /P=b", 0, "b", "", 1},
        {" /R", 0, "", "", 0},
        {" /R=0", 0, "", "", 0},
        {" /R=4", 0, "", "", 4},
        {" /R=2", 0, "", "", 2},
        {" /r=259", 0, "", "", 3},
        {" /R=257", 0, "", "", 1},
        {" /R=-1", 0, "", "", -1},
        {" /R=128", 0, "", "", -128},
        {" \"/R= \t+3x\"", 0, "", "", 3},
        {" /R=abc", 0, "", "", 0},
        {" /X /Q", 1, "", "", 1},
        {"   /Q    /R=3  ", 1, "", "", 3},
        {" /Q \"\" /P=C:\\X\\ /R=3", 1, "", "", 1},
        {" \"/P=C:\\Program Files\\X\\\" /S=Tools", 0, "C:\\Program Files\\X\\", "Tools", 1},
        {" /P=\"C:\\Program Files\\X\\\" /S=\"My Tools\"", 0, "C:\\Program Files\\X\\", "My Tools", 1},
        {" \"/S=Vendor Tools", 0, "", "Vendor Tools", 1},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.tail);
        SetupSwitches s = ParseSetupCommandLine(c.tail);
        EXPECT_EQ(s.quiet, c.quiet);
        EXPECT_EQ(s.installFolder, c.installFolder);
        EXPECT_EQ(s.startMenu, c.startMenu);
        EXPECT_EQ(s.companionMode, c.mode);
    }
}

TEST(SetupCommandLineTest, TailStartsAfterTheProgramName)
{
    // Pairs of a full command line and the tail expected after the program name. A quoted name may
    // contain spaces, and the tail keeps its leading space.
    const std::pair<const char*, const char*> cases[] = {
        {"\"C:\\Program Files\\setup.exe\" /Q", " /Q"},
        {"\"C:\\Program Files\\setup.exe\"", ""},
        {"setup.exe /Q /P=x", " /Q /P=x"},
        {"setup.exe", ""},
        {"", ""},
    };
    for (const auto& [line, tail] : cases) EXPECT_EQ(CommandLineTail(line), tail) << line;

    SetupSwitches s = ParseSetupCommandLine(CommandLineTail("\"C:\\Program Files\\setup.exe\" /q /r=3"));
    EXPECT_EQ(s.quiet, 1);
    EXPECT_EQ(s.companionMode, 3);
}

TEST(SetupCommandLineTest, DecimalValue)
{
    // Leading blanks and one sign are taken, and digits are read until the first non-digit. "--1"
    // and "x1" give 0, and 4294967297 wraps to 1, which is 2^32 + 1 reduced to 32 bits.
    const std::pair<const char*, int32_t> cases[] = {
        {"", 0}, {"12", 12}, {" \t-12", -12}, {"+7x9", 7}, {"--1", 0}, {"x1", 0}, {"4294967297", 1},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(SetupDecimalValue(text), value) << text;
}

}  // namespace
