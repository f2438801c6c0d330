// The quiet install against a recording SetupIo: every step in its order,
// the install-folder refusals and the start-menu folder rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../common/scratch.h"
#include "fake_setup_io.h"
#include "installer.h"
#include "quiet_install.h"
#include "texts.h"

namespace {

using Lines = std::vector<std::string>;

// The record goes to installDir + "uninstall.dat"; the native build has no
// drive C:, so the tests run in their scratch folder and a stray file stays
// there.
struct InFolder {
    // Captured by its member initializer before the constructor body changes the working folder,
    // so the destructor can go back to it.
    std::filesystem::path old = std::filesystem::current_path();
    explicit InFolder(const std::string& folder) { std::filesystem::current_path(folder); }
    ~InFolder()
    {
        // The error_code overload keeps the destructor from throwing if the old folder can no
        // longer be entered.
        std::error_code ec;
        std::filesystem::current_path(old, ec);
    }
};

// Builds a setup folder named "{SETUP}\" inside a scratch folder, writes the given text as its
// setup.ini, fixes title, version, program and GUID, and gives the fake its special folders. Go
// then runs QuietInstall and returns what fake.Only makes of the listed call kinds.
struct QuietRun {
    ScratchDir dir;
    FakeSetupIo fake;
    InstallState state;
    std::string S;  // the setup folder

