// Starting programs under Wine: command line, working folder, exit codes,
// a held program, and the shell's way in when no process can be created.
#include <gtest/gtest.h>

#include "process_win32.h"
#include "shared_wintest_support.h"

namespace {

TEST(StartProgramWine, WaitsAndReadsExitCodes)
{
    for (int code : {0, 1, 7, 259 + 1}) {
        unsigned long exitCode = 12345;
        EXPECT_EQ(StartProgram(HelperExe(), "exit " + std::to_string(code), "", kProgramWait, &exitCode, nullptr), 1);
        EXPECT_EQ(exitCode, static_cast<unsigned long>(code));
    }
}

TEST(StartProgramWine, CommandLineFolderAndEnvironment)
{
    WinScratch dir;
    std::string record = dir.Path("rec.txt");
    SetEnvironmentVariableA("SharedTestValue", "x y");
    unsigned long exitCode = 0;
    ASSERT_EQ(StartProgram(HelperExe(), "record \"" + record + "\"", dir.Path(), kProgramWait, &exitCode, nullptr), 1);
    EXPECT_EQ(exitCode, 3u);
    std::string text = ReadFileText(record);
    EXPECT_EQ(text, "\"" + HelperExe() + "\" record \"" + record + "\"\n" +
                        dir.Path().substr(0, dir.Path().size() - 1) + "\n");
    // A path that already begins with a double quote is taken as it is.
    ASSERT_EQ(StartProgram("\"" + HelperExe() + "\"", "exit 4", "", kProgramWait, &exitCode, nullptr), 1);
    EXPECT_EQ(exitCode, 4u);
}

TEST(StartProgramWine, HeldProgramRunsUntilTerminated)
{
    RunningProgram held;
    EXPECT_FALSE(held.StillRunning());
    ASSERT_EQ(StartProgram(HelperExe(), "sleep 30000", "", kProgramHold, nullptr, &held), 1);
    ASSERT_TRUE(held.Held());
    EXPECT_TRUE(held.StillRunning());
    held.Terminate();
    EXPECT_TRUE(WaitFor([&] { return !held.StillRunning(); }, 5000));
    held.Release();
    EXPECT_FALSE(held.Held());
}

TEST(StartProgramWine, NothingToStart)
{
    WinScratch dir;
    unsigned long exitCode = 77;
    EXPECT_EQ(StartProgram(dir.Path("missing.exe"), "", "", kProgramWait, &exitCode, nullptr), 0);
}

TEST(StartProgramWine, ShellOpensWhatCannotBeCreated)
{
    // A script file is no program: CreateProcess refuses it, the shell opens
    // it with its scripting host, whose exit code comes back.
    WinScratch dir;
    std::string script = dir.Path("quit.vbs");
    ASSERT_TRUE(WriteFileText(script, "WScript.Quit 6\r\n"));
    unsigned long exitCode = 0;
    ASSERT_EQ(StartProgram(script, "", "", kProgramWait, &exitCode, nullptr), 1);
    EXPECT_EQ(exitCode, 6u);
}

}  // namespace
