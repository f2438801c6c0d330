// The removal steps against hostile and ordinary records: what is removed,
// what is refused, and the registry keys that others may share.
#include <gtest/gtest.h>

#include "uninstall_fixture.h"

namespace {

using Lines = std::vector<std::string>;
// Registry roots as the 32-bit numbers the fake logs in its calls: "regdelvalue 80000001" is a
// deletion below HKCU.
const uint32_t HKCR = 0x80000000u, HKCU = 0x80000001u, HKLM = 0x80000002u;

// A record entry counts as plain only if it is non-empty, stays inside the program folder after
// "..", and does not name the folder itself. It must also carry no drive, root, UNC prefix or
// colon anywhere. So "a\\..\\b" passes but "a\\.." and "a\\..\\..\\x" do not.
TEST(RemovalRules, PlainRelativePaths)
{
    const struct {
        const char* value;
        bool plain;
    } cases[] = {
        {"prog.exe", true},     {"sub\\file.txt", true},  {"sub/file.txt", true},
        {"a\\..\\b", true},     {"data\\", true},         {"", false},
        {".", false},           {".\\", false},           {"a\\..", false},
        {"a\\..\\", false},     {"..\\x", false},         {"a\\..\\..\\x", false},
        {"C:\\Windows", false}, {"C:x", false},           {"\\Windows", false},
        {"/etc", false},        {"\\\\server\\s", false}, {"file:stream", false},
        {".\\.\\", false},
    };
    // Streaming the value names the failing case in the test output.
    for (const auto& c : cases) EXPECT_EQ(IsPlainRelativePath(c.value), c.plain) << c.value;
}

// TaskNumber wraps to 32 bits, so both 2147483649 and -2147483647 come out as 0x80000001, the HKCU
// root (2^32 - 2147483647 = 2147483649).
TEST(RemovalRules, NumbersWrapAt32Bits)
{
    EXPECT_EQ(static_cast<uint32_t>(TaskNumber("2147483649")), HKCU);
    EXPECT_EQ(static_cast<uint32_t>(TaskNumber("-2147483647")), HKCU);
    // Leading blanks are skipped, reading stops at the first non-digit, and an empty text reads as
    // zero.
    EXPECT_EQ(TaskNumber(" 10x"), 10);
    EXPECT_EQ(TaskNumber(""), 0);
    // A trailing separator still yields an empty last field, so "6|1|k|" gives four fields.
    EXPECT_EQ(TaskFields("6|1|k|"), (Lines{"6", "1", "k", ""}));
}

TEST(RemovalSteps, HostileFileAndFolderListsRemoveNothingOutside)
{
    // Both modes run: with deleteAll set the whole program folder goes in one rmdir, otherwise
    // each listed entry is taken one by one.
    for (int deleteAll : {0, 1}) {
        UninstallFixture f;
        f.state.deleteAll = deleteAll;
        const Lines hostile = {"",     ".",   ".\\", "a\\..", "..\\other\\x.exe", "C:\\Windows\\win.ini", "\\Windows\\",
                               "/etc", "C:x", "a:b"};
        f.state.record.files = hostile;
        f.state.record.files.push_back("prog.exe");
        f.state.record.dirs = hostile;
        f.state.record.dirs.push_back("sub\\");
        // With this, the one plain folder entry is refused as well, so no folder entry of the list
        // is removed in either mode.
        f.fake.protectedFolders.insert("C:\\Prog\\sub\\");  // a special folder reached through the program folder
        UninstallRun(f.state, f.io);
        // In the one-by-one mode only "prog.exe" survives the path rules; every hostile entry is
        // dropped before any call.
        Lines expected = deleteAll ? Lines{"rmdir C:\\Prog\\ *.* 01"} : Lines{"delete C:\\Prog\\prog.exe"};
        EXPECT_EQ(f.fake.Only({"delete", "rmdir"}), expected) << deleteAll;
    }
}

// The program folder holds "data", a link to a folder outside, and "own"
// with a link further down; the record names files and folders through them.
TEST(RemovalSteps, NothingIsRemovedThroughALinkBelowTheFolder)
{
    // Entries reach the linked folders by plain, "..", "." and forward-slash spellings, and every
    // one of them must be refused.
    for (int deleteAll : {0, 1}) {
        UninstallFixture f;
        f.state.deleteAll = deleteAll;
        // The fake reports these two paths as links, one directly below the program folder and one
        // a level further down.
        f.fake.links = {"C:\\Prog\\data", "C:\\Prog\\own\\deeper"};
        for (const char* file : {"C:\\Prog\\data\\victim.txt", "C:\\Prog\\data\\sub\\deep.txt",
                                 "C:\\Prog\\own\\deeper\\x.txt", "C:\\Prog\\own\\keep.txt"})
            f.fake.files.insert(file);
        for (const char* folder : {"C:\\Prog\\data\\", "C:\\Prog\\data\\sub\\", "C:\\Prog\\own\\",
                                   "C:\\Prog\\own\\deeper\\", "C:\\Prog\\own\\deeper\\in\\"})
            f.fake.folders.insert(folder);
        f.state.record.files = {
            "prog.exe",           "data\\victim.txt", "data\\sub\\deep.txt", "own\\..\\data\\victim.txt",
            "own\\deeper\\x.txt", "own/deeper/x.txt", ".\\data\\victim.txt", "own\\.\\deeper\\x.txt",
            "own\\keep.txt"};
        // The listed folders are taken in record order, so the link below "own" is removed before
        // "data". "own\\deeper\\in\\" and "data\\sub\\" lie behind a link and stay.
        f.state.record.dirs = {"data\\sub\\", "own\\deeper\\in\\", "own\\deeper\\", "data\\"};
        UninstallRun(f.state, f.io);
        // A listed link itself goes (RemoveFolder takes it as a link).
        const Lines expected = deleteAll
                                   ? Lines{"rmdir C:\\Prog\\own\\deeper\\ *.* 11", "rmdir C:\\Prog\\data\\ *.* 11",
                                           "rmdir C:\\Prog\\ *.* 01"}
                                   : Lines{"delete C:\\Prog\\prog.exe", "delete C:\\Prog\\own\\keep.txt",
                                           "rmdir C:\\Prog\\own\\deeper\\ *.* 00", "rmdir C:\\Prog\\data\\ *.* 00"};
        EXPECT_EQ(f.fake.Only({"delete", "rmdir"}), expected) << deleteAll;
    }
}

// Entries that name nothing cost a test of the folder each: no search, no
// removal; and the window answers between any two entries.
TEST(RemovalSteps, EntriesThatNameNothingAreNotSearched)
{
    // The fixture's program folder holds "prog.exe" but no "gone" folder, so four of the five
    // entries name nothing.
    for (int deleteAll : {0, 1}) {
        UninstallFixture f;
        f.state.deleteAll = deleteAll;
        f.state.record.files = {"prog.exe", "gone\\a.txt", "gone\\b.txt"};
        f.state.record.dirs = {"gone\\sub\\", "gone\\"};
        UninstallRun(f.state, f.io);
        EXPECT_EQ(f.fake.Only({"rmdir"}), deleteAll ? Lines{"rmdir C:\\Prog\\ *.* 01"} : Lines{}) << deleteAll;
        // Each entry is preceded by an "answer" step. Only the delete that found its file is
        // followed by a status line. Each missing folder gets one status test and no rmdir.
        const Lines normal = {"answer",
                              "delete C:\\Prog\\prog.exe",
                              "status   C:\\Prog\\prog.exe",
                              "answer",
                              "delete C:\\Prog\\gone\\a.txt",
                              "answer",
                              "delete C:\\Prog\\gone\\b.txt",
                              "answer",
                              "status   C:\\Prog\\gone\\sub\\*.*",
                              "answer",
                              "status   C:\\Prog\\gone\\*.*"};
        // In deleteAll mode the files are not taken one by one. The missing folders are still
        // tested, and then the whole program folder is removed in one call.
        const Lines all = {"answer",
                           "status   C:\\Prog\\gone\\sub\\*.*",
                           "answer",
                           "status   C:\\Prog\\gone\\*.*",
                           "status   C:\\Prog\\*.*",
                           "rmdir C:\\Prog\\ *.* 01"};
        // Only keeps calls that begin with one of these prefixes, so calls outside C:\\Prog drop
        // out of the comparison.
        EXPECT_EQ(f.fake.Only({"answer", "delete C:\\Prog", "status   C:\\Prog", "rmdir"}), deleteAll ? all : normal)
            << deleteAll;
    }
}

// Only a GUID of the installer's form names a tool key: anything else could
// name the vendor key itself or another key in it.
TEST(RemovalSteps, ToolKeyOnlyForAGuidOfTheInstallersForm)
{
    // The GUID is accepted in either letter case. Wrong hyphen positions, a non-hex digit, a
    // leading blank, missing braces and any backslash or ".." are refused.
    const struct {
        const char* guid;
        bool removed;
    } cases[] = {
        {"{5E1F0A2B-7C3D-4E5F-8091-A2B3C4D5E6F7}", true},
        {"{5e1f0a2b-7c3d-4e5f-8091-a2b3c4d5e6f7}", true},
        {"\\", false},
        {"", false},
        {"..", false},
        {"{Other}", false},
        {"{5E1F0A2B-7C3D-4E5F-8091-A2B3C4D5E6F7}\\..", false},
        {"..\\{5E1F0A2B-7C3D-4E5F-8091-A2B3C4D5E6F7}", false},
        {"{5E1F0A2B-7C3D-4E5F-8091-A2B3C4D5E6FG}", false},
        {"{5E1F0A2B-7C3D-4E5F-8091A-2B3C4D5E6F7}", false},
        {" {5E1F0A2B-7C3D-4E5F-8091-A2B3C4D5E6F7}", false},
        {"5E1F0A2B-7C3D-4E5F-8091-A2B3C4D5E6F7", false},
    };
    for (const auto& c : cases) {
        UninstallFixture f;
        f.state.deleteAll = 1;
        f.state.record.guid = c.guid;
        // A value directly in the vendor key and a sibling tool key under "{Other}" must survive
        // every case.
        f.fake.registry[FakeSetupIo::Key(HKCU, "SOFTWARE\\Ambrisk", "Theirs")] = "x";
        f.fake.registry[FakeSetupIo::Key(HKCU, "SOFTWARE\\Ambrisk\\{Other}", "InstallDir")] = "C:\\O\\";
        UninstallRun(f.state, f.io);
        const Lines removed = f.fake.Only({"regdelvalue 80000001", "regdelkey 80000001"});
        // An accepted GUID costs exactly four HKCU deletions; a refused one costs none at all.
        EXPECT_EQ(removed.size(), c.removed ? 4u : 0u) << c.guid;
        EXPECT_EQ(f.fake.registry.count(FakeSetupIo::Key(HKCU, "SOFTWARE\\Ambrisk", "Theirs")), 1u) << c.guid;
        EXPECT_EQ(f.fake.registry.count(FakeSetupIo::Key(HKCU, "SOFTWARE\\Ambrisk\\{Other}", "InstallDir")), 1u)
            << c.guid;
    }
}

TEST(RemovalSteps, ProtectedUninstallerFolderRemovesNoFiles)
{
    // The fixture is built with the uninstaller placed in a folder the fake reports as protected.
    UninstallFixture f("C:\\windows\\Uninstall.exe");
    f.fake.protectedFolders.insert("C:\\windows\\");
    f.state.deleteAll = 1;
    UninstallRun(f.state, f.io);
    // Even with deleteAll set, the protected folder gives a removal result of 0 and not a single
    // delete or rmdir.
    EXPECT_EQ(f.state.removalResult, 0);
    EXPECT_EQ(f.fake.Only({"delete", "rmdir"}), Lines{});
}

TEST(RemovalSteps, StartMenuFolderMustBeAFullPathOfItsOwn)
{
    // The folder must be a full path strictly below one of the two Programs menus, not protected,
    // and empty. A ".." that lands on the menu itself is refused too.
    const struct {
        const char* folder;
        bool removed;
    } cases[] = {
        {"C:\\Menu\\Programs\\Tool\\", true},
        {"Tool\\", false},                          // relative
        {"C:\\Menu\\Programs\\", false},            // the Programs menu itself
        {"C:\\Menu\\Programs\\Tool\\..\\", false},  // the same, in disguise
        {"C:\\Menu\\Programs\\Full\\", false},      // not empty
        {"C:\\", false},
        // Only below a Programs menu (the user's or all users'): empty system
        // folders and other folders stay.
        {"C:\\All\\Programs\\Tool\\Sub\\", true},
        {"C:\\All\\Programs\\", false},
        {"c:\\menu\\programs\\", false},
        {"C:\\windows\\temp\\", false},
        {"C:\\users\\Public\\Desktop\\", false},
        {"C:\\Menu\\Favorites\\", false},
        {"C:\\Menu\\ProgramsX\\", false},
        {"C:\\Menu\\Programs\\Windows\\", false},  // a protected folder below a menu
    };
    for (const auto& c : cases) {
        UninstallFixture f;
        // Slots 2 and 23 of the fake's special folders are given the two Programs menus that the
        // cases name.
        f.fake.specialFolders[2] = "C:\\Menu\\Programs\\";
        f.fake.specialFolders[23] = "C:\\All\\Programs\\";
        f.fake.protectedFolders.insert("C:\\Menu\\Programs\\Windows\\");
        f.fake.nonEmptyFolders.insert("C:\\Menu\\Programs\\Full\\");
        f.state.record.startMenu = c.folder;
        UninstallRun(f.state, f.io);
        const Lines rmdir = f.fake.Only(
            {"rmdir C:\\Menu", "rmdir C:\\ ", "rmdir C:\\All", "rmdir c:", "rmdir C:\\windows", "rmdir C:\\users"});
        EXPECT_EQ(rmdir.size(), c.removed ? 1u : 0u) << c.folder;
    }
}

TEST(RemovalSteps, UserTasksByType)
{
    UninstallFixture f;
    // Every task names one of these files except the one marked already gone.
    for (const char* file : {"C:\\Desk\\a.lnk", "C:\\Data\\seven.txt", "C:\\Data\\eight.ini", "C:\\Data\\copy.txt"})
        f.fake.files.insert(file);
    f.fake.registry[FakeSetupIo::Key(HKLM, "Software\\Other", "Kept")] = "x";
    f.fake.registry[FakeSetupIo::Key(HKLM, "Software\\Other", "Ours")] = "y";
    // Types 0 and 5 remove a file, 6 a registry value and 9 a library registration; 7 and 8 remove
    // nothing here.
    const Lines tasks = {
        "0|  C:\\Desk\\a.lnk  ",                 // file task, blanks trimmed
        "5|Data\\copy.txt",                      // not a full path
        "5|C:\\Desk\\gone.lnk",                  // already gone
        "7|C:\\Data\\seven.txt",                 // not a file task
        "8|C:\\Data\\eight.ini",                 // not a file task
        "6|-2147483646|Software\\Other|Ours",    // HKLM; the key keeps another value
        "6|5|Software\\Bad|x",                   // no root key
        "6|2147483652|Software\\Bad|x",          // HKEY_CURRENT_CONFIG: not a task root
        "9|C:\\Evil\\|C:\\Lib dir\\my lib.dll",  // regsvr32 of the system folder
        "9|C:\\Evil\\|lib.dll",                  // not a full path
    };
    // UndoUserTask takes one raw task line at a time, with no order or state between the calls.
    for (const std::string& t : tasks) UndoUserTask(f.state, f.io, t);
    // The registry task deletes only the value, never the key, and shows a shortened path in its
    // status. The library task ignores its first field and runs regsvr32 from the system folder,
    // silent and unregistering. It quotes the library path, starts in the library's folder and
    // waits for it to finish.
    EXPECT_EQ(f.fake.Only({"delete", "regdel", "start", "status"}),
              (Lines{
                  "status   C:\\Desk\\a.lnk",
                  "delete C:\\Desk\\a.lnk",
                  "status   ...\\Software\\Other\\Ours",
                  "regdelvalue 80000002|Software\\Other|Ours",
                  "status   C:\\Lib dir\\my lib.dll",
                  "start C:\\windows\\system32\\regsvr32.exe /S /U \"C:\\Lib dir\\my lib.dll\" in C:\\Lib dir\\ wait",
              }));
    // The other value keeps the key alive, so no regdelkey was issued.
    EXPECT_EQ(f.fake.registry.count(FakeSetupIo::Key(HKLM, "Software\\Other", "Kept")), 1u);
}

TEST(RemovalSteps, UninstallEntryOnlyWhenItStartsThisUninstaller)
{
    // The entry goes only when its command starts this uninstaller in C:\\Prog, matched without
    // regard to case, quoted or not.
    const struct {
        const char* command;
        bool removed;
    } cases[] = {
        {"\"C:\\Prog\\uninstall.exe\"", true},
        {"\"c:\\prog\\UNINSTALL.EXE\"", true},
        {"C:\\Prog\\Uninstall.exe", true},
        {"\"C:\\Other\\uninstall.exe\"", false},
        {"", false},
    };
    for (const auto& c : cases) {
        UninstallFixture f;
        // SeedUninstallEntry writes the entry for "{G}" with the given command string.
        f.SeedUninstallEntry("{G}", c.command);
        RemoveUninstallEntry(f.state, f.io, "{G}");
        EXPECT_EQ(f.fake.Only({"regdelkey"}).size(), c.removed ? 1u : 0u) << c.command;
    }
    UninstallFixture f;
    // An empty GUID returns before any call to the fake, not even a read.
    RemoveUninstallEntry(f.state, f.io, "");
    EXPECT_EQ(f.fake.calls, Lines{});
}

// The registry as the installer's Applications layout left it for "tlx" and
// Tool.exe, with unrelated values in the shared keys.
void SeedApplicationsLayout(FakeSetupIo& fake)
{
    // Writes one named value under the given root and key into the fake's registry map.
    auto set = [&fake](uint32_t root, const std::string& k, const std::string& n, const std::string& v) {
        fake.registry[FakeSetupIo::Key(root, k, n)] = v;
    };
    set(HKCR, "Applications\\Tool.exe\\shell\\open\\command", "", "\"C:\\Prog\\Tool.exe\" \"%1\"");
    set(HKCR, ".tlx", "", "tlx_auto_file");
    set(HKCR, ".tlx", "Content Type", "text/x-tool");  // someone else's value
    set(HKCR, "tlx_auto_file", "", "Tool file");
    set(HKCR, "tlx_auto_file\\DefaultIcon", "", "C:\\Prog\\Tool.exe,0");
    set(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.tlx", "Application", "Tool.exe");
    set(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.tlx\\OpenWithList", "a", "x.exe");
}

// The Applications command chain is deleted from the deepest key upward, followed by the ProgID's
// icon and the ProgID itself. The ".tlx" key loses only its default value because "Content Type"
// is still in it. In the per-user FileExts key only the "Application" value goes, and the
// OpenWithList value stays.
TEST(RemoveAssociation, ApplicationsLayoutLeavesWhatOthersHold)
{
    UninstallFixture f;
    SeedApplicationsLayout(f.fake);
    RemoveAssociation(f.io, "tlx", "Tool.exe");
    std::map<std::string, std::string> left = {
        {FakeSetupIo::Key(HKCR, ".tlx", "Content Type"), "text/x-tool"},
        {FakeSetupIo::Key(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.tlx\\OpenWithList",
                          "a"),
         "x.exe"},
    };
    // Comparing the whole map proves that nothing else is left and nothing else was removed.
    EXPECT_EQ(f.fake.registry, left);
    EXPECT_EQ(f.fake.Only({"regdelkey"}),
              (Lines{"regdelkey 80000000|Applications\\Tool.exe\\shell\\open\\command",
                     "regdelkey 80000000|Applications\\Tool.exe\\shell\\open",
                     "regdelkey 80000000|Applications\\Tool.exe\\shell", "regdelkey 80000000|Applications\\Tool.exe",
                     "regdelkey 80000000|tlx_auto_file\\DefaultIcon", "regdelkey 80000000|tlx_auto_file"}));
}

TEST(RemoveAssociation, ChangedValuesStay)
{
    // Another program took the extension and the command after the install.
    UninstallFixture f;
    SeedApplicationsLayout(f.fake);
    // The extension now points at another ProgID, so neither the extension's value nor
    // "tlx_auto_file" may be touched.
    f.fake.registry[FakeSetupIo::Key(HKCR, ".tlx", "")] = "Other.File";
    f.fake.registry[FakeSetupIo::Key(HKCR, "Applications\\Tool.exe\\shell\\open\\command", "")] =
        "\"C:\\Else\\Other.exe\" \"%1\"";
    RemoveAssociation(f.io, "tlx", "Tool.exe");
    EXPECT_EQ(f.fake.registry.count(FakeSetupIo::Key(HKCR, ".tlx", "")), 1u);
    EXPECT_EQ(f.fake.registry.count(FakeSetupIo::Key(HKCR, "tlx_auto_file", "")), 1u);
    EXPECT_EQ(f.fake.registry.count(FakeSetupIo::Key(HKCR, "Applications\\Tool.exe\\shell\\open\\command", "")), 1u);
    // None of the HKCR keys is deleted once the values differ from what the install wrote.
    EXPECT_EQ(f.fake.Only({"regdelkey 80000000"}), Lines{});

    // An empty extension, an empty program name, or an extension containing a backslash leads to
    // no registry deletion at all.
    UninstallFixture g;
    RemoveAssociation(g.io, "", "Tool.exe");
    RemoveAssociation(g.io, "tlx", "");
    RemoveAssociation(g.io, "tlx\\shell", "Tool.exe");
    EXPECT_EQ(g.fake.Only({"regdel"}), Lines{});
}

TEST(RemoveAssociation, ClassesLayout)
{
    UninstallFixture f;
    // With the fake's versionTest at 0, the association is sought under HKLM Software\\Classes,
    // keyed by the program name.
    f.fake.versionTest = 0;
    auto set = [&f](const std::string& k, const std::string& v) {
        f.fake.registry[FakeSetupIo::Key(HKLM, "Software\\Classes\\" + k, "")] = v;
    };
    set(".tlx", "Tool.exe");
    set("Tool.exe", "Tool file");
    set("Tool.exe\\DefaultIcon", "C:\\Prog\\Tool.exe,0");
    set("Tool.exe\\shell\\open\\command", "\"C:\\Prog\\Tool.exe\" \"%1\"");
    set("Tool.exe\\shell\\edit\\command", "\"C:\\Prog\\Edit.exe\" \"%1\"");  // added by someone else
    // The "edit" verb added by another program keeps the "shell" and "Tool.exe" keys alive, but
    // the ProgID's own default value is still removed.
    RemoveAssociation(f.io, "tlx", "Tool.exe");
    std::map<std::string, std::string> left = {
        {FakeSetupIo::Key(HKLM, "Software\\Classes\\Tool.exe\\shell\\edit\\command", ""),
         "\"C:\\Prog\\Edit.exe\" \"%1\""}};
    EXPECT_EQ(f.fake.registry, left);
    // Keys are deleted leaf first, and "shell\\open" goes only after its "command" key is gone.
    EXPECT_EQ(f.fake.Only({"regdelkey"}), (Lines{"regdelkey 80000002|Software\\Classes\\.tlx",
                                                 "regdelkey 80000002|Software\\Classes\\Tool.exe\\DefaultIcon",
                                                 "regdelkey 80000002|Software\\Classes\\Tool.exe\\shell\\open\\command",
                                                 "regdelkey 80000002|Software\\Classes\\Tool.exe\\shell\\open"}));
}

}  // namespace
