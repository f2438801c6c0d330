// The start-menu links and the uninstall entry as SetupIo calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/scratch.h"
#include "fake_setup_io.h"
#include "installer.h"
#include "shortcuts.h"
#include "texts.h"

namespace {

using Lines = std::vector<std::string>;

// Sets up one CreateStartMenuEntries run. It holds a scratch setup.ini whose [StartMenue] group
// gets the given lines, a fake I/O that records calls, and a state installed in "C:\\Program
// Files\\Prog\\". The fake's special folder under key 2 is "C:\\P\\", and every expected link path
// starts with it.
struct MenuRun {
    ScratchDir dir;
    FakeSetupIo fake;
    InstallState state;

    // progExe defaults to "Prog.exe", which makes the default menu folder "C:\\P\\Prog\\". Cases
    // pass "" or "Prog" to reach the other folder names.
    MenuRun(const std::string& startMenue, const std::string& progExe = "Prog.exe")
    {
        state.setupIni = dir.Path("setup.ini");
        WriteWholeFile(state.setupIni, "[StartMenue]\n" + startMenue);
        state.progExe = progExe;
        state.titel = "Prog";
        state.installDir = "C:\\Program Files\\Prog\\";
        state.settings.progLink = "My Prog";
        // Fills the text slots from the title, and a test may then override one of them. Link
        // names such as the help link's come from these texts.
        SetSetupTextDefaults(state.texts, state.titel, "");
        fake.specialFolders[2] = "C:\\P\\";
    }
    // The link paths and targets made, "link -> target | working | icon".
    Lines Links(const std::string& folder = "")
    {
        CreateStartMenuEntries(state, fake.Io(), folder);
        Lines out;
        for (const std::string& c : fake.Only({"link "})) {
            // "link L -> T in W args  show 1 desc  hotkey 0 icon I,0"
            std::string rest = c.substr(5);
            // substr(5) drops the "link " prefix. Each recorded link call is then cut at " in ", "
            // args " and " icon " into three pieces: the link and its target, the working folder,
            // and everything after " icon ". Calls that do not start with "link ", such as
            // makepath, are left out.
            std::size_t in = rest.find(" in "), args = rest.find(" args ");
            std::size_t icon = rest.find(" icon ");
            out.push_back(rest.substr(0, in) + " | " + rest.substr(in + 4, args - in - 4) + " | " +
                          rest.substr(icon + 6));
        }
        return out;
    }
};

// Every expected target and working folder starts with this install folder, which is the same as
// MenuRun's state.installDir.
const std::string I = "C:\\Program Files\\Prog\\";

TEST(StartMenu, FullTableInOrder)
{
    // The ini lists Help, URL, Exe and Unistall in that order. The links still come out as
    // program, Conv, help, homepage and uninstall, so the code fixes the order and the file does
    // not.
    MenuRun r("Help = doc\\help.htm\nURL = http://example.com/\nExe = tools\\Conv.exe\nUnistall = 257\n");
    // The help link is named from this slot with its spaces trimmed, which gives "Hilfe.lnk".
    r.state.texts.slot[kTextHelpLink] = "  Hilfe  ";
    const std::string M = "C:\\P\\Prog\\";
    // Conv.lnk takes the exe's name without its extension and works in the exe's own folder. The
    // homepage link has no working folder and has its own icon.
    EXPECT_EQ(r.Links(), (Lines{
                             M + "My Prog.lnk -> " + I + "Prog.exe | " + I + " | |,0",
                             M + "Conv.lnk -> " + I + "tools\\Conv.exe | " + I + "tools\\ | |,0",
                             M + "Hilfe.lnk -> " + I + "doc\\help.htm | " + I + " | |,0",
                             M + "Homepage.lnk -> http://example.com/ |  | C:\\WINDOWS\\system32\\url.dll,0",
                             M + "Uninstall.lnk -> " + I + "Uninstall.exe | " + I + " | |,0",
                         }));
    // Only one makepath call is made for the menu folder, even though five links go into it.
    EXPECT_EQ(r.fake.Only({"makepath"}), Lines{"makepath " + M});
    // The state keeps every link path and the menu folder for later steps.
    const StartMenuLinks& l = r.state.startMenuLinks;
    EXPECT_EQ(r.state.startMenuDir, M);
    EXPECT_EQ(l.program, M + "My Prog.lnk");
    EXPECT_EQ(l.addExe, M + "Conv.lnk");
    EXPECT_EQ(l.help, M + "Hilfe.lnk");
    EXPECT_EQ(l.homepage, M + "Homepage.lnk");
    EXPECT_EQ(l.uninstall, M + "Uninstall.lnk");
}

TEST(StartMenu, ConditionsOfTheRows)
{
    // From the cases: Unistall = 256 gives no uninstall link, while 1 and 257 do. An empty progExe
    // drops the program link and names the folder from progLink instead. "Grp\\" is used as the
    // folder, and "\\" counts as no folder text.
    struct Case {
        std::string ini, progExe, folder;
        Lines links;
    } cases[] = {
        {"Unistall = 256\n", "Prog.exe", "", {"C:\\P\\Prog\\My Prog.lnk"}},
        {"Unistall = 1\n", "", "", {"C:\\P\\My Prog\\Uninstall.lnk"}},
        {"Exe = Conv\n", "Prog", "Grp\\", {"C:\\P\\Grp\\My Prog.lnk", "C:\\P\\Grp\\Conv.lnk"}},
        {"", "Prog", "\\", {"C:\\P\\Prog\\My Prog.lnk"}},
    };
    for (const Case& c : cases) {
        MenuRun r(c.ini, c.progExe);
        Lines paths;
        // Keeps only the text before " -> ", which is the link path.
        for (const std::string& l : r.Links(c.folder)) paths.push_back(l.substr(0, l.find(" -> ")));
        EXPECT_EQ(paths, c.links) << c.ini << c.progExe;
    }
}

TEST(StartMenu, ExistingFolderIsNotMadeAgainAndEmptyLinkName)
{
    // A folder already listed in fake.folders is used without a makepath call. An empty link name
    // still makes a link, and that link is named ".lnk".
    MenuRun r("");
    r.state.settings.progLink = "";
    r.fake.folders.insert("C:\\P\\Prog\\");
    EXPECT_EQ(r.Links(), Lines{"C:\\P\\Prog\\.lnk -> " + I + "Prog.exe | " + I + " | |,0"});
    EXPECT_EQ(r.fake.Only({"makepath"}), Lines{});
}

TEST(StartMenu, NoProgramsFolderMakesNothing)
{
    MenuRun r("Unistall = 1\n");
    // With key 2 gone there is no base folder, so no link is made and the state's menu folder and
    // uninstall link stay empty.
    r.fake.specialFolders.erase(2);
    EXPECT_EQ(r.Links(), Lines{});
    EXPECT_EQ(r.state.startMenuDir, "");
    EXPECT_EQ(r.state.startMenuLinks.uninstall, "");
}

TEST(StartMenu, DefaultFolderNames)
{
    // The fallback order is: the folder text, then progExe without its extension, then progLink,
    // then titel. When all of these are empty, or the base is empty, the result is "". "\\" and
    // "/" count as no folder text, and a base without a trailing backslash gets one added.
    InstallState s;
    s.progExe = "Prog.exe";
    s.settings.progLink = "Link";
    s.titel = "Title";
    EXPECT_EQ(StartMenuFolder(s, "C:\\P\\", ""), "C:\\P\\Prog\\");
    EXPECT_EQ(StartMenuFolder(s, "C:\\P", "\\"), "C:\\P\\Prog\\");
    EXPECT_EQ(StartMenuFolder(s, "C:\\P\\", "G"), "C:\\P\\G\\");
    s.progExe = "";
    EXPECT_EQ(StartMenuFolder(s, "C:\\P\\", "/"), "C:\\P\\Link\\");
    s.settings.progLink = "";
    EXPECT_EQ(StartMenuFolder(s, "C:\\P\\", ""), "C:\\P\\Title\\");
    s.titel = "";
    EXPECT_EQ(StartMenuFolder(s, "C:\\P\\", ""), "");
    EXPECT_EQ(StartMenuFolder(s, "", "G"), "");
}

// /S= and the wizard's field: the folder stays below the Programs menu.
TEST(StartMenu, FolderTextNeverLeavesTheMenu)
{
    // From the cases: "." parts and empty parts are dropped, "/" becomes "\\", and leading
    // backslashes are dropped, so "\\\\server\\share" stays below the base. Any "..", a drive
    // letter, a line break or "*" rejects the whole text, and the default "Prog" is used instead.
    InstallState s;
    s.progExe = "Prog.exe";
    const struct {
        const char* folder;
        const char* result;
    } cases[] = {
        {"A\\B", "C:\\P\\A\\B\\"},
        {"\\A\\.\\\\B\\", "C:\\P\\A\\B\\"},
        {"A/B", "C:\\P\\A\\B\\"},
        {"..\\..\\Startup", "C:\\P\\Prog\\"},
        {"A\\..\\..\\x", "C:\\P\\Prog\\"},
        {"..", "C:\\P\\Prog\\"},
        {"C:\\Windows\\Evil", "C:\\P\\Prog\\"},
        {"D:Evil", "C:\\P\\Prog\\"},
        {"\\\\server\\share", "C:\\P\\server\\share\\"},
        {"A\r\n[Dirs]", "C:\\P\\Prog\\"},
        {"A*", "C:\\P\\Prog\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(StartMenuFolder(s, "C:\\P\\", c.folder), c.result) << c.folder;
    s.progExe = "";
    s.settings.progLink = "..\\..\\Startup";  // a package's name is held to the same rule
    // Without progExe, the rejected link name gives "" and not a folder.
    EXPECT_EQ(StartMenuFolder(s, "C:\\P\\", ""), "");
}

TEST(UninstallEntry, ValuesInOrderUnderTheGuidOrTheLinkName)
{
    // Runs once with a GUID and once without one, each time with a fresh fake and state.
    for (const std::string guid : {"{G-1}", ""}) {
        FakeSetupIo fake;
        InstallState state;
        state.guid = guid;
        // The second argument, "My Prog", names the key when the GUID is empty. The third argument
        // becomes DisplayName with its trailing spaces kept.
        WriteUninstallEntry(state, fake.Io(), "My Prog", "Prog  ", "Pub", "http://w/", "a@b", I + "Prog.exe",
                            I + "uninstall.exe");
        const std::string k = "regwrite 80000002|Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                              (guid.empty() ? std::string("My Prog") : guid) + "|";
        // fake.calls holds only these seven writes, in this order. The one URL fills both
        // URLInfoAbout and HelpLink, and UninstallString is wrapped in quotes.
        EXPECT_EQ(fake.calls, (Lines{k + "DisplayName=Prog  ", k + "DisplayIcon=" + I + "Prog.exe", k + "Publisher=Pub",
                                     k + "URLInfoAbout=http://w/", k + "HelpLink=http://w/", k + "Contact=a@b",
                                     k + "UninstallString=\"" + I + "uninstall.exe\""}));
    }
}

}  // namespace