    explicit QuietRun(const std::string& ini)
    {
        // S ends in a backslash, so the expectations append file names straight to it, as in S +
        // "AfterAK.exe".
        S = dir.Path("") + "{SETUP}\\";
        std::filesystem::create_directories(S);
        state.setupFolder = S;
        state.setupIni = S + "setup.ini";
        WriteWholeFile(state.setupIni, ini);
        state.progExe = "Tool.exe";
        state.titel = "Tool";
        state.version = "1.0";
        state.guid = "{G}";
        SetSetupTextDefaults(state.texts, state.titel, state.version);
        // Every folder in this table comes back in RefusedInstallFolders as a refused install
        // folder. The -6 entry is the base of a relative DefaultDir: "Apps\Tool" becomes
        // "C:\Program Files\Apps\Tool\". Erasing code 0 is how DesktopLinkNeedsTheDesktopFolder
        // takes the desktop link away.
        fake.specialFolders = {{0, "C:\\Desk\\"},
                               {2, "C:\\Menu\\Programs\\"},
                               {-6, "C:\\Program Files\\"},
                               {-3, "C:\\Windows\\"},
                               {-2, "C:\\Windows\\System32\\"},
                               {26, "C:\\AppData\\"},
                               {5, "C:\\Docs\\"},
                               {7, "C:\\Menu\\Programs\\Startup\\"},
                               {20, "C:\\Windows\\Fonts\\"},
                               {43, "C:\\Program Files\\Common Files\\"}};
        fake.folders = {"C:\\Desk\\"};
    }
    Lines Go(std::initializer_list<const char*> keep)
    {
        // The InFolder must outlive QuietInstall so the record written to installDir +
        // "uninstall.dat" lands in the scratch folder. The old folder comes back when Go returns.
        InFolder here(dir.Path(""));
        QuietInstall(state, fake.Io());
        return fake.Only(keep);
    }
};

// Feeds every step of EveryStepInOrder. DefaultDir has no trailing backslash, yet the folder comes
// out as "C:\Apps\Tool\". The task's 2147483649 is 0x80000001 in decimal, and the expected
// regwrite shows it under that root, with %InstallDir% replaced by the install folder.
const char* kFullIni =
    "[Info]\nAuthor = Ann Author\nEMail = ann@example.com\nWeb = http://example.com/\n"
    "[Settings]\nDefaultDir = C:\\Apps\\Tool\nNoCopyExt = pdb|\n"
    "[StartMenue]\nDefaultDir = Tool Group\nHelp = help.htm\nURL = http://example.com/\nExe = tools\\Conv.exe\n"
    "Unistall = 1\n"
    "[Task]\nDesktop = 1\nStartMenu = 1\nStartProg = 1\nReboot = 1\nScriptFile = setup.vbs\n"
    "[UserTask]\nNumber = 1\nTask1 = 6|2147483649|Software\\Tool|Dir|%InstallDir%\n";

// The expected order is the environment variable, the folder, the extraction, the uninstall
// values, the desktop link, the start-menu folder and its links, the user task, the script,
// AfterAK.exe, the removal of the setup folder and the restart prompt. "box" is kept but never
// appears, so a successful run shows no message.
TEST(QuietInstall, EveryStepInOrder)
{
    QuietRun r(kFullIni);
    // AfterAK.exe must be known to the fake for the "start ... wait" step to appear.
    r.fake.files = {r.S + "AfterAK.exe"};
    const std::string I = "C:\\Apps\\Tool\\", M = "C:\\Menu\\Programs\\Tool Group\\";
    // Each regwrite is recorded as root|key|name=value, and these seven values all go under this
    // uninstall key.
    const std::string U = "80000002|Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{G}|";
    const Lines calls =
        r.Go({"env", "makepath", "extract", "regwrite", "link", "start", "rmdir", "reboot", "script", "box"});
    const Lines expected = {
        "env InstallDir=" + I,
        "makepath " + I,
        "extract " + I + " skip pdb|",
        "regwrite " + U + "DisplayName=Tool  1.0",
        "regwrite " + U + "DisplayIcon=" + I + "Tool.exe",
        "regwrite " + U + "Publisher=Ann Author",
        "regwrite " + U + "URLInfoAbout=http://example.com/",
        "regwrite " + U + "HelpLink=http://example.com/",
        "regwrite " + U + "Contact=ann@example.com",
        "regwrite " + U + "UninstallString=\"" + I + "uninstall.exe\"",
        "link C:\\Desk\\Tool.lnk -> " + I + "Tool.exe in " + I + " args  show 1 desc  hotkey 0 icon |,0",
        "makepath " + M,
        "link " + M + "Tool.lnk -> " + I + "Tool.exe in " + I + " args  show 1 desc  hotkey 0 icon |,0",
        "link " + M + "Conv.lnk -> " + I + "tools\\Conv.exe in " + I + "tools\\ args  show 1 desc  hotkey 0 icon |,0",
        "link " + M + "Help.lnk -> " + I + "help.htm in " + I + " args  show 1 desc  hotkey 0 icon |,0",
        "link " + M +
            "Homepage.lnk -> http://example.com/ in  args  show 1 desc  hotkey 0 icon "
            "C:\\WINDOWS\\system32\\url.dll,0",
        "link " + M + "Uninstall.lnk -> " + I + "Uninstall.exe in " + I + " args  show 1 desc  hotkey 0 icon |,0",
        "regwrite 80000001|Software\\Tool|Dir=" + I,
        "script " + r.S + "setup.vbs akProgDir=" + I + " akSetupDir=" + r.S + " akStartMenuDir=" + M + " akGUID={G}",
        "start " + r.S + "AfterAK.exe in " + r.S + " wait",
        "rmdir " + r.S + " *.* 00",
        "reboot?",
    };
    EXPECT_EQ(calls, expected);
    // StartProg = 1 in the ini, but no start of Tool.exe is recorded and the setting ends at 0.
    EXPECT_EQ(r.state.settings.startProg, 0);
    EXPECT_EQ(r.state.desktopLink, "C:\\Desk\\Tool.lnk");
    EXPECT_EQ(r.state.startMenuDir, M);
    EXPECT_EQ(r.state.startMenuLinks.addExe, M + "Conv.lnk");
    EXPECT_EQ(r.state.startMenuLinks.uninstall, M + "Uninstall.lnk");
    // The record was written into the installation folder's uninstall.dat
    // (a real file only when the folder exists; here the write is attempted).
    EXPECT_EQ(r.state.doneTasks, Lines{"6|2147483649|Software\\Tool|Dir"});
}

// Only the extraction is left: NoUninstall drops the registry values and the uninstall link, and
// nothing asks for links or a script. The empty NoCopyExt gives "skip " with nothing after it.
TEST(QuietInstall, NoUninstallNoLinksNoScript)
{
    QuietRun r("[Settings]\nDefaultDir = C:\\Apps\\Tool\n[Task]\nNoUninstall = 1\n");
    const Lines calls = r.Go({"regwrite", "link", "script", "reboot", "box", "extract"});
    EXPECT_EQ(calls, Lines{"extract C:\\Apps\\Tool\\ skip "});
    EXPECT_EQ(r.state.startMenuDir, "");
    EXPECT_EQ(r.state.desktopLink, "");
}

// An extraction that reports 0 shows the copy box once, and the run still goes on to make the
// desktop link.
TEST(QuietInstall, FailedExtractionShowsTheCopyBoxOnceAndGoesOn)
{
    QuietRun r("[Settings]\nDefaultDir = C:\\Apps\\Tool\n[Task]\nDesktop = 1\n");
    r.fake.extractResult = 0;
    const Lines calls = r.Go({"box", "link"});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "box 0 Error - Copy File: Copying file(s) failed.");
    EXPECT_EQ(calls[1].rfind("link C:\\Desk\\Tool.lnk", 0), 0u);
}

