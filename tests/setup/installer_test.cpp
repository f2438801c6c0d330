// The installer's main body against a recording SetupIo: which steps run, in
// which order, for each command line, package and answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/scratch.h"
#include "fake_setup_io.h"
#include "installer.h"

namespace {

// FakeExtract is a plain function pointer in the hooks and cannot capture, so its input and result
// live in these globals. InstallerRun's constructor resets both, and a test that wants a failed
// extraction sets g_extractResult after constructing the run.
std::string g_setupIni;   // what the fake self-extraction writes as setup.ini
int g_extractResult = 1;  // and what it reports

// With no ini text it creates nothing and only reports the result, so the installer finds no
// setup.ini. Otherwise it creates the folder and writes setup.ini into it before reporting. The
// file name is appended directly, so the folder must end in a backslash.
int FakeExtract(const std::string&, const std::string& folder)
{
    if (g_setupIni.empty()) return g_extractResult;
    std::filesystem::create_directories(folder);
    WriteWholeFile(folder + "setup.ini", g_setupIni);
    return g_extractResult;
}

// One installer run. The scratch folder serves as the temporary folder, and the fixed "{GUID}"
// makes the setup folder S predictable. The state and the fake stay readable after Go.
struct InstallerRun {
    ScratchDir dir;
    FakeSetupIo fake;
    InstallState state;
    InstallerHooks hooks;
    std::string S;  // the setup folder

