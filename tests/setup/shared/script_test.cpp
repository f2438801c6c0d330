// The script module over a host of the test's own: the Script Control is
// made when the first script runs, never for a run without one, at most once
// per start, and every start is balanced by its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../common/scratch.h"
#include "script.h"

namespace {

// The host's calls in order; "create" makes a control unless unavailable is set.
struct HostLog {
    std::vector<std::string> calls;
    bool unavailable = false;
    int control = 0;  // its address stands for the control
};
HostLog g_log;

const ScriptHost& FakeHost()
{
    static const ScriptHost host = [] {
        ScriptHost h;
        h.startCom = [] { g_log.calls.push_back("com start"); };
        h.endCom = [] { g_log.calls.push_back("com end"); };
        h.createControl = []() -> void* {
            g_log.calls.push_back("create");
            return g_log.unavailable ? nullptr : &g_log.control;
        };
        h.releaseControl = [](void* c) { g_log.calls.push_back(c == &g_log.control ? "release" : "release ?"); };
        h.setLanguage = [](void*, const std::string& name) { g_log.calls.push_back("language " + name); };
        h.setTimeout = [](void*, long ms) -> long {
            g_log.calls.push_back("timeout " + std::to_string(ms));
            return 0;
        };
        h.addCode = [](void*, const std::string& text) -> long {
            g_log.calls.push_back("code " + text);
            return 0;
        };
        return h;
    }();
    return host;
}

const std::vector<std::pair<std::string, std::string>> kConstants = {{"akProgDir", "C:\\P\\"}};
const std::string kVbConstant = "Const akProgDir = \"C:\\P\\\"\r\n";

class ScriptRun : public ::testing::Test {
protected:
    void SetUp() override { g_log = HostLog(); }
    void TearDown() override { ScriptStop(); }  // a failed test leaves no started module behind
    std::vector<std::string> Calls() const { return g_log.calls; }
    ScratchDir dir;
};

TEST_F(ScriptRun, NoScriptNoControl)
{
    ScriptStartWith(FakeHost());
    ScriptStop();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"com start", "com end"}));
}

TEST_F(ScriptRun, TheFirstScriptMakesTheControlAndStopReleasesIt)
{
    WriteWholeFile(dir.Path("Setup.VBS"), "MsgBox 1\n");
    WriteWholeFile(dir.Path("second.js"), "x = 1;");
    ScriptStartWith(FakeHost());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"com start"}));
    EXPECT_EQ(RunScriptFile(dir.Path("Setup.VBS"), kConstants), 1);
    EXPECT_EQ(RunScriptFile(dir.Path("second.js"), kConstants), 1);
    ScriptStop();
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"com start", "create", "language VBScript", "timeout 20000",
                                        "code " + kVbConstant + "MsgBox 1\r\n", "language JScript", "timeout 20000",
                                        "code var akProgDir  = \"C:\\\\P\\\\\";\r\nx = 1;\r\n", "release", "com end"}));
}

TEST_F(ScriptRun, FilesThatDoNotRunMakeNoControl)
{
    WriteWholeFile(dir.Path("Setup.txt"), "MsgBox 1\n");
    ScriptStartWith(FakeHost());
    EXPECT_EQ(RunScriptFile(dir.Path("Setup.txt"), kConstants), 0);
    EXPECT_EQ(RunScriptFile(dir.Path("missing.vbs"), kConstants), 0);
    ScriptStop();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"com start", "com end"}));
}

TEST_F(ScriptRun, WithoutTheControlEveryOperationDoesNothingAndItIsTriedOnce)
{
    g_log.unavailable = true;
    WriteWholeFile(dir.Path("a.vbs"), "MsgBox 1\n");
    ScriptStartWith(FakeHost());
    EXPECT_EQ(RunScriptFile(dir.Path("a.vbs"), kConstants), 1);  // handed over: the control does nothing
    ScriptSetLanguage("JScript");
    EXPECT_EQ(ScriptSetTimeout(1000), 0);
    EXPECT_EQ(ScriptAddCode("x"), 0);
    EXPECT_EQ(ScriptControl(), nullptr);
    ScriptStop();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"com start", "create", "com end"}));
}

TEST_F(ScriptRun, EachStartMakesItsOwnControlAndOperationsOutsideDoNothing)
{
    ScriptSetLanguage("VBScript");  // before any start
    for (int run = 0; run < 2; ++run) {
        ScriptStartWith(FakeHost());
        ScriptSetLanguage("VBScript");
        ScriptStop();
    }
    EXPECT_EQ(ScriptAddCode("x"), 0);  // after the end
    ScriptStop();                      // a second end does nothing
    const std::vector<std::string> once = {"com start", "create", "language VBScript", "release", "com end"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(Calls(), twice);
}

}  // namespace