// When the folder cannot be made, a non-administrator gets the login and a second attempt to make
// the folder. An administrator gets neither. In both cases the extraction follows, even though
// every makePath here fails.
TEST(QuietInstall, FolderThatCannotBeMadeOffersTheLoginUnlessAdministrator)
{
    for (int admin : {0, 1}) {
        QuietRun r("[Settings]\nDefaultDir = C:\\Apps\\Tool\n");
        r.fake.administrator = admin;
        // A makePath that fails: the fake records it but reports 0.
        SetupIo io = r.fake.Io();
        // A captureless lambda reaches the fake through the context. It relies on the table from
        // fake.Io() carrying the fake itself.
        io.makePath = [](void* c, const std::string& p) {
            static_cast<FakeSetupIo*>(c)->calls.push_back("makepath " + p);
            return 0;
        };
        // Go cannot be used with the changed table, so the working folder is set here by hand.
        InFolder here(r.dir.Path(""));
        QuietInstall(r.state, io);
        const Lines expected = admin ? Lines{"makepath C:\\Apps\\Tool\\", "extract C:\\Apps\\Tool\\ skip "}
                                     : Lines{"makepath C:\\Apps\\Tool\\", "login", "makepath C:\\Apps\\Tool\\",
                                             "extract C:\\Apps\\Tool\\ skip "};
        EXPECT_EQ(r.fake.Only({"makepath", "login", "extract"}), expected) << admin;
    }
}

