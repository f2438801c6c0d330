// The script module with Wine's Script Control: a VBScript and a JScript file
// leave traces, a syntax error is reported and does not stop later scripts.
#include <gtest/gtest.h>

#include "script.h"
#include "shared_wintest_support.h"

namespace {

// Each test gets its own start and stop of the module.
class ScriptModuleTest : public ::testing::Test {
protected:
    void SetUp() override { ScriptStart(); }
    void TearDown() override { ScriptStop(); }
    std::vector<std::pair<std::string, std::string>> Constants()
    {
        // akProgDir holds quotes and spaces, so both languages' escaping is run through a real
        // engine. akSetupDir ends in a backslash, so scripts append file names directly.
        return {{"akProgDir", "C:\\Program Files\\My \"Tool\"\\"},
                {"akSetupDir", dir.Path()},
                {"akStartMenuDir", ""},
                {"akGUID", "{11111111-2222-3333-4444-555555555555}"}};
    }
    WinScratch dir;
};

TEST_F(ScriptModuleTest, VBScriptSeesItsConstants)
{
    // Without a Script Control the test stops here with a clear message, instead of failing later
    // on the trace file.
    ASSERT_NE(ScriptControl(), nullptr) << "no Script Control";
    // The lines end in CRLF, a lone LF and a lone CR, and RunScriptFile turns each of them into
    // CRLF before the engine sees them.
    std::string script =
        "Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
        "Set f = fso.CreateTextFile(akSetupDir & \"trace.txt\", True)\n"
        "f.WriteLine akProgDir & \"|\" & akStartMenuDir & \"|\" & akGUID\r"
        "f.Close\r\n";
    ASSERT_TRUE(WriteFileText(dir.Path("Setup.VBS"), script));
    EXPECT_EQ(RunScriptFile(dir.Path("Setup.VBS"), Constants()), 1);
    EXPECT_EQ(ScriptModule().lastStatus, 0);
    // The empty akStartMenuDir leaves two bars side by side, and WriteLine adds the closing CRLF.
    EXPECT_EQ(ReadFileText(dir.Path("trace.txt")),
              "C:\\Program Files\\My \"Tool\"\\||{11111111-2222-3333-4444-555555555555}\r\n");
}

TEST_F(ScriptModuleTest, JScriptSeesItsConstants)
{
    ASSERT_NE(ScriptControl(), nullptr) << "no Script Control";
    std::string script =
        "var fso = new ActiveXObject(\"Scripting.FileSystemObject\");\r\n"
        "var f = fso.CreateTextFile(akSetupDir + \"jtrace.txt\", true);\r\n"
        "f.WriteLine(akProgDir + \"|\" + akGUID);\r\n"
        "f.Close();\r\n";
    ASSERT_TRUE(WriteFileText(dir.Path("setup.js"), script));
    EXPECT_EQ(RunScriptFile(dir.Path("setup.js"), Constants()), 1);
    EXPECT_EQ(ScriptModule().lastStatus, 0);
    EXPECT_EQ(ReadFileText(dir.Path("jtrace.txt")),
              "C:\\Program Files\\My \"Tool\"\\|{11111111-2222-3333-4444-555555555555}\r\n");
}

TEST_F(ScriptModuleTest, SyntaxErrorIsReportedAndTheNextScriptRuns)
{
    ASSERT_NE(ScriptControl(), nullptr) << "no Script Control";
    ASSERT_TRUE(WriteFileText(dir.Path("bad.vbs"), "x = 1\r\nIf a Then Then\r\n"));
    // A script with a syntax error still returns 1 once it is handed over; the failure shows only
    // in lastStatus.
    EXPECT_EQ(RunScriptFile(dir.Path("bad.vbs"), Constants()), 1);
    EXPECT_NE(ScriptModule().lastStatus, 0);
    // Language and timeout are set again before code is added directly, which shows that the
    // control still accepts code after the failed script.
    ScriptSetLanguage("VBScript");
    ScriptSetTimeout(kScriptTimeout);
    EXPECT_EQ(ScriptAddCode("Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
                            "fso.CreateTextFile(\"" +
                            dir.Path("after.txt") + "\", True).Close\r\n"),
              0);
    EXPECT_NE(GetFileAttributesA(dir.Path("after.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ScriptModuleTest, FilesThatDoNotRun)
{
    ASSERT_TRUE(WriteFileText(dir.Path("Setup.txt"), "MsgBox 1\r\n"));
    EXPECT_EQ(RunScriptFile(dir.Path("Setup.txt"), Constants()), 0);
    EXPECT_EQ(RunScriptFile(dir.Path("missing.vbs"), Constants()), 0);
    // An empty script file: only the constants run.
    ASSERT_TRUE(WriteFileText(dir.Path("empty.vbs"), ""));
    // The result is 1 because the constants alone still run.
    EXPECT_EQ(RunScriptFile(dir.Path("empty.vbs"), Constants()), 1);
    EXPECT_EQ(ScriptModule().lastStatus, 0);
}

TEST(ScriptWithoutControl, EveryOperationDoesNothing)
{
    // The module state is saved and restored, so the forced state with no control and a creation
    // already tried does not reach later tests. createTried stops the operations from attempting
    // to create a control.
    ScriptState saved = ScriptModule();
    ScriptModule().control = nullptr;
    ScriptModule().createTried = true;  // it could not be made
    ScriptSetLanguage("JScript");
    EXPECT_EQ(ScriptSetTimeout(1000), 0);
    EXPECT_EQ(ScriptAddCode("this is no script"), 0);
    ScriptModule() = saved;
}

}  // namespace
