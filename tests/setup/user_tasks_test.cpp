/*
 * Tests the user-task runner, the file-association writer and their helpers against a FakeWorld
 * that answers SetupIo queries from tables and records each action as one text line. A test builds
 * a fresh FakeWorld, wraps it with FakeIo, starts from TaskState, runs one or more pipe-separated
 * task lines and compares the recorded calls and state.doneTasks with expected lists. Cases cover
 * links, file copies, registry strings, INI entries, libraries and associations, plus inputs that
 * must leave the system untouched. The file-based tests run inside a fixture that brackets each
 * test with PrefStart and PrefEnd and writes into a ScratchDir.
 */
#include "user_tasks.h"

#include "../common/scratch.h"
#include "associations.h"
#include "installer.h"
#include "pref.h"
#include "registry.h"
#include "setup_io.h"
#include "sysio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// A machine seen through SetupIo: queries are answered from the tables,
// every action is recorded as one line.
struct FakeWorld {
    // Special-folder codes answered by specialFolder; a code left out of this map yields an empty
    // path, which MissingFoldersSkipTheirTasks relies on after erasing entries.
    std::map<int, std::string> folders = {
        {0, "C:\\Desk\\"},     {7, "C:\\Startup\\"},        {-2, "C:\\Windows\\system32\\"},
        {-3, "C:\\Windows\\"}, {-6, "C:\\Program Files\\"}, {26, "C:\\AppData\\"},
    };
    // What folderExists reports; a path present in folders but absent here is found but missing on
    // disk.
    std::set<std::string> existingFolders = {"C:\\Desk\\", "C:\\Startup\\"};
    // fileExistsNonEmpty answers 1 only for these paths, so an icon field of app.ico resolves to
    // C:\Prog\app.ico while missing.ico resolves to nothing.
    std::set<std::string> files = {"C:\\Prog\\app.ico", "C:\\Icons\\web.ico"};
    // Returned by windowsVersionTest; AssociationLayouts shows 1 selects the Applications layout
    // and 0 the Software\Classes layout.
    int versionTest = 1;
    // Returned by every messageBox call, so a test sets it before running a task that asks.
    SetupBoxAnswer boxAnswer = kAnswerYes;
    int copyResult = 1;    // of copyOrAskFile: 0 declined or failed
    bool realIni = false;  // writeIniString goes to WriteIniEntry
    // Every SetupIo action appends here in call order, so tests compare the whole vector to check
    // order as well as content.
    Calls calls;
};

// Recovers the world from SetupIo's opaque context; only valid for an io built by FakeIo whose
// world is still alive.
FakeWorld& W(void* c) { return *static_cast<FakeWorld*>(c); }

// A separator goes in only once out is non-empty, so leading empty parts vanish: Join({"", "a"})
// gives "a" while Join({"a", ""}) gives "a|".
std::string Join(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "|") + p;
    return out;
}