    // The program path C:\Downloads\setup.exe is what yields the "SetupExeDir=C:\Downloads\" line
    // that the first test expects.
    explicit InstallerRun(const std::string& tail, const std::string& ini = "")
    {
        g_setupIni = ini;
        g_extractResult = 1;
        hooks.commandTail = tail;
        hooks.programFile = "C:\\Downloads\\setup.exe";
        hooks.tempFolder = dir.Path("");
        hooks.newGuid = "{GUID}";
        hooks.languageId = 0x409;
        hooks.extractPackage = FakeExtract;
        S = hooks.tempFolder + "{GUID}\\";
    }
    // Runs the installer once and returns only the recorded calls that match the listed kinds. By
    // default these are program starts, folder removals, boxes, logins, reboot prompts and folder
    // creation.
    std::vector<std::string> Go(std::initializer_list<const char*> keep = {"start", "rmdir", "box", "login", "reboot",
                                                                           "mkdir"})
    {
        RunInstaller(state, fake.Io(), hooks);
        return fake.Only(keep);
    }
};

// MutexString holds only blanks. The next test shows it reads back as empty, so the running check
// gets no mutex and falls back to Tool.exe.
const char* kToolIni =
    "[Settings]\nProgExe = Tool.exe\n[Info]\nTitel = Tool\nVersion = 1.0\n[Task]\nMutexString =   \n";

// Even without any setup.ini the setup folder is created and removed. The running check then gets
// an empty program name after the bar.
TEST(InstallerFlow, NoPackageRunsToTheFinishWithDefaults)
{
    InstallerRun r("");
    auto calls = r.Go({"env", "mkdir", "running?", "start", "rmdir", "reboot"});
    EXPECT_EQ(calls, (std::vector<std::string>{"env SetupExeDir=C:\\Downloads\\", "mkdir " + r.S, "running? |",
                                               "rmdir " + r.S + " *.* 00"}));
    EXPECT_EQ(r.state.titel, "--- unkown ---");
    EXPECT_EQ(r.state.setupIni, r.S + "setup.ini");
    EXPECT_EQ(r.state.texts.slot[kTextWelcomeTitle], "Welcome to the installation of\n'--- unkown ---'");
}

// The "running?" record puts the mutex text before the bar and the program file after it.
TEST(InstallerFlow, FirstSettingsAndBlankMutexUseTheProcessList)
{
    InstallerRun r("", kToolIni);
    r.Go();
    EXPECT_EQ(r.state.progExe, "Tool.exe");
    EXPECT_EQ(r.state.titel, "Tool");
    EXPECT_EQ(r.state.mutexString, "");
    EXPECT_EQ(r.fake.Only({"running?"}), std::vector<std::string>{"running? |Tool.exe"});
}

// Cancel and OK give the same calls: the box once, then the folder removed. BeforeAK.exe is
// present in the first case but never started, so the running check comes before the companion
// programs.
TEST(InstallerFlow, RunningProgramBox)
{
    const std::string text = "Close Program 'Tool' first!\nThen press OK!";
    {
        InstallerRun r("", kToolIni);
        r.fake.running = 1;
        r.fake.boxAnswers = {kAnswerCancel};
        r.fake.files = {r.S + "BeforeAK.exe"};
        EXPECT_EQ(r.Go(), (std::vector<std::string>{"mkdir " + r.S, "box 1 Ambrisk - Warning: " + text,
                                                    "rmdir " + r.S + " *.* 00"}));
    }
    {
        InstallerRun r("", kToolIni);
        r.fake.running = 1;
        r.fake.boxAnswers = {kAnswerOk};
        EXPECT_EQ(r.Go(), (std::vector<std::string>{"mkdir " + r.S, "box 1 Ambrisk - Warning: " + text,
                                                    "rmdir " + r.S + " *.* 00"}));
    }
}

// No switch or /R=1 runs both programs, /R=2 runs only BeforeAK and /R=3 runs only AfterAK. A bare
// /R, /R=0 and /R=4 run neither, while /R=259 acts like /R=3.
TEST(InstallerFlow, CompanionProgramsFollowTheMode)
{
    struct Case {
        const char* tail;
        bool before, after;
    } cases[] = {
        {"", true, true},     {"/R=1", true, true},   {"/R=2", true, false},  {"/R=3", false, true},
        {"/R", false, false}, {"/R=0", false, false}, {"/R=4", false, false}, {"/R=259", false, true},
    };
    for (const auto& c : cases) {
        InstallerRun r(c.tail, kToolIni);
        r.fake.files = {r.S + "BeforeAK.exe", r.S + "AfterAK.exe"};
        auto calls = r.Go({"start"});
        std::vector<std::string> want;
        // Both companions run with the setup folder as working folder and are waited for, BeforeAK
        // first.
        if (c.before) want.push_back("start " + r.S + "BeforeAK.exe in " + r.S + " wait");
        if (c.after) want.push_back("start " + r.S + "AfterAK.exe in " + r.S + " wait");
        EXPECT_EQ(calls, want) << c.tail;
    }
}

// An exit code of 1 stops the run right after BeforeAK.exe. AfterAK.exe is never started and no
// rmdir is recorded, so the setup folder stays.
TEST(InstallerFlow, BeforeAKExitCodeOneEndsTheRunAndKeepsTheFolder)
{
    InstallerRun r("", kToolIni);
    r.fake.files = {r.S + "BeforeAK.exe", r.S + "AfterAK.exe"};
    r.fake.exitCodes[r.S + "BeforeAK.exe"] = 1;
    EXPECT_EQ(r.Go({"start", "rmdir"}), std::vector<std::string>{"start " + r.S + "BeforeAK.exe in " + r.S + " wait"});

    InstallerRun other("", kToolIni);  // any other code, or no start at all, goes on
    other.fake.files = {other.S + "BeforeAK.exe"};
    other.fake.unstartable = {other.S + "BeforeAK.exe"};
    EXPECT_EQ(other.Go({"rmdir"}), std::vector<std::string>{"rmdir " + other.S + " *.* 00"});
}

TEST(InstallerFlow, SetupFolderThatCannotBeMade)
{
    // createFolderResults 0 makes every mkdir fail, and 2 lets only the second attempt succeed.
    const std::string box = "box 0 Error - Copy File: Copying file(s) failed.";
    {  // an administrator gets the box at once
        InstallerRun r("");
        r.fake.createFolderResults = 0;
        auto calls = r.Go({"mkdir", "login", "box"});
        EXPECT_EQ(calls, (std::vector<std::string>{"mkdir " + r.S, box}));
    }
    {  // anybody else logs in first; a second failure shows the box
        InstallerRun r("");
        r.fake.createFolderResults = 0;
        r.fake.administrator = 0;
        EXPECT_EQ(r.Go({"mkdir", "login", "box"}),
                  (std::vector<std::string>{"mkdir " + r.S, "login", "mkdir " + r.S, box}));
    }
    // Without a GUID no setup folder name can be formed. With or without a temporary folder, the
    // only call is the box: no mkdir, no running check, no rmdir.
    for (bool noTemp : {false, true}) {  // no GUID (or no temporary folder): no setup folder, the box, the end
        InstallerRun r("");
        r.hooks.newGuid = "";
        if (noTemp) r.hooks.tempFolder = "";
        EXPECT_EQ(r.Go({"mkdir", "login", "box", "rmdir", "start", "running?"}), std::vector<std::string>{box});
        EXPECT_EQ(r.state.setupFolder, "");
    }
    {  // the second try works
        InstallerRun r("");
        r.fake.createFolderResults = 2;
        r.fake.administrator = 0;
        EXPECT_EQ(r.Go({"mkdir", "login", "box"}), (std::vector<std::string>{"mkdir " + r.S, "login", "mkdir " + r.S}));
    }
}

// These counters count calls through hook function pointers; tests reset them before each run.
int g_quietRuns = 0;
int FakeQuiet(InstallState&, const SetupIo&)
{
    ++g_quietRuns;
    return 0;
}

int g_wizardRuns = 0;
int CountedWizard(InstallState&, const SetupIo&)
{
    ++g_wizardRuns;
    return 1;
}

// A package with an entry that cannot be unpacked (the settings written, the
// program files not): the box once, the setup folder goes, and nothing else
// runs in either mode: no running check, no companion program, no install.
TEST(InstallerFlow, PackageThatCannotBeUnpackedEndsTheRunWithTheBox)
{
    const std::string box = "box 0 Error - Copy File: Copying file(s) failed.";
    const char* ini = "[Settings]\nProgExe = Tool.exe\n[Task]\nMutexString = Tool\n";
    for (const char* tail : {"", "/Q"}) {
        for (int folderMade : {1, 0}) {
            SCOPED_TRACE(std::string(tail) + (folderMade ? "" : " folder not made"));
            g_quietRuns = g_wizardRuns = 0;
            InstallerRun r(tail, ini);
            // This is set after the constructor, which resets it to 1. The ini text is still
            // written, so setup.ini exists while the extraction reports failure.
            g_extractResult = 0;
            r.hooks.quietInstall = FakeQuiet;
            r.hooks.runWizard = CountedWizard;
            r.fake.files = {r.S + "BeforeAK.exe", r.S + "AfterAK.exe"};
            r.fake.running = 1;
            r.fake.createFolderResults = folderMade ? 1 : 0;
            // Whether mkdir reports success or not, the expected calls are identical. Here the
            // removal is recorded with 10 rather than the 00 seen when a run ends normally.
            const std::vector<std::string> want = {"mkdir " + r.S, box, "rmdir " + r.S + " *.* 10"};
            EXPECT_EQ(r.Go({"mkdir", "box", "start", "rmdir", "reboot", "running?"}), want);
            EXPECT_EQ(g_quietRuns + g_wizardRuns, 0);
        }
    }
}
// Every spelling, including /quiet after another switch, calls the quiet install exactly once.
// With that hook replaced, neither AfterAK nor the folder removal is recorded, so those steps
// belong to the quiet install.
TEST(InstallerFlow, QuietSwitchHandsOverToTheQuietInstall)
{
    for (const char* tail : {"/Q", "/q", "/QUIET", "/x /quiet"}) {
        g_quietRuns = 0;
        InstallerRun r(tail, kToolIni);
        r.hooks.quietInstall = FakeQuiet;
        r.fake.files = {r.S + "AfterAK.exe"};
        EXPECT_EQ(r.Go({"start", "rmdir"}), std::vector<std::string>{}) << tail;
        EXPECT_EQ(g_quietRuns, 1) << tail;
    }
}

int WizardSetsReboot(InstallState& s, const SetupIo&)
{
    s.settings.reboot = 1;
    s.settings.startProg = 1;
    return 1;
}
int WizardSetsStart(InstallState& s, const SetupIo&)
{
    s.settings.startProg = 1;
    s.installDir = "C:\\Apps\\Tool\\";
    return 1;
}
int WizardCancelled(InstallState& s, const SetupIo&)
{
    s.cancelled = 1;
    return 1;
}

// The order is AfterAK, then the folder removal, then either the reboot prompt or the program. The
// program is started from the install folder without waiting; when a restart is requested, it is
// not started at all.
TEST(InstallerFlow, FinishAfterTheWizard)
{
    {  // the restart prompt wins over starting the program, after the folder is gone
        InstallerRun r("", kToolIni);
        r.hooks.runWizard = WizardSetsReboot;
        r.fake.files = {"Tool.exe"};
        EXPECT_EQ(r.Go({"start", "rmdir", "reboot"}),
                  (std::vector<std::string>{"rmdir " + r.S + " *.* 00", "reboot?"}));
    }
    {
        InstallerRun r("", kToolIni);
        r.hooks.runWizard = WizardSetsStart;
        r.fake.files = {"C:\\Apps\\Tool\\Tool.exe", r.S + "AfterAK.exe"};
        EXPECT_EQ(
            r.Go({"start", "rmdir", "reboot"}),
            (std::vector<std::string>{"start " + r.S + "AfterAK.exe in " + r.S + " wait", "rmdir " + r.S + " *.* 00",
                                      "start C:\\Apps\\Tool\\Tool.exe in C:\\Apps\\Tool\\"}));
    }
    {  // Cancel suppresses AfterAK.exe
        InstallerRun r("", kToolIni);
        r.hooks.runWizard = WizardCancelled;
        r.fake.files = {r.S + "AfterAK.exe"};
        EXPECT_EQ(r.Go({"start", "rmdir"}), std::vector<std::string>{"rmdir " + r.S + " *.* 00"});
    }
}

}  // namespace
