// The uninstall run's order, the start-up checks and the Ready step, checked
// against the calls the fake system recorded.
#include <gtest/gtest.h>

#include "../common/scratch.h"
#include "uninstall_fixture.h"

namespace {

using Lines = std::vector<std::string>;
// Registry path of the uninstall entries; SeedUninstallEntry writes under it, and the expected
// lines append the entry's name.
const std::string kEntry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// One full normal run. The fake records start-menu links, the desktop icon, tasks, the start-menu
// folder, the Uninstall2.exe companion, the program's files and folders, and the uninstall entry,
// in that order.
TEST(UninstallRun, NormalRemovalRunsEveryStepInOrder)
{
    UninstallFixture f;
    UninstallRecord& r = f.state.record;
    r.guid = "{G}";
    r.startMenuLinks[0] = "C:\\Menu\\Tool\\Tool.lnk";
    r.startMenuLinks[1] = "Tool\\relative.lnk";  // not a full path: skipped
    r.startMenuLinks[4] = "C:\\Menu\\Tool\\Uninstall.lnk";
    r.desktopIcon = "C:\\Desk\\Tool.lnk";
    r.startMenu = "C:\\Menu\\Tool\\";
    // A task reads "kind|arguments". Kind 5 deletes a file. Kind 6 names a registry root, key and
    // value; its decimal root 2147483649 shows as 80000001 in hex in the fake's lines.
    r.tasks = {"5|C:\\Data\\copy.txt", "6|2147483649|Software\\Tool|Size"};
    r.files = {"prog.exe", "help.htm"};
    r.dirs = {"data\\"};
    f.fake.files.insert("C:\\Data\\copy.txt");
    f.fake.files.insert("C:\\Prog\\help.htm");
    // Uninstall2.exe is present, so it is started in the program folder and waited for before the
    // program's files go.
    f.fake.files.insert("C:\\Prog\\Uninstall2.exe");
    f.fake.folders.insert("C:\\Prog\\data\\");
    // The value that task 6 removes. Its key then holds nothing, so the key goes too.
    f.fake.registry[FakeSetupIo::Key(0x80000001u, "Software\\Tool", "Size")] = "1";
    // The entry's command differs from the uninstaller's path only in case, and the entry is still
    // removed.
    f.SeedUninstallEntry("{G}", "\"C:\\Prog\\uninstall.exe\"");

    UninstallRun(f.state, f.io);

    const std::string key = kEntry + "{G}";
    // Links and tasks log their status before the delete, while the program's files log the delete
    // first. The entry's six values go before its key.
    EXPECT_EQ(f.Removals(), (Lines{
                                "status   C:\\Menu\\Tool\\Tool.lnk",
                                "delete C:\\Menu\\Tool\\Tool.lnk",
                                "status   C:\\Menu\\Tool\\Uninstall.lnk",
                                "delete C:\\Menu\\Tool\\Uninstall.lnk",
                                "status   C:\\Desk\\Tool.lnk",
                                "delete C:\\Desk\\Tool.lnk",
                                "status   C:\\Data\\copy.txt",
                                "delete C:\\Data\\copy.txt",
                                "status   ...\\Software\\Tool\\Size",
                                "regdelvalue 80000001|Software\\Tool|Size",
                                "regdelkey 80000001|Software\\Tool",
                                "status   C:\\Menu\\Tool\\",
                                "rmdir C:\\Menu\\Tool\\ *.* 00",
                                "start C:\\Prog\\Uninstall2.exe in C:\\Prog\\ wait",
                                "delete C:\\Prog\\prog.exe",
                                "status   C:\\Prog\\prog.exe",
                                "delete C:\\Prog\\help.htm",
                                "status   C:\\Prog\\help.htm",
                                "status   C:\\Prog\\data\\*.*",
                                "rmdir C:\\Prog\\data\\ *.* 00",
                                "status   " + key,
                                "regdelvalue 80000002|" + key + "|DisplayName",
                                "regdelvalue 80000002|" + key + "|DisplayIcon",
                                "regdelvalue 80000002|" + key + "|Publisher",
                                "regdelvalue 80000002|" + key + "|URLInfoAbout",
                                "regdelvalue 80000002|" + key + "|Contact",
                                "regdelvalue 80000002|" + key + "|UninstallString",
                                "regdelkey 80000002|" + key,
                                "status   Uninstalling completed.",
                            }));
    // A full removal yields 1 and leaves quit at 0. The failing cases below yield 0 and quit 1.
    EXPECT_EQ(f.state.removalResult, 1);
    EXPECT_EQ(f.state.quit, 0);
}

// Delete-all removes this program's key under the vendor key in HKEY_CURRENT_USER. It removes the
// vendor key itself only when no other program's key remains there.
TEST(UninstallRun, DeleteAllRemovesToolKeyAndKeepsSharedVendorKey)
{
    for (bool otherProgram : {false, true}) {
        UninstallFixture f;
        f.state.deleteAll = 1;
        const std::string guid = "{5E1F0A2B-7C3D-4E5F-8091-A2B3C4D5E6F7}", tool = "SOFTWARE\\Ambrisk\\" + guid;
        f.state.record.guid = guid;
        // "..\\outside\\" leads out of the program folder, and no expected line ever touches it.
        f.state.record.dirs = {"data\\", "..\\outside\\"};
        f.fake.folders.insert("C:\\Prog\\data\\");
        // A second program's key under the same vendor key, which keeps that vendor key alive.
        if (otherProgram)
            f.fake.registry[FakeSetupIo::Key(0x80000001u, "SOFTWARE\\Ambrisk\\{Other}", "InstallDir")] = "C:\\O\\";
        UninstallRun(f.state, f.io);
        Lines expected = {
            "status   " + tool,
            "regdelvalue 80000001|" + tool + "|InstallDir",
            "regdelvalue 80000001|" + tool + "|StartMenu",
            "regdelvalue 80000001|" + tool + "|DesktopIcon",
            "regdelkey 80000001|" + tool,
        };
        // The vendor key goes only after this program's key has gone and when nothing else holds
        // it.
        if (!otherProgram) expected.push_back("regdelkey 80000001|SOFTWARE\\Ambrisk");
        for (const char* line :
             {"status   C:\\Prog\\data\\*.*", "rmdir C:\\Prog\\data\\ *.* 11", "status   C:\\Prog\\*.*",
              "rmdir C:\\Prog\\ *.* 01", "status   Uninstalling completed."})
            expected.push_back(line);
        EXPECT_EQ(f.Removals(), expected) << "other program's key: " << otherProgram;
        EXPECT_EQ(f.state.removalResult, 1);
    }
}

// A removal that leaves the program shows the error box and ends the
// program: also delete-all started through a link to the program folder
// (removing the folder would take the link, or nothing, and leave every file
// behind it) and a delete-all after which the program file is still there.
TEST(UninstallRun, FailedRemovalShowsErrorAndStillRemovesTheEntry)
{
    struct Case {
        const char* name;
        std::string programFile;
        bool progExePresent;
        bool deleteAll;
        bool folderIsLink;   // the uninstaller's folder is a link to the program folder
        bool programLocked;  // the program file cannot be deleted
        Lines removals;      // the rmdir and delete calls
    };
    // The two rmdir calls of a delete-all, which only the last case reaches.
    const Lines wholeFolder = {"rmdir C:\\Prog\\data\\ *.* 11", "rmdir C:\\Prog\\ *.* 01"};
    const Case cases[] = {
        {"program missing, normal", "C:\\Prog\\Uninstall.exe", false, false, false, false, {}},
        {"program missing, delete-all", "C:\\Prog\\Uninstall.exe", false, true, false, false, {}},
        {"drive root", "C:\\Uninstall.exe", true, true, false, false, {}},
        {"delete-all through a linked folder", "C:\\via\\Uninstall.exe", true, true, true, false, {}},
        {"delete-all leaves the program file", "C:\\Prog\\Uninstall.exe", true, true, false, true, wholeFolder},
    };
    for (const Case& c : cases) {
        UninstallFixture f(c.programFile);
        // Clearing the files drops the prog.exe that the fixture seeded, so the program counts as
        // missing.
        if (!c.progExePresent) f.fake.files.clear();
        // The link is the uninstaller's folder without its trailing backslash.
        if (c.folderIsLink) f.fake.links.insert(f.state.folder.substr(0, f.state.folder.size() - 1));
        if (c.programLocked) f.fake.lockedFiles.insert(f.state.folder + "prog.exe");
        f.fake.folders.insert(f.state.folder + "data\\");
        f.state.deleteAll = c.deleteAll;
        f.state.record.progLink = "Tool";
        f.state.record.files = {"prog.exe"};
        f.state.record.dirs = {"data\\"};
        // An entry named "Tool" whose command points into this case's folder. It must be removed
        // even though the removal fails.
        f.SeedUninstallEntry("Tool", "\"" + f.state.folder + "uninstall.exe\"");
        UninstallRun(f.state, f.io);
        const Lines calls = f.Removals();
        EXPECT_EQ(f.state.removalResult, 0) << c.name;
        EXPECT_EQ(f.state.quit, 1) << c.name;
        EXPECT_EQ(f.fake.Only({"box"}), Lines{"box 0  Uninstall Program: Uninstalling program not possible."})
            << c.name;
        // In all but the last case the failure is found before any file or folder is touched.
        EXPECT_EQ(f.fake.Only({"rmdir", "delete"}), c.removals) << c.name;
        EXPECT_EQ(f.fake.Only({"regdelkey"}), Lines{"regdelkey 80000002|" + kEntry + "Tool"}) << c.name;
        // Even a failed run ends on the completion status line.
        EXPECT_EQ(calls.back(), "status   Uninstalling completed.") << c.name;
    }
}

// The Ready step deletes the record and the script and exe companions in this order. It then
// writes the batch at the drive root, starts it from C:\, and sets quit.
TEST(UninstallRun, ReadyDeletesRecordAndCompanionsThenStartsTheBatch)
{
    UninstallFixture f;
    UninstallReady(f.state, f.io);
    EXPECT_EQ(f.Removals(), (Lines{"delete C:\\Prog\\uninstall.dat", "delete C:\\Prog\\Uninstall.vbs",
                                   "delete C:\\Prog\\Uninstall.js", "delete C:\\Prog\\Uninstall1.exe",
                                   "delete C:\\Prog\\Uninstall2.exe", "batch C:\\~~uninst.bat",
                                   "startbatch C:\\~~uninst.bat in C:\\"}));
    EXPECT_EQ(f.state.quit, 1);
}

// A record written to a real temporary folder, read by the start-up.
struct RecordFile {
    ScratchDir dir;
    std::string folder;
    // Writes the text as uninstall.dat, the name the start-up looks for in the folder.
    explicit RecordFile(const std::string& text) : folder(dir.Path(""))
    {
        WriteWholeFile(folder + "uninstall.dat", text);
    }
};

// The fixture never creates uninstall.dat, so start-up returns 0 and the box names the full path
// it looked for.
TEST(UninstallStartup, MissingRecordShowsTheErrorBox)
{
    UninstallFixture f;
    EXPECT_EQ(UninstallStartup(f.state, f.io), 0);
    EXPECT_EQ(f.fake.Only({"box"}),
              Lines{"box 0  Ambrisk - Error: Could not find 'uninstall.dat':\nC:\\Prog\\uninstall.dat"});
}

// "$Titel" is replaced by ProgName only in that exact case ("$titel" stays). "|" becomes a line
// break, and the box title is the record's Titel.
TEST(UninstallStartup, RunningProgramWarnsWithTheRecordsTexts)
{
    RecordFile rec(
        "[Settings]\r\nProgName=Tool\r\nMutexString=ToolMutex\r\nProgExe=tool.exe\r\n"
        "[Language]\r\nTitel=Entfernen\r\nMutex=Close '$Titel' and '$Titel' ($titel)|now\r\n");
    UninstallFixture f(rec.folder + "Uninstall.exe");
    // The record exists both on disk, for reading, and in the fake's file set, for the existence
    // check.
    f.fake.files.insert(f.state.recordPath);
    f.fake.files.insert(f.state.folder + "Uninstall1.exe");
    f.fake.running = 1;
    EXPECT_EQ(UninstallStartup(f.state, f.io), 0);
    // While the program runs, start-up returns 0 without starting Uninstall1.exe.
    EXPECT_EQ(f.fake.Only({"running?", "box", "start"}),
              (Lines{"running? ToolMutex|tool.exe", "box 3 Entfernen: Close 'Tool' and 'Tool' ($titel)\nnow"}));
}

// Uninstall1.exe is started and waited for first. Exit code 1 ends start-up with 0 before any
// script. Otherwise Script=1 runs Uninstall.vbs, or else Uninstall.js, and returns 1.
TEST(UninstallStartup, FirstCompanionAndScript)
{
    struct Case {
        const char* name;
        std::string settings;
        unsigned long companionExit;
        bool vbs, js;
        int result;
        Lines expected;
    };
    // "%" stands for the record's folder and is replaced in the loop below.
    const std::string runCompanion = "start %Uninstall1.exe in % wait";
    const Case cases[] = {
        {"exit 1 ends before the script", "Script=1", 1, true, true, 0, {runCompanion}},
        {"vbs wins over js", "Script=1", 0, true, true, 1, {runCompanion, "script %Uninstall.vbs"}},
        {"js alone", "Script=1", 0, false, true, 1, {runCompanion, "script %Uninstall.js"}},
        {"256 is no flag", "Script=256", 2, true, true, 1, {runCompanion}},
    };
    for (const Case& c : cases) {
        RecordFile rec("[Settings]\r\nStartMenu=C:\\Menu\\\r\nGUID={G}\r\n" + c.settings + "\r\n");
        UninstallFixture f(rec.folder + "Uninstall.exe");
        f.fake.files.insert(f.state.recordPath);
        f.fake.files.insert(f.state.folder + "Uninstall1.exe");
        if (c.vbs) f.fake.files.insert(f.state.folder + "Uninstall.vbs");
        if (c.js) f.fake.files.insert(f.state.folder + "Uninstall.js");
        f.fake.exitCodes[f.state.folder + "Uninstall1.exe"] = c.companionExit;
        EXPECT_EQ(UninstallStartup(f.state, f.io), c.result) << c.name;
        Lines expected;
        for (std::string line : c.expected) {
            for (std::size_t at; (at = line.find('%')) != std::string::npos;) line.replace(at, 1, rec.folder);
            // A script is given the program folder, the record's StartMenu and its GUID as named
            // arguments.
            if (line.rfind("script", 0) == 0)
                line += " akProgDir=" + rec.folder + " akStartMenuDir=C:\\Menu\\ akGUID={G}";
            expected.push_back(line);
        }
        EXPECT_EQ(f.fake.Only({"start", "script"}), expected) << c.name;
    }
}

// Values present in the record win, even when empty. Missing ones take the English defaults, some
// built from ProgName and Version.
TEST(UninstallTexts, RecordTextsDefaultsAndFlags)
{
    RecordFile rec(
        "[Settings]\r\nProgName=Tool\r\nVersion=2\r\nNoDelAll=1\r\nLoginAdmin=257\r\n"
        "[Language]\r\nMsg=\r\nOK=Weiter\r\n");
    UninstallFixture f(rec.folder + "Uninstall.exe");
    LoadUninstallTexts(f.state);
    EXPECT_EQ(f.state.texts[kUtProgramName], "Tool");
    EXPECT_EQ(f.state.texts[kUtTitle], "Uninstall Program");
    EXPECT_EQ(f.state.texts[kUtMessage], "");  // present but empty
    EXPECT_EQ(f.state.texts[kUtProgram], "Tool (Version 2)");
    EXPECT_EQ(f.state.texts[kUtCloseProgram], "Close Program 'Tool' first!|Then press OK!");
    EXPECT_EQ(f.state.texts[kUtOk], "Weiter");
    EXPECT_EQ(f.state.texts[kUtLogin], "Login");
    EXPECT_EQ(f.state.noDelAll, 0);  // ProgDir is not this folder
    // LoginAdmin=257 in the record comes out as 1.
    EXPECT_EQ(f.state.loginAdmin, 1);

    // NoDelAll counts only when ProgDir is this folder, byte for byte.
    for (const char* progDir : {"C:\\Prog", "C:\\Prog\\", "c:\\prog\\"}) {
        RecordFile own(std::string("[Settings]\r\nNoDelAll=1\r\nProgDir=") + progDir + "\r\n");
        UninstallFixture g;
        g.state.recordPath = own.folder + "uninstall.dat";
        LoadUninstallTexts(g.state);
        // With or without the trailing backslash the match counts; with a different case it does
        // not.
        EXPECT_EQ(g.state.noDelAll, progDir[0] == 'C' ? 1 : 0) << progDir;
    }
}

// All 200 tasks of a record are undone, and the last one read is the last one deleted.
TEST(UninstallTasks, TwoHundredTasksAreAllUndone)
{
    std::string text = "[UserTask]\r\nNumber=200\r\n";
    for (int i = 1; i <= 200; ++i)
        text += "Task" + std::to_string(i) + "=0|C:\\Links\\" + std::to_string(i) + ".lnk\r\n";
    RecordFile rec(text);
    UninstallFixture f(rec.folder + "Uninstall.exe");
    LoadUninstallTexts(f.state);
    for (int i = 1; i <= 200; ++i) f.fake.files.insert("C:\\Links\\" + std::to_string(i) + ".lnk");
    // The program file must be present, or the run would fail before undoing the tasks.
    f.fake.files.insert(f.state.folder + "prog.exe");
    f.state.record.progExe = "prog.exe";
    UninstallRun(f.state, f.io);
    // Only keeps lines by prefix, here the deletes under C:\Links\.
    EXPECT_EQ(f.fake.Only({"delete C:\\Links\\"}).size(), 200u);
    EXPECT_EQ(f.fake.Only({"delete C:\\Links\\"}).back(), "delete C:\\Links\\200.lnk");
}

}  // namespace