// Every member is a capture-less lambda reaching the world through io.context, so the world must
// outlive the returned io. Actions report success except copyOrAskFile, which returns copyResult,
// and writeIniString, which returns the real WriteIniEntry result when realIni is set.
SetupIo FakeIo(FakeWorld& world)
{
    SetupIo io;
    io.context = &world;
    io.fileExistsNonEmpty = [](void* c, const std::string& p) { return W(c).files.count(p) ? 1 : 0; };
    io.folderExists = [](void* c, const std::string& p) { return W(c).existingFolders.count(p) ? 1 : 0; };
    // Unknown codes give an empty string rather than failing.
    io.specialFolder = [](void* c, int code) {
        auto it = W(c).folders.find(code);
        return it == W(c).folders.end() ? std::string() : it->second;
    };
    io.makePath = [](void* c, const std::string& p) {
        W(c).calls.push_back("makePath " + p);
        return 1;
    };
    io.createShortcut = [](void* c, const std::string& target, const std::string& link, const std::string& folder,
                           const std::string& args, int32_t show, const std::string& desc, int32_t hotkey,
                           const std::string& icon, int32_t index) {
        W(c).calls.push_back("link " + Join({target, link, folder, args, std::to_string(show), desc,
                                             std::to_string(hotkey), icon, std::to_string(index)}));
        return 1;
    };
    io.copyOrAskFile = [](void* c, const std::string& source, const std::string& target) {
        W(c).calls.push_back("copy " + source + " -> " + target);
        return W(c).copyResult;
    };
    io.regWriteString = [](void* c, uint32_t root, const std::string& key, const std::string& name,
                           const std::string& text) {
        W(c).calls.push_back("reg " + Join({std::to_string(root), key, name, text}));
        return 1;
    };
    io.writeIniString = [](void* c, const std::string& file, const std::string& group, const std::string& key,
                           const std::string& value) {
        W(c).calls.push_back("ini " + Join({file, group, key, value}));
        // With realIni the entry lands in a real file, so RunUserTasksReadsTheListInOrder can read
        // the result back.
        return W(c).realIni ? WriteIniEntry(file, group, key, value) : 1;
    };
    io.startProgram = [](void* c, const std::string& path, const std::string& params, const std::string& folder,
                         ProgramWait wait, unsigned long* exitCode) {
        W(c).calls.push_back("run " + Join({path, params, folder, std::to_string(wait)}));
        // The exit code is zeroed only when the caller passes somewhere to put it.
        if (exitCode) *exitCode = 0;
        return 1;
    };
    io.messageBox = [](void* c, const std::string& title, const std::string& text, SetupBoxKind kind) {
        W(c).calls.push_back("box " + Join({title, text, std::to_string(kind)}));
        return W(c).boxAnswer;
    };
    io.windowsVersionTest = [](void* c) { return W(c).versionTest; };
    return io;
}

// languageNumber 7 is what %LanguageID% expands to in the INI case; the question slot holds
// $Extension, which AssociationQuestion shows replaced by '*.txt'.
InstallState TaskState()
{
    InstallState s;
    s.installDir = "C:\\Prog\\";
    s.setupFolder = "C:\\Temp\\setup\\";
    s.startMenuDir = "C:\\Menu\\Prog\\";
    s.texts.languageNumber = 7;
    s.texts.slot[kTextAssociateTitle] = "Associate File Extension";
    s.texts.slot[kTextAssociateQuestion] = "Associate File Extension '$Extension' with the program?";
    return s;
}

// One task line with the calls it must make in order and the done-records it must leave.
struct TaskCase {
    const char* task;
    Calls calls;
    Calls done;
};

// The Applications layout of txt for C:\Prog\app.exe with a description.
const Calls kAppsTxt = {
    "reg 2147483648|Applications\\app.exe\\shell\\open\\command||\"C:\\Prog\\app.exe\" \"%1\"",
    "reg 2147483648|.txt||txt_auto_file",
    "reg 2147483648|txt_auto_file||Text file",
    "reg 2147483648|txt_auto_file\\DefaultIcon||C:\\Prog\\app.ico,0",
    "reg 2147483649|Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.txt|Application|app.exe",
};

