/*
 * Tests the uninstall record. WriteUninstallRecord turns an InstallState into an INI-style
 * uninstall.dat, either as a new file or merged into a package's existing copy, and
 * ReadUninstallRecord loads such a file into an UninstallRecord. The fixture fills the state with
 * fixed values and sets text slot i to "T" plus i, so each [Language] key shows which slot it came
 * from. Most tests write the file and then compare its bytes or read it back, which checks the
 * writer and the reader against each other. PrefStart runs before each test and PrefEnd runs
 * after.
 */
#include "uninstall_record.h"

#include "../common/scratch.h"
#include "installer.h"
#include "pref.h"
#include "record_format.h"
#include "setup_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class UninstallRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrefStart();
        state.installDir = dir.Path("");
        state.progExe = "Prog.exe";
        state.guid = "{0A1B}";
        state.settings.progLink = "My Prog";
        state.startMenuDir = "C:\\Menu\\My Prog\\";
        state.startMenuLinks.program = "C:\\Menu\\My Prog\\My Prog.lnk";
        state.startMenuLinks.uninstall = "C:\\Menu\\My Prog\\Uninstall.lnk";
        state.desktopLink = "C:\\Desk\\My Prog.lnk";
        state.logon.flag = 1;
        // Slot 0 stays empty, and every other slot gets "T" followed by its number.
        for (int i = 1; i < kSetupTextSlots; ++i) state.texts.slot[i] = "T" + std::to_string(i);
        // These two done tasks are expected as Task1 and Task2 under [UserTask].
        state.doneTasks = {"0|C:\\Desk\\Tool.lnk", "6|2147483649|Software\\V|Path"};
        // This is the file that Written() and the readers expect WriteUninstallRecord to produce.
        path = state.installDir + "uninstall.dat";
    }
    void TearDown() override { PrefEnd(); }

    std::string Written()
    {
        // Passes a default SetupIo, then reads the file straight back.
        WriteUninstallRecord(state, SetupIo{});
        return ReadWholeFile(path);
    }

    // The groups the installer writes, for the state of SetUp.
    std::string InstallerGroups(const std::string& progLink) const
    {
        // The seven [Settings] keys the installer writes, in the order they are written.
        // LoginAdmin comes from logon.flag.
        return "ProgDir = " + state.installDir + "\r\n" +
               "ProgExe = Prog.exe\r\n"
               "GUID = {0A1B}\r\n"
               "ProgLink = " +
               progLink +
               "\r\n"
               "StartMenu = C:\\Menu\\My Prog\\\r\n"
               "DesktopIcon = C:\\Desk\\My Prog.lnk\r\n"
               "LoginAdmin = 1\r\n";
    }

    static std::string LanguageAndStartMenu()
    {
        // Each [Language] key takes one slot, with one exception: Mutex joins slots 41 and 42 with
        // "|". [StartMenu] writes empty values for links that were not made.
        return "[Language]\r\n"
               "Titel = T70\r\nMsg = T71\r\nVersion = T72\r\nUninstInfo = T73\r\nDelAll = T74\r\nError = T75\r\n"
               "Mutex = T41|T42\r\nStatus = T76\r\nLogon = T57\r\nUser = T58\r\nPassword = T59\r\n"
               "RQ_Titel = T47\r\nRQ_Msg = T48\r\nOK = T77\r\nCancel = T78\r\nReady = T79\r\nLogin = T60\r\n"
               "[StartMenu]\r\n"
               "Program = C:\\Menu\\My Prog\\My Prog.lnk\r\nAddExe = \r\nHelp = \r\nHomepage = \r\n"
               "Uninstall = C:\\Menu\\My Prog\\Uninstall.lnk\r\n";
    }

    ScratchDir dir;
    InstallState state;
    std::string path;
};

TEST_F(UninstallRecordTest, NewRecord)
{
    // A new record has [Settings], [Language], [StartMenu] and then [UserTask], whose Number
    // equals the task count.
    EXPECT_EQ(Written(), "[Settings]\r\n" + InstallerGroups("My Prog") + LanguageAndStartMenu() +
                             "[UserTask]\r\n"
                             "Number = 2\r\n"
                             "Task1 = 0|C:\\Desk\\Tool.lnk\r\n"
                             "Task2 = 6|2147483649|Software\\V|Path\r\n");
}