// Folders that nothing may be installed into: the copy box, then only the
// steps after the install (AfterAK.exe, the setup folder's removal, the
// restart prompt).
TEST(QuietInstall, RefusedInstallFolders)
{
    // The refused folders are drive roots, share and server roots, every special folder of
    // QuietRun (in any case, with or without a trailing separator), device-prefixed paths, a ".."
    // that climbs into the Windows folder, and a wildcard.
    const char* refused[] = {
        "C:\\",
        "C:",
        "\\\\server\\share",
        "\\\\server\\share\\",
        "\\\\server",
        "C:\\Program Files",
        "c:\\program files\\",
        "C:\\Windows",
        "C:\\Windows\\System32",
        "C:\\AppData",
        "C:\\Docs",
        "C:\\Desk",
        "C:\\Menu\\Programs",
        "C:\\Menu\\Programs\\Startup",
        "C:\\Windows\\Fonts",
        "C:\\Program Files\\Common Files",
        "\\\\?\\C:\\Apps",
        "\\\\.\\C:\\Apps",
        "C:\\Apps\\..\\Windows",
        "C:\\Apps\\a*b",
    };
    for (const char* folder : refused) {
        // The ini asks for links, a script and a user task, so their missing calls show that a
        // refused folder skips every install step.
        QuietRun r(std::string("[Settings]\nDefaultDir = ") + folder +
                   "\n[Task]\nDesktop = 1\nStartMenu = 1\nReboot = 1\nScriptFile = setup.vbs\n"
                   "[UserTask]\nNumber = 1\nTask1 = 6|2147483649|Software\\Tool|Dir|x\n");
        r.fake.files = {r.S + "AfterAK.exe"};
        const Lines calls = r.Go(
            {"env", "makepath", "extract", "regwrite", "link", "start", "rmdir", "box", "reboot", "script", "login"});
        EXPECT_EQ(calls,
                  (Lines{"box 0 Error - Copy File: Copying file(s) failed.",
                         "start " + r.S + "AfterAK.exe in " + r.S + " wait", "rmdir " + r.S + " *.* 00", "reboot?"}))
            << folder;
    }
}

TEST(QuietInstall, AcceptedInstallFoldersAreMadeFull)
{
    // A missing trailing backslash is added. A folder below a share is accepted. A relative folder
    // is put under the -6 folder.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Apps\\Tool", "C:\\Apps\\Tool\\"},
        {"C:\\Program Files\\Tool\\", "C:\\Program Files\\Tool\\"},
        {"\\\\server\\share\\Tool", "\\\\server\\share\\Tool\\"},
        {"Apps\\Tool", "C:\\Program Files\\Apps\\Tool\\"},
    };
    for (const auto& c : cases) {
        QuietRun r(std::string("[Settings]\nDefaultDir = ") + c.first + "\n");
        EXPECT_EQ(r.Go({"env"}), Lines{std::string("env InstallDir=") + c.second}) << c.first;
        EXPECT_EQ(r.state.installDir, c.second);
    }
}

// The /P folder replaces DefaultDir, and /S chooses the start-menu folder under the Programs
// folder.
TEST(QuietInstall, SwitchesChooseFoldersAndTheDefaultStartMenuFolder)
{
    // /S= empty or "\" (and a proposal of separators only) is the default
    // folder, never the Programs menu itself.
    const std::pair<const char*, const char*> cases[] = {
        {"", "C:\\Menu\\Programs\\Tool\\"},
        {"\\", "C:\\Menu\\Programs\\Tool\\"},
        {"\\\\", "C:\\Menu\\Programs\\Tool\\"},
        {"My Group", "C:\\Menu\\Programs\\My Group\\"},
        {"My Group\\Sub\\", "C:\\Menu\\Programs\\My Group\\Sub\\"},
    };
    for (const auto& c : cases) {
        QuietRun r(std::string("[Settings]\nDefaultDir = C:\\Apps\\Tool\n[StartMenue]\nDefaultDir = ") + c.first +
                   "\n[Task]\nStartMenu = 1\n");
        r.state.switches.installFolder = "D:\\Apps\\";
        // With an empty keep list no calls come back, so only the state is checked.
        r.Go({});
        EXPECT_EQ(r.state.installDir, "D:\\Apps\\");
        EXPECT_EQ(r.state.startMenuDir, c.second) << c.first;
        EXPECT_EQ(r.state.startMenuLinks.program, std::string(c.second) + "Tool.lnk");
    }
}

TEST(QuietInstall, DesktopLinkNeedsTheDesktopFolder)
{
    QuietRun r("[Settings]\nDefaultDir = C:\\Apps\\Tool\n[Task]\nDesktop = 1\n");
    r.fake.specialFolders.erase(0);
    // Without a desktop folder, no link call is recorded even though Desktop = 1.
    EXPECT_EQ(r.Go({"link"}), Lines{});
    EXPECT_EQ(r.state.desktopLink, "");
}

}  // namespace