const std::vector<TaskCase> kTaskCases = {
    // Links.
    {"0|App|app.exe|0|app.ico|-x",
     {"link C:\\Prog\\app.exe|C:\\Desk\\App.lnk|C:\\Prog\\|-x|1||0|C:\\Prog\\app.ico|0"},
     {"0|C:\\Desk\\App.lnk"}},
    {"|Readme.LNK|docs\\readme.txt|255|app.ico",
     {"link C:\\Prog\\docs\\readme.txt|C:\\Desk\\Readme.LNK.lnk|C:\\Prog\\docs\\||1||0|||-1"},
     {"0|C:\\Desk\\Readme.LNK.lnk"}},
    {"1|Tools\\Conv.lnk|%ProgramFiles%Conv\\conv.exe|3|missing.ico|/a b",
     {"makePath C:\\Menu\\Prog\\Tools\\",
      "link C:\\Program Files\\Conv\\conv.exe|C:\\Menu\\Prog\\Tools\\Conv.lnk|C:\\Program Files\\Conv\\|/a b|1||0|||3"},
     {"1|C:\\Menu\\Prog\\Tools\\Conv.lnk"}},
    {"2|Home|http://example.org/|0|",
     {"link http://example.org/|C:\\Desk\\Home.lnk|||1||0|C:\\WINDOWS\\system32\\url.dll|0"},
     {"2|C:\\Desk\\Home.lnk"}},
    {"3|Home|http://example.org/|2|C:\\Icons\\web.ico",
     {"link http://example.org/|C:\\Menu\\Prog\\Home.lnk|||1||0|C:\\Icons\\web.ico|2"},
     {"3|C:\\Menu\\Prog\\Home.lnk"}},
    {"4|Auto|\\\\srv\\share\\tool.exe|-1|app.ico|",
     {"link \\\\srv\\share\\tool.exe|C:\\Startup\\Auto.lnk|\\\\srv\\share\\||1||0|||-1"},
     {"4|C:\\Startup\\Auto.lnk"}},
    // File copies.
    {"5|b.txt|src\\a.txt|%InstallDir%docs\\",
     {"makePath C:\\Prog\\docs\\", "copy C:\\Temp\\setup\\src\\a.txt -> C:\\Prog\\docs\\b.txt"},
     {"5|C:\\Prog\\docs\\b.txt"}},
    {"5|%AppData%My\\b.txt|a.txt|",
     {"makePath C:\\AppData\\My\\", "copy C:\\Temp\\setup\\a.txt -> C:\\AppData\\My\\b.txt"},
     {"5|C:\\AppData\\My\\b.txt"}},
    {"5|b.txt|a.txt|Vendor\\",
     {"makePath C:\\Program Files\\Vendor\\", "copy C:\\Temp\\setup\\a.txt -> C:\\Program Files\\Vendor\\b.txt"},
     {"5|C:\\Program Files\\Vendor\\b.txt"}},
    {"5|\\\\srv\\share\\b.txt|a.txt",
     {"makePath \\\\srv\\share\\", "copy C:\\Temp\\setup\\a.txt -> \\\\srv\\share\\b.txt"},
     {"5|\\\\srv\\share\\b.txt"}},
    // Registry strings: both spellings of HKEY_CURRENT_USER record the unsigned number.
    {"6|2147483649|Software\\Vendor|Path|%InstallDir%bin;%ProgDir%",
     {"reg 2147483649|Software\\Vendor|Path|C:\\Prog\\bin;C:\\Prog\\"},
     {"6|2147483649|Software\\Vendor|Path"}},
    {"6| -2147483647|Software\\Vendor||x", {"reg 2147483649|Software\\Vendor||x"}, {"6|2147483649|Software\\Vendor|"}},
    // INI entry: no done-record.
    {"8|conf\\app.ini|Main|Lang|%LanguageID%;%StartMenuDir%;%ProgDir%;%Windows%",
     {"ini C:\\Prog\\conf\\app.ini|Main|Lang|7;C:\\Menu\\Prog\\;C:\\Prog\\;C:\\Windows\\"},
     {}},
    // Libraries: a program-folder library is recorded and copied from nowhere.
    {"9|%ProgDir%|rec.dll|1",
     {"run C:\\Windows\\system32\\regsvr32.exe|/S \"C:\\Prog\\rec.dll\"|C:\\Prog\\|1"},
     {"9|C:\\Windows\\system32\\|C:\\Prog\\rec.dll"}},
    {"9|%ProgDir%tools\\|setup helper.exe|256",
     {"run C:\\Prog\\tools\\setup helper.exe||C:\\Prog\\tools\\|1"},
     {"9|C:\\Windows\\system32\\|C:\\Prog\\tools\\setup helper.exe"}},
    {"9|%System%|my lib.dll|-1",
     {"copy C:\\Temp\\setup\\my lib.dll -> C:\\Windows\\system32\\my lib.dll",
      "run C:\\Windows\\system32\\regsvr32.exe|/S \"C:\\Windows\\system32\\my lib.dll\"|C:\\Windows\\system32\\|1"},
     {}},
    // Associations: 266 is type 10; only "1" asks.
    {"266|app.exe|txt|Text file|0|app.ico|yes", kAppsTxt, {"10|txt|app.exe"}},
    // Nothing.
    {"7|App|app.exe", {}, {}},
    {"11|App|app.exe", {}, {}},
    {"-1|App|app.exe", {}, {}},
};