// The package's copy keeps its own keys, lists, comments and the stale task
// keys beyond the new Number; keys in another letter case are replaced.
TEST_F(UninstallRecordTest, PackageCopyIsUpdatedInPlace)
{
    WriteWholeFile(path,
                   "; made by the package builder\r\n"
                   "[Settings]\r\n"
                   "ProgName = My Prog\r\nVersion = 1.2\r\nMutexString = MyProgMutex\r\nScript = 1\r\nNoDelAll = 0\r\n"
                   "progdir = C:\\Old\\\r\n"
                   "[UserTask]\r\n"
                   "Number = 5\r\nTask1 = a\r\nTask2 = b\r\nTask3 = c\r\nTask4 = d\r\nTask5 = e\r\n"
                   "[Files]\r\nf1 = Prog.exe\r\nf2 = Help\\help.htm\r\n"
                   "[Dirs]\r\nd1 = Help\\\r\n");
    // Replaces the second task, so the new Task2 visibly overwrites the copy's "b".
    state.doneTasks.pop_back();
    state.doneTasks.push_back("10|txt|Prog.exe");
    const std::string installed = InstallerGroups("My Prog");
    // ProgDir takes the place of the old progdir line; the rest follows it.
    const std::string settings =
        "ProgName = My Prog\r\nVersion = 1.2\r\nMutexString = MyProgMutex\r\nScript = 1\r\nNoDelAll = 0\r\n" +
        installed;
    // [Language] and [StartMenu] are missing from the copy, so they are appended after its last
    // group.
    EXPECT_EQ(Written(),
              "; made by the package builder\r\n"
              "[Settings]\r\n" +
                  settings +
                  "[UserTask]\r\n"
                  "Number = 2\r\nTask1 = 0|C:\\Desk\\Tool.lnk\r\nTask2 = 10|txt|Prog.exe\r\n"
                  "Task3 = c\r\nTask4 = d\r\nTask5 = e\r\n"
                  "[Files]\r\nf1 = Prog.exe\r\nf2 = Help\\help.htm\r\n"
                  "[Dirs]\r\nd1 = Help\\\r\n" +
                  LanguageAndStartMenu());
}

TEST_F(UninstallRecordTest, EmptyLinkNameAndNoTasks)
{
    struct Case {
        const char* progExe;
        const char* progLink;
    };
    // An empty link name is taken from progExe up to its first dot, so "my.prog.exe" gives "my".
    // The name is written into the state as well as into the record.
    for (const Case& c : {Case{"Prog.exe", "Prog"}, Case{"Prog", "Prog"}, Case{"my.prog.exe", "my"}}) {
        SCOPED_TRACE(c.progExe);
        state.progExe = c.progExe;
        state.settings.progLink.clear();
        // With no tasks, Number is 0 and no Task key is written.
        state.doneTasks.clear();
        state.logon.flag = 0;
        const std::string text = Written();
        EXPECT_EQ(state.settings.progLink, c.progLink);
        EXPECT_NE(text.find("ProgLink = " + std::string(c.progLink) + "\r\n"), std::string::npos);
        EXPECT_NE(text.find("LoginAdmin = 0\r\n"), std::string::npos);
        EXPECT_NE(text.find("[UserTask]\r\nNumber = 0\r\n"), std::string::npos);
        EXPECT_EQ(text.find("Task1"), std::string::npos);
    }
}

// What the uninstaller reads back: every group, the task count as a 32-bit
// number, the lists in file order.
TEST_F(UninstallRecordTest, ReaderSeesWhatWasWritten)
{
    // A package copy with its own [Settings] keys and lists. The reader must take ProgName and
    // Script from it as well as the installer's keys.
    WriteWholeFile(path,
                   "[Settings]\r\nProgName = My Prog\r\nScript = 257\r\n"
                   "[Files]\r\na = Prog.exe\r\nb = \r\nc = x\\y.txt\r\n[Dirs]\r\nd = Help\\\r\n");
    state.doneTasks.clear();
    // 200 tasks check that the count and the order survive a long list.
    for (int i = 1; i <= 200; ++i) state.doneTasks.push_back("5|C:\\Prog\\f" + std::to_string(i));
    WriteUninstallRecord(state, SetupIo{});

    UninstallRecord r;
    ASSERT_EQ(ReadUninstallRecord(path, r), 1);
    EXPECT_EQ(r.progDir, state.installDir);
    EXPECT_EQ(r.progExe, "Prog.exe");
    EXPECT_EQ(r.guid, "{0A1B}");
    EXPECT_EQ(r.progLink, "My Prog");
    EXPECT_EQ(r.startMenu, "C:\\Menu\\My Prog\\");
    EXPECT_EQ(r.desktopIcon, "C:\\Desk\\My Prog.lnk");
    EXPECT_EQ(r.loginAdmin, 1);
    EXPECT_EQ(r.progName, "My Prog");
    EXPECT_EQ(r.script, 257);
    // No MutexString key exists, so the field reads as empty.
    EXPECT_EQ(r.mutexString, "");
    // language is indexed by key order in [Language]: Mutex is the seventh key and Login is the
    // seventeenth.
    EXPECT_EQ(r.language[6], "T41|T42");
    EXPECT_EQ(r.language[16], "T60");
    // startMenuLinks follows [StartMenu] order, with Program first and then AddExe.
    EXPECT_EQ(r.startMenuLinks[0], "C:\\Menu\\My Prog\\My Prog.lnk");
    EXPECT_EQ(r.startMenuLinks[1], "");
    EXPECT_EQ(r.taskNumber, 200);
    EXPECT_EQ(r.tasks, state.doneTasks);
    // List values are kept in file order even when they are empty, and the key names do not
    // matter.
    EXPECT_EQ(r.files, (std::vector<std::string>{"Prog.exe", "", "x\\y.txt"}));
    EXPECT_EQ(r.dirs, (std::vector<std::string>{"Help\\"}));
}