// A fresh world and state per case keep calls and records from leaking between cases.
TEST(UserTasks, EachTypeMakesItsCallsAndDoneRecord)
{
    for (const TaskCase& c : kTaskCases) {
        SCOPED_TRACE(c.task);
        FakeWorld world;
        SetupIo io = FakeIo(world);
        InstallState state = TaskState();
        RunUserTask(state, io, c.task);
        EXPECT_EQ(world.calls, c.calls);
        EXPECT_EQ(state.doneTasks, c.done);
    }
}

// A file copy whose replacement the user declined, or that failed, leaves
// no done-record: the uninstaller would delete a file that is not the
// install's. The records of the other tasks keep their order.
TEST(UserTasks, OnlyACopiedFileIsRecorded)
{
    // Runs the same three tasks with the copy succeeding and then failing.
    for (int copied : {1, 0}) {
        SCOPED_TRACE(copied);
        FakeWorld world;
        world.copyResult = copied;
        SetupIo io = FakeIo(world);
        InstallState state = TaskState();
        for (const char* task :
             {"6|2147483649|Software\\V|A|x", "5|b.txt|a.txt|%InstallDir%", "6|2147483649|Software\\V|B|y"})
            RunUserTask(state, io, task);
        // Four calls: reg A, makePath for the install folder, the copy, reg B; the copy is
        // attempted either way.
        ASSERT_EQ(world.calls.size(), 4u);
        EXPECT_EQ(world.calls[2], "copy C:\\Temp\\setup\\a.txt -> C:\\Prog\\b.txt");
        Calls done = {"6|2147483649|Software\\V|A", "6|2147483649|Software\\V|B"};
        // The copy's record sits between the two registry records only when copyResult was 1.
        if (copied) done.insert(done.begin() + 1, "5|C:\\Prog\\b.txt");
        EXPECT_EQ(state.doneTasks, done);
    }
}

// A task that must do nothing: no call on the system, no record.
void ExpectNothingDone(const char* task)
{
    SCOPED_TRACE(task);
    FakeWorld world;
    SetupIo io = FakeIo(world);
    InstallState state = TaskState();
    RunUserTask(state, io, task);
    EXPECT_EQ(world.calls, Calls{});
    EXPECT_TRUE(state.doneTasks.empty());
}

// Tasks that would write outside every recorded place, into the installer's
// current folder or under a made-up root: no action, no record.
TEST(UserTasks, HostileTasksDoNothing)
{
    // 2147483652 is just past the highest root IsKnownRootKey accepts. The last association has
    // ask field 1, yet no box is shown, so the check runs before the question.
    const char* kHostile[] = {
        "6|123|Software\\X|v|d",         // not a predefined root
        "6|2147483652|Software\\X|v|d",  // 0x80000004
        "6|0|Software\\X|v|d",
        "6|2147483649||v|d",        // empty subkey
        "5|%Unknown%b.txt|a.txt|",  // target stays relative
        "5|b.txt|a.txt|%Unknown%\\",
        "9|lib\\|x.dll|1",              // library path stays relative
        "10|app.exe||Text|0|app.ico|",  // empty extension
        "10||txt|Text|0|app.ico|",      // no program file name
        "10|bin\\|txt|Text|0|app.ico|1",
    };
    for (const char* task : kHostile) ExpectNothingDone(task);
}

// A link task whose name is empty would make a link called ".lnk" (on the
// desktop, in the start menu, in the Startup folder): no link, no record.
TEST(UserTasks, LinkTasksWithAnEmptyNameMakeNoLink)
{
    // Each entry leaves nothing after the folder part and the .lnk suffix is removed; a forward
    // slash counts as a folder separator, as Sub/.lnk shows.
    const char* kEmptyNames[] = {
        "|||||",  // type 0 (desktop), every field empty
        "0||app.exe",      "0|.lnk|app.exe",     "4||app.exe",   "1||app.exe",
        "1|Sub\\|app.exe", "1|Sub/.lnk|app.exe", "2||http://x/", "3|.lnk|http://x/",
    };
    for (const char* task : kEmptyNames) ExpectNothingDone(task);
}

// The desktop path is found but not on disk, codes 7 and -2 no longer resolve, and the start-menu
// folder is empty. Each of the six tasks therefore lacks its folder, including the library, whose
// record needs the system folder.
TEST(UserTasks, MissingFoldersSkipTheirTasks)
{
    const char* kTasks[] = {"0|App|app.exe", "2|Web|http://x/", "4|Auto|app.exe",
                            "1|App|app.exe", "3|Web|http://x/", "9|%ProgDir%|rec.dll|1"};
    FakeWorld world;
    world.existingFolders.erase("C:\\Desk\\");  // found but missing on disk
    world.folders.erase(7);                     // not found at all
    world.folders.erase(-2);
    SetupIo io = FakeIo(world);
    InstallState state = TaskState();
    // Types 1 and 3 place links under startMenuDir, so clearing it removes their folder.
    state.startMenuDir.clear();  // no start-menu entries were made
    for (const char* task : kTasks) RunUserTask(state, io, task);
    EXPECT_EQ(world.calls, Calls{});
    EXPECT_TRUE(state.doneTasks.empty());
}

// The box is the first call either way; on No nothing is written and no record is kept.
TEST(UserTasks, AssociationQuestion)
{
    struct Case {
        SetupBoxAnswer answer;
        Calls done;
    };
    for (const Case& c : {Case{kAnswerNo, {}}, Case{kAnswerYes, {"10|txt|app.exe"}}}) {
        SCOPED_TRACE(c.answer);
        FakeWorld world;
        world.boxAnswer = c.answer;
        SetupIo io = FakeIo(world);
        InstallState state = TaskState();
        RunUserTask(state, io, "10|app.exe|txt|Text file|0|app.ico|1");
        ASSERT_FALSE(world.calls.empty());
        // The question text is expanded with *.txt for $Extension and two trailing spaces, and
        // shown with the yes/no kind.
        EXPECT_EQ(world.calls[0], "box Associate File Extension|Associate File Extension '*.txt' with the program?  |" +
                                      std::to_string(kBoxQuestionYesNo));
        Calls rest(world.calls.begin() + 1, world.calls.end());
        EXPECT_EQ(rest, c.answer == kAnswerYes ? kAppsTxt : Calls{});
        EXPECT_EQ(state.doneTasks, c.done);
    }
}