TEST_F(UninstallRecordTest, ReaderTaskList)
{
    struct Case {
        const char* userTask;
        long number;
        std::vector<std::string> tasks;
    };
    // From the cases: Task keys match in any letter case, and the first of two equal keys wins.
    // Tasks come out in index order, not file order. A negative or missing Number reads no task,
    // and gaps in the index are skipped.
    const std::vector<Case> cases = {
        // Stale keys beyond Number are not read; empty ones are skipped.
        {"Number = 2\r\nTask1 = a\r\nTask2 = \r\nTask3 = c\r\n", 2, {"a"}},
        {"Number = 3\r\ntask3 = c\r\nTask1 = a\r\nTask1 = again\r\n", 3, {"a", "c"}},
        {"Number = -1\r\nTask1 = a\r\n", -1, {}},
        {"Task1 = a\r\n", 0, {}},
        // A huge count ends with the last task key there is.
        {"Number = 2000000000\r\nTask1 = a\r\nTask7 = g\r\n", 2000000000, {"a", "g"}},
        // Keys that are no task keys do not keep the walk going to Number.
        {"Number = 2147483647\r\nOther = x\r\nTask02 = y\r\nTASK9 = i\r\nTask2 = b\r\n", 2147483647, {"b", "i"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userTask);
        // Each case overwrites the whole file with a single [UserTask] group.
        WriteWholeFile(path, std::string("[UserTask]\r\n") + c.userTask);
        UninstallRecord r;
        ASSERT_EQ(ReadUninstallRecord(path, r), 1);
        EXPECT_EQ(r.taskNumber, c.number);
        EXPECT_EQ(r.tasks, c.tasks);
    }
}

// Line breaks in what the install wrote (/S=, /P=, the wizard's fields, the
// language file) add no line, group or key: each value keeps its first line.
TEST_F(UninstallRecordTest, LineBreaksInValuesAddNothing)
{
    // Each value carries a "\r\n", a "\r", a "\n" or a NUL, followed by text shaped like a group
    // or a key.
    state.startMenuDir = "C:\\Menu\\A\r\n[Dirs]\r\nd = ..\\..\\";
    state.settings.progLink = "Tool\nGUID = {EVIL}";
    // The length of 24 keeps the NUL and the text after it inside the string.
    state.desktopLink = std::string("C:\\Desk\\x.lnk\0Script = 1", 24);
    state.texts.slot[kTextUninstallerTitle] = "Titel\r[Settings]\rNoDelAll = 1";
    state.doneTasks = {"0|C:\\a.lnk\r\nTask2 = 5|C:\\Windows\\win.ini", "1|C:\\b.lnk"};
    const std::string text = Written();
    // None of the text after a break may appear in the file.
    for (const char* foreign : {"[Dirs]", "{EVIL}", "Script", "NoDelAll", "win.ini"})
        EXPECT_EQ(text.find(foreign), std::string::npos) << foreign;

    UninstallRecord r;
    ASSERT_EQ(ReadUninstallRecord(path, r), 1);
    // Read back, each value is only its first line, and the GUID set in SetUp is unchanged.
    EXPECT_EQ(r.startMenu, "C:\\Menu\\A");
    EXPECT_EQ(r.progLink, "Tool");
    EXPECT_EQ(r.guid, "{0A1B}");
    EXPECT_EQ(r.desktopIcon, "C:\\Desk\\x.lnk");
    EXPECT_EQ(r.language[0], "Titel");
    EXPECT_EQ(r.script, 0);
    EXPECT_EQ(r.noDelAll, 0);
    EXPECT_EQ(r.tasks, (std::vector<std::string>{"0|C:\\a.lnk", "1|C:\\b.lnk"}));
    EXPECT_TRUE(r.dirs.empty());
}

TEST_F(UninstallRecordTest, ReaderKeepsDefaultsOfMissingKeys)
{
    UninstallRecord r;
    // A preset value checks that the reader overwrites only the keys it finds.
    r.language[0] = "uninstall Program";
    // A missing file returns 0.
    EXPECT_EQ(ReadUninstallRecord(dir.Path("missing.dat"), r), 0);
    // Reuses r after the failed read. This file has a GUID key with an empty value.
    WriteWholeFile(path, "[Settings]\r\nGUID = \r\n[Language]\r\nMsg = Weg damit\r\n");
    ASSERT_EQ(ReadUninstallRecord(path, r), 1);
    // With no ProgExe key, progExe comes out as "-1".
    EXPECT_EQ(r.progExe, "-1");
    // An empty value still replaces the field, so the GUID reads as "".
    EXPECT_EQ(r.guid, "");
    // There is no Titel key, so language[0] keeps its preset, while Msg fills language[1].
    EXPECT_EQ(r.language[0], "uninstall Program");
    EXPECT_EQ(r.language[1], "Weg damit");
    EXPECT_TRUE(r.files.empty());
}

}  // namespace