// Calls AssociateExtension directly, without task parsing or a question. With versionTest 0 the
// writes go under root 2147483650 in Software\Classes, keyed by the program file name. An empty
// description falls back to the program file name, and an empty icon text omits the DefaultIcon
// write in both layouts.
TEST(UserTasks, AssociationLayouts)
{
    struct Case {
        int versionTest;
        const char* description;
        const char* iconText;
        Calls calls;
    };
    const std::vector<Case> cases = {
        {0,
         "Text file",
         "C:\\Prog\\app.ico,0",
         {"reg 2147483650|Software\\Classes\\.txt||app.exe", "reg 2147483650|Software\\Classes\\app.exe||Text file",
          "reg 2147483650|Software\\Classes\\app.exe\\DefaultIcon||C:\\Prog\\app.ico,0",
          "reg 2147483650|Software\\Classes\\app.exe\\shell\\open\\command||\"C:\\Prog\\app.exe\" \"%1\""}},
        {0,
         "",
         "",
         {"reg 2147483650|Software\\Classes\\.txt||app.exe", "reg 2147483650|Software\\Classes\\app.exe||app.exe",
          "reg 2147483650|Software\\Classes\\app.exe\\shell\\open\\command||\"C:\\Prog\\app.exe\" \"%1\""}},
        {1, "Text file", "C:\\Prog\\app.ico,0", kAppsTxt},
        {1,
         "",
         "",
         {"reg 2147483648|Applications\\app.exe\\shell\\open\\command||\"C:\\Prog\\app.exe\" \"%1\"",
          "reg 2147483648|.txt||txt_auto_file", "reg 2147483648|txt_auto_file||app.exe",
          "reg 2147483649|Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.txt|Application|app.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.versionTest) + c.description);
        FakeWorld world;
        world.versionTest = c.versionTest;
        SetupIo io = FakeIo(world);
        AssociateExtension(io, "txt", c.description, "C:\\Prog\\app.exe", c.iconText);
        EXPECT_EQ(world.calls, c.calls);
    }
}

// Writes and removals are rendered in one format, so a write matches a removal line only when
// root, key, value name and removeValue all agree.
std::string RemovalLine(const AssocEntry& e)
{
    return (e.removeValue ? "value and key " : "key ") + std::to_string(e.root) + "|" + e.key +
           (e.valueName.empty() ? "" : "|" + e.valueName);
}

// The uninstaller's removal lists, in their order.
TEST(Associations, RemovalListsMirrorTheLayouts)
{
    // Child keys come before their parents, so each key is empty by the time it is removed.
    const Calls apps = {
        "value and key 2147483648|Applications\\app.exe\\shell\\open\\command",
        "key 2147483648|Applications\\app.exe\\shell\\open",
        "key 2147483648|Applications\\app.exe\\shell",
        "key 2147483648|Applications\\app.exe",
        "value and key 2147483648|txt_auto_file\\DefaultIcon",
        "value and key 2147483648|txt_auto_file",
        "value and key 2147483648|.txt",
        "value and key 2147483649|Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.txt|Application",
    };
    const Calls classes = {
        "value and key 2147483650|Software\\Classes\\.txt",
        "value and key 2147483650|Software\\Classes\\app.exe\\DefaultIcon",
        "value and key 2147483650|Software\\Classes\\app.exe\\shell\\open\\command",
        "key 2147483650|Software\\Classes\\app.exe\\shell\\open",
        "key 2147483650|Software\\Classes\\app.exe\\shell",
        "value and key 2147483650|Software\\Classes\\app.exe",
    };
    // true selects the Applications layout, false the Software\Classes layout.
    for (bool layout : {true, false}) {
        Calls got;
        for (const AssocEntry& e : AssociationRemovals(layout, "txt", "app.exe")) got.push_back(RemovalLine(e));
        EXPECT_EQ(got, layout ? apps : classes);
        // Every value written is one that the removal deletes.
        for (const AssocEntry& w : AssociationWrites(layout, "txt", "", "C:\\Prog\\app.exe", "i.ico,0")) {
            EXPECT_TRUE(w.removeValue) << w.key;
            EXPECT_NE(std::find(got.begin(), got.end(), RemovalLine(w)), got.end()) << w.key;
        }
    }
}

TEST(UserTasks, NumbersAndPaths)
{
    struct NumberCase {
        const char* text;
        int32_t number;
        int8_t byte;
    };
    // TaskNumber skips leading blanks, takes an optional sign and digits up to the first
    // non-digit, and gives 0 when there are none. The value wraps to 32 bits: 2147483649 is
    // 2^31+1, so INT32_MIN+1. 6442450945 exceeds that by 2^32 and wraps to the same value.
    // TaskByte keeps the low 8 bits as a signed byte: 255 is -1, 266 is 10, and INT32_MIN+1 is 1.
    const NumberCase numbers[] = {
        {"", 0, 0},
        {"abc", 0, 0},
        {" \t12x", 12, 12},
        {"-1", -1, -1},
        {"255", 255, -1},
        {"266", 266, 10},
        {"+5", 5, 5},
        {"2147483649", INT32_MIN + 1, 1},
        {"-2147483647", INT32_MIN + 1, 1},
        {"6442450945", INT32_MIN + 1, 1},
    };
    for (const NumberCase& c : numbers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TaskNumber(c.text), c.number);
        EXPECT_EQ(TaskByte(c.text), c.byte);
    }
    // A full path is a drive letter with colon and backslash, or a double-backslash share;
    // drive-relative, root-relative and relative forms are refused.
    EXPECT_TRUE(IsFullPath("C:\\x"));
    EXPECT_TRUE(IsFullPath("d:\\"));
    EXPECT_TRUE(IsFullPath("\\\\srv\\share"));
    EXPECT_FALSE(IsFullPath("C:x"));
    EXPECT_FALSE(IsFullPath("\\x"));
    EXPECT_FALSE(IsFullPath("x\\y"));
    EXPECT_FALSE(IsFullPath(""));
    // The accepted roots run from 0x80000000 to 0x80000003; both neighbours are refused.
    EXPECT_FALSE(IsKnownRootKey(0x7FFFFFFFu));
    EXPECT_TRUE(IsKnownRootKey(0x80000000u));
    EXPECT_TRUE(IsKnownRootKey(0x80000003u));
    EXPECT_FALSE(IsKnownRootKey(0x80000004u));
}

// Each test gets its own scratch folder, with the preference layer started before and ended after.
class UserTaskFiles : public ::testing::Test {
protected:
    void SetUp() override { PrefStart(); }
    void TearDown() override { PrefEnd(); }
    ScratchDir dir;
};

TEST_F(UserTaskFiles, IniEntryLeavesUtf16AndBinaryFilesAlone)
{
    struct Case {
        const char* name;
        std::string before;
        const char* group;
        int result;
        std::string after;  // "" = as before
    };
    // A result of 0 means the file was refused and keeps its bytes. Key names match
    // case-insensitively, so key = old is replaced by Key = v. An empty group puts the entry ahead
    // of the first section. A UTF-8 mark is kept, while UTF-16 marks or NUL bytes refuse the file.
    const std::vector<Case> cases = {
        {"missing", "\x01", "Main", 1, "[Main]\r\nKey = v\r\n"},
        {"replace", "[Main]\r\nkey = old\r\n[Other]\r\nKey = o\r\n", "Main", 1,
         "[Main]\r\nKey = v\r\n[Other]\r\nKey = o\r\n"},
        {"no group", "[Main]\r\nA = 1\r\n", "", 1, "Key = v\r\n[Main]\r\nA = 1\r\n"},
        {"utf-8", "\xEF\xBB\xBF[Main]\r\n", "Main", 1, "\xEF\xBB\xBF\r\n[Main]\r\nKey = v\r\n"},
        {"utf-16le", std::string("\xFF\xFE[\0M\0]\0\r\0\n\0", 12), "Main", 0, ""},
        {"utf-16be", std::string("\xFE\xFF\0[\0M\0]", 8), "Main", 0, ""},
        {"binary", std::string("[Main]\r\nA = 1\0\0", 15), "Main", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path(std::string(c.name) + ".ini");
        // The "\x01" marker means no file is created, testing the missing-file case.
        if (c.before != "\x01") WriteWholeFile(path, c.before);
        EXPECT_EQ(WriteIniEntry(path, c.group, "Key", "v"), c.result);
        // An empty after means the file must still equal before.
        EXPECT_EQ(ReadWholeFile(path), c.after.empty() ? c.before : c.after);
    }
}

// An INI file that cannot be written (a full disk) keeps its bytes, and the
// entry reports that it was not written.
TEST_F(UserTaskFiles, IniEntryThatCannotBeWrittenReportsIt)
{
    // Writes are made to fail past a limit of 16 and the limit is then lifted with -1; the file
    // must keep its bytes and no temporary file may remain.
    const std::string path = dir.Path("app.ini");
    const std::string before = "[Main]\r\nKey = old\r\nOther = 1\r\n";
    WriteWholeFile(path, before);
    SysFailWritesAfter(16);
    EXPECT_EQ(WriteIniEntry(path, "Main", "Key", "new"), 0);
    SysFailWritesAfter(-1);
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_FALSE(FileExists(SysTemporaryName(path)));
    // The same entry then succeeds, showing the failed attempt left the file usable.
    EXPECT_EQ(WriteIniEntry(path, "Main", "Key", "new"), 1);
    EXPECT_EQ(ReadWholeFile(path), "[Main]\r\nKey = new\r\nOther = 1\r\n");
}

// Only [UserTask]'s Number counts, not [Info]'s, so Task5 never runs. The empty Task2 is skipped
// without a call, the INI task makes no record, and the earlier doneTasks entry is discarded.
TEST_F(UserTaskFiles, RunUserTasksReadsTheListInOrder)
{
    FakeWorld world;
    world.realIni = true;
    SetupIo io = FakeIo(world);
    InstallState state = TaskState();
    state.installDir = dir.Path("");
    state.setupIni = dir.Path("setup.ini");
    state.doneTasks = {"left from before"};
    WriteWholeFile(state.setupIni,
                   "[Info]\r\nNumber = 9\r\n[UserTask]\r\nNumber = 4\r\nTask1 = 6|2147483649|Software\\V|A|1\r\n"
                   "Task2 = \r\nTask3 = 8|app.ini|Main|Key|v\r\nTask4 = 6|2147483649|Software\\V|B|2\r\n"
                   "Task5 = 6|2147483649|Software\\V|C|3\r\n");
    // Returns 0 here while three tasks ran.
    EXPECT_EQ(RunUserTasks(state, io), 0);
    EXPECT_EQ(world.calls, (Calls{"reg 2147483649|Software\\V|A|1", "ini " + state.installDir + "app.ini|Main|Key|v",
                                  "reg 2147483649|Software\\V|B|2"}));
    EXPECT_EQ(state.doneTasks, (Calls{"6|2147483649|Software\\V|A", "6|2147483649|Software\\V|B"}));
    EXPECT_EQ(ReadWholeFile(state.installDir + "app.ini"), "[Main]\r\nKey = v\r\n");
}

// An absent Number, 0, 65536 (0 in 16 bits), 40000 and -3 (both negative as signed 16-bit values)
// all run no task.
TEST_F(UserTaskFiles, TaskNumberIsKeptIn16Bits)
{
    for (const char* number : {"", "0", "65536", "40000", "-3"}) {
        SCOPED_TRACE(number);
        FakeWorld world;
        SetupIo io = FakeIo(world);
        InstallState state = TaskState();
        state.setupIni = dir.Path("setup.ini");
        std::string text = "[UserTask]\r\nTask1 = 6|2147483649|Software\\V|A|1\r\n";
        // The Number line is added only when a value is given.
        if (*number) text += std::string("Number = ") + number + "\r\n";
        WriteWholeFile(state.setupIni, text);
        RunUserTasks(state, io);
        EXPECT_EQ(world.calls, Calls{});
        EXPECT_TRUE(state.doneTasks.empty());
    }
}

}  // namespace
