// The portable rules of the shared setup modules.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "filecheck.h"
#include "folders.h"
#include "process.h"
#include "registry.h"
#include "running.h"
#include "script.h"

namespace {

// ---- File check: the size rule -------------------------------------------

std::map<std::string, long long>& Entries()
{
    // A function-local static map serves as the fake file table for Lookup. The test assigns the
    // whole map before use, so entries from an earlier run are replaced.
    static std::map<std::string, long long> e;
    return e;
}
// Only drive C exists for the fake query, in either letter case. That is why "Q:" and "Q:\\" give
// -1.
bool DriveC(const std::string& d) { return d == "C:" || d == "c:"; }
// This is an exact-key lookup, and a path missing from the table gives -1. "C:\\dir\\" can only
// give -2 if FileCheckSize drops the one closing backslash before asking.
long long Lookup(const std::string& p)
{
    auto it = Entries().find(p);
    return it == Entries().end() ? -1 : it->second;
}

TEST(FileCheckSize, Table)
{
    // The value 5000000000 does not fit in 32 bits, so it checks that sizes pass through as long
    // long unchanged. The -2 entry makes "C:\\dir" a folder.
    Entries() = {{"C:\\dir", -2}, {"C:\\empty.txt", 0}, {"C:\\data.bin", 5000000000LL}};
    // The query is made of two callbacks, so the size rule runs without touching a file system.
    FileCheckQuery q;
    q.driveExists = DriveC;
    q.entrySize = Lookup;
    // A drive root that exists, with or without its separator, gives -2 like a folder. An empty
    // path, a lone backslash and an unknown drive give -1.
    struct Case {
        const char* path;
        long long size;
    } cases[] = {
        {"", -1},
        {"C:", -2},
        {"C:\\", -2},
        {"Q:", -1},
        {"Q:\\", -1},
        {"C:\\dir", -2},
        {"C:\\dir\\", -2},    // one closing "\" is ignored
        {"C:\\dir\\\\", -1},  // only one
        {"C:\\empty.txt", 0},
        {"C:\\data.bin", 5000000000LL},
        {"C:\\missing", -1},
        {"\\", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FileCheckSize(c.path, q), c.size) << c.path;
}

// ---- Registry ----------------------------------------------------------------

TEST(Registry, KnownRoots)
{
    // Exactly these four consecutive values are accepted. The neighbours just outside them
    // (0x7FFFFFFF and 0x80000004) and the extremes 0 and 0xFFFFFFFF are rejected, which pins both
    // ends of the range.
    for (uint32_t root : {0x80000000u, 0x80000001u, 0x80000002u, 0x80000003u}) EXPECT_TRUE(IsKnownRootKey(root));
    for (uint32_t root : {0u, 1u, 0x7FFFFFFFu, 0x80000004u, 0x80000005u, 0xFFFFFFFFu})
        EXPECT_FALSE(IsKnownRootKey(root));
}

// The second argument is the stored byte count. For example, ("C:\\x\\", 6) counts five characters
// plus a NUL and yields the five characters, while a lone NUL yields empty text.
TEST(Registry, TextFromData)
{
    EXPECT_EQ(RegTextFromData("", 0), "");
    EXPECT_EQ(RegTextFromData("1", 2), "1");      // "1" and its NUL
    EXPECT_EQ(RegTextFromData("abc", 3), "abc");  // stored without a NUL: nothing dropped
    EXPECT_EQ(RegTextFromData("C:\\x\\", 6), "C:\\x\\");
    EXPECT_EQ(RegTextFromData("\0", 1), "");
}

// ---- Running-program check -----------------------------------------------------

TEST(Running, ProcessNames)
{
    // Only the file part of each side is compared, ignoring letter case, and either slash
    // separates folders. An empty wanted name, or one ending in a separator, has no file part and
    // never matches. "prog" does not match "prog.exe", so no extension is supplied.
    struct Case {
        const char* exe;
        const char* wanted;
        bool match;
    } cases[] = {
        {"PROG.EXE", "prog.exe", true},
        {"C:\\X\\PROG.EXE", "prog.exe", true},
        {"Z:/tmp/Prog.Exe", "PROG.exe", true},
        {"prog.exe", "bin\\prog.exe", true},  // the file part of a program file
        {"prog.exe", "prog", false},
        {"\xe4pfel.exe", "\xc4PFEL.EXE", true},  // capitals of the bytes 224-255
        {"other.exe", "prog.exe", false},
        {"prog.exe", "", false},
        {"C:\\BIN\\PROG.EXE", "bin/prog.exe", true},
        {"prog.exe", "bin\\", false},
        {"", "", false},
        {"bin", "bin\\", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ProcessNameMatches(c.exe, c.wanted), c.match) << c.exe << " " << c.wanted;
}

TEST(Running, MutexVerdict)
{
    // With the first argument true, only 183 counts as running. With it false, 5 counts as running
    // while another code such as 6 does not.
    EXPECT_EQ(MutexSaysRunning(true, 0), 0);
    EXPECT_EQ(MutexSaysRunning(true, 183), 1);  // already existed
    EXPECT_EQ(MutexSaysRunning(false, 5), 1);   // exists, no right to open it
    EXPECT_EQ(MutexSaysRunning(false, 6), 0);
}

// ---- Script module ---------------------------------------------------------------

TEST(Script, LanguageByExtension)
{
    // The extension comes from the last path component only, so "a.vbs/setup" and "a.b\\setup"
    // have none. ASCII case is ignored. A non-ASCII last byte, ".jsx" or a bare trailing dot give
    // kScriptNone.
    struct Case {
        const char* path;
        ScriptLanguage language;
    } cases[] = {
        {"C:\\s\\Setup.VBS", kScriptVB}, {"Setup.Js", kScriptJS},     {"Setup.txt", kScriptNone},
        {"setup.vbs", kScriptVB},        {"a.b\\setup", kScriptNone}, {"a.vbs/setup", kScriptNone},
        {"setup", kScriptNone},          {"setup.", kScriptNone},     {"x.jsx", kScriptNone},
        {"x.VB\xd3", kScriptNone},       {"", kScriptNone},
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptLanguageOf(c.path), c.language) << c.path;
}

TEST(Script, ConstantLines)
{
    struct Case {
        ScriptLanguage language;
        const char* name;
        const char* value;
        const char* line;
    } cases[] = {
        {kScriptVB, "akProgDir", "C:\\Apps\\Tool\\", "Const akProgDir = \"C:\\Apps\\Tool\\\"\r\n"},
        {kScriptJS, "akProgDir", "C:\\Apps\\Tool\\", "var akProgDir  = \"C:\\\\Apps\\\\Tool\\\\\";\r\n"},
        {kScriptVB, "akProgDir", "C:\\Program Files\\My App\\",
         "Const akProgDir = \"C:\\Program Files\\My App\\\"\r\n"},
        {kScriptJS, "akSetupDir", "C:\\T\\", "var akSetupDir = \"C:\\\\T\\\\\";\r\n"},
        {kScriptVB, "akStartMenuDir", "", "Const akStartMenuDir = \"\"\r\n"},
        {kScriptJS, "akStartMenuDir", "", "var akStartMenuDir = \"\";\r\n"},
        {kScriptVB, "akGUID", "{A-B}", "Const akGUID = \"{A-B}\"\r\n"},
        {kScriptJS, "akGUID", "{A-B}", "var akGUID = \"{A-B}\";\r\n"},
        // Values that would end the string early stay inside it.
        {kScriptVB, "akGUID", "x\" : MsgBox 1 : a = \"", "Const akGUID = \"x\"\" : MsgBox 1 : a = \"\"\"\r\n"},
        {kScriptVB, "akGUID", "\"\"", "Const akGUID = \"\"\"\"\"\"\r\n"},
        {kScriptJS, "akGUID", "a\"b\\", "var akGUID = \"a\\\"b\\\\\";\r\n"},
        {kScriptVB, "akProgDir", "C:\\M\xfc Tool\\", "Const akProgDir = \"C:\\M\xfc Tool\\\"\r\n"},
        {kScriptNone, "akGUID", "x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptConstantLine(c.language, c.name, c.value), c.line) << c.name << " " << c.value;
}

TEST(Script, TextWithConstants)
{
    // The constant lines come out in this vector's order, ahead of the script body.
    std::vector<std::pair<std::string, std::string>> constants = {{"akProgDir", "C:\\P\\"}, {"akGUID", "{G}"}};
    const std::string vbHead = "Const akProgDir = \"C:\\P\\\"\r\nConst akGUID = \"{G}\"\r\n";
    // Every line end becomes CRLF: CRLF, a lone LF, a lone CR and a NUL byte each count as one. A
    // last line without an end gets one. For example, "a\n\r b" has two separate ends and gives
    // "a\r\n\r\n b\r\n". Empty input gives an empty body.
    struct Case {
        std::string bytes;
        std::string body;
    } cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\r\rb", "a\r\n\r\nb\r\n"},
        {"a\n\r b", "a\r\n\r\n b\r\n"},
        {std::string("a\0b", 3), "a\r\nb\r\n"},
        {std::string("a\r\n\0", 4), "a\r\n\r\n"},
        {"\r\n", "\r\n"},
        {"x = 1\r\n\r\ny\r\n", "x = 1\r\n\r\ny\r\n"},
    };
    for (const Case& c : cases) {
        // The body is the same for each language; only the header of constant lines differs, and
        // kScriptNone adds none.
        EXPECT_EQ(ScriptTextWithConstants(kScriptVB, constants, c.bytes), vbHead + c.body);
        EXPECT_EQ(ScriptTextWithConstants(kScriptNone, constants, c.bytes), c.body);
    }
    EXPECT_EQ(ScriptTextWithConstants(kScriptJS, constants, "f();"),
              "var akProgDir  = \"C:\\\\P\\\\\";\r\nvar akGUID = \"{G}\";\r\nf();\r\n");
}

// ---- Starting a program ----------------------------------------------------------

TEST(Process, CommandLine)
{
    // The path is quoted unless it already starts with a quote; then it is used as given, even
    // with arguments already attached. Parameters follow after one space only when non-empty, and
    // an empty path still yields two quotes.
    struct Case {
        const char* path;
        const char* params;
        const char* line;
    } cases[] = {
        {"C:\\A B\\x.exe", "", "\"C:\\A B\\x.exe\""},
        {"C:\\A B\\x.exe", "/s \"C:\\d\\\"", "\"C:\\A B\\x.exe\" /s \"C:\\d\\\""},
        {"\"C:\\A B\\x.exe\"", "-q", "\"C:\\A B\\x.exe\" -q"},
        {"\"C:\\x.exe\" /already", "", "\"C:\\x.exe\" /already"},
        {"", "", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildProgramCommandLine(c.path, c.params), c.line) << c.path;
}

TEST(Process, ShellPathAndFolder)
{
    // Surrounding quotes are removed, and a lone opening quote without its partner is removed too.
    EXPECT_EQ(UnquotedProgramPath("\"C:\\A B\\x.exe\""), "C:\\A B\\x.exe");
    EXPECT_EQ(UnquotedProgramPath("C:\\x.exe"), "C:\\x.exe");
    EXPECT_EQ(UnquotedProgramPath("\"C:\\x.exe"), "C:\\x.exe");
    // The folder is everything up to and including the last slash or backslash of the unquoted
    // path. A bare file name gives an empty folder.
    EXPECT_EQ(ProgramFolderOf("\"C:\\A B\\x.exe\""), "C:\\A B\\");
    EXPECT_EQ(ProgramFolderOf("C:/t/x.exe"), "C:/t/");
    EXPECT_EQ(ProgramFolderOf("x.exe"), "");
}

// ---- Folders ---------------------------------------------------------------------

TEST(Folders, AddBackslash)
{
    // A backslash is added only when the text does not end in one, so even empty text gets a
    // single backslash.
    EXPECT_EQ(AddBackslash(""), "\\");
    EXPECT_EQ(AddBackslash("C:\\x\\"), "C:\\x\\");
    EXPECT_EQ(AddBackslash("C:\\x"), "C:\\x\\");
}

TEST(Folders, RootsAndProtectedFolders)
{
    std::vector<std::string> special = {"C:\\Program Files\\",
                                        "C:\\windows\\",
                                        "C:\\windows\\system32\\",
                                        "C:\\users\\root\\Desktop\\",
                                        "",
                                        "C:\\users\\root\\AppData\\Roaming\\"};
    // Roots are an empty path, a drive with or without its separator, a lone backslash, and a UNC
    // server or server plus share. Each root case here is also protected. Matching the list
    // ignores case, slash direction and a closing separator, but is otherwise exact: folders below
    // or beside a listed one, or on another drive, do not match.
    struct Case {
        const char* path;
        bool root;
        bool protectedFolder;
    } cases[] = {
        {"", true, true},
        {"C:", true, true},
        {"C:\\", true, true},
        {"c:/", true, true},
        {"\\", true, true},
        {"\\\\server", true, true},
        {"\\\\server\\share", true, true},
        {"\\\\server\\share\\", true, true},
        {"\\\\server\\share\\dir", false, false},
        {"C:\\Program Files", false, true},
        {"c:\\PROGRAM FILES\\", false, true},
        {"C:/Program Files/", false, true},
        {"C:\\Program Files\\My Tool\\", false, false},
        {"C:\\WINDOWS\\System32", false, true},
        {"C:\\windows\\system", false, false},
        {"C:\\Users\\root\\appdata\\roaming", false, true},
        {"C:\\users\\root", false, false},
        {"D:\\Program Files", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRootFolder(c.path), c.root) << c.path;
        EXPECT_EQ(IsProtectedFolderIn(c.path, special), c.protectedFolder) << c.path;
    }
    // A protected tree: the folder and everything below it.
    const std::vector<std::string> trees = {"C:\\Windows\\"};
    for (const char* below : {"C:\\windows", "c:\\WINDOWS\\", "C:\\Windows\\System32\\drivers\\", "C:/Windows/Temp"})
        EXPECT_TRUE(IsProtectedFolderIn(below, {}, trees)) << below;
    for (const char* beside : {"C:\\Windows Tools\\", "C:\\WindowsX", "D:\\Windows\\x"})
        EXPECT_FALSE(IsProtectedFolderIn(beside, {}, trees)) << beside;
    // The child must be strictly below the parent, with case ignored and the parent's closing
    // separator optional. The folder itself, or the folder plus an extra separator, is not below
    // it, and an empty parent matches nothing.
    EXPECT_TRUE(IsBelowFolder("C:\\Menu\\Programs\\Tool\\", "c:\\menu\\programs"));
    EXPECT_FALSE(IsBelowFolder("C:\\Menu\\Programs\\", "C:\\Menu\\Programs\\"));
    EXPECT_FALSE(IsBelowFolder("C:\\Menu\\Programs\\\\", "C:\\Menu\\Programs"));
    EXPECT_FALSE(IsBelowFolder("C:\\Menu\\ProgramsX\\", "C:\\Menu\\Programs"));
    EXPECT_FALSE(IsBelowFolder("C:\\x\\", ""));
}

// The chain that the protected-folder test opens, nearest first: a folder
// that does not exist yet is judged by the first of its parents that does.
TEST(Folders, FolderAndParents)
{
    using List = std::vector<std::string>;
    // The first entry drops the closing separator and turns forward slashes into backslashes,
    // keeping a doubled separator. The parents then climb to the drive or share root, which keeps
    // its separator. Relative, root-relative, drive-relative and incomplete UNC paths give an
    // empty chain.
    const struct {
        const char* path;
        List chain;
    } cases[] = {
        {"C:\\Program Files\\Tool\\", {"C:\\Program Files\\Tool", "C:\\Program Files", "C:\\"}},
        {"y:/Windows//x", {"y:\\Windows\\\\x", "y:\\Windows", "y:\\"}},
        {"C:\\", {"C:\\"}},
        {"C:", {"C:\\"}},
        {"\\\\localhost\\C$\\Windows\\x\\",
         {"\\\\localhost\\C$\\Windows\\x", "\\\\localhost\\C$\\Windows", "\\\\localhost\\C$\\"}},
        {"\\\\srv\\share", {"\\\\srv\\share\\"}},
        {"", {}},
        {"Tool\\", {}},
        {"\\Tool", {}},
        {"C:Tool", {}},
        {"\\\\srv", {}},
        {"\\\\srv\\\\x", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderAndParents(c.path), c.chain) << c.path;
}

TEST(Folders, OrvelleOpenCommand)
{
    // A quoted first token is the program path, and its folder runs up to the last separator
    // inside the quotes. Without a closing quote the result is empty. An unquoted path ends at the
    // first ".exe", in any case, that is followed by whitespace or the end of the command, so
    // ".exes" in a folder name does not end it.
    struct Case {
        const char* command;
        const char* folder;
    } cases[] = {
        {"\"C:\\Tools\\Orvelle\\Orvelle.exe\" \"%1\"", "C:\\Tools\\Orvelle\\"},
        {"\"C:/T/Orvelle.exe\" \"%1\"", "C:/T/"},
        {"\"Orvelle.exe\" \"%1\"", ""},
        {"", ""},
        {"\"a\" \"%1\"", ""},
        {"short", ""},
        {"1234567", ""},
        {"\"\\x\" \"%1\"", "\\"},
        // Other arguments after the quoted path.
        {"\"C:\\Orv\\Orvelle.exe\" /open \"%1\"", "C:\\Orv\\"},
        {"\"C:\\Orv\\Orvelle.exe", ""},  // no closing quote
        // Unquoted: the path up to its first ".exe" that ends it.
        {"C:\\Tools\\Orv\\Orvelle.exe \"%1\"", "C:\\Tools\\Orv\\"},
        {"C:\\Program Files\\Orv\\ORVELLE.EXE %1", "C:\\Program Files\\Orv\\"},
        {"C:\\Orv\\Orvelle.exe", "C:\\Orv\\"},
        {"C:\\Orv.exes\\Orvelle.exe\t%1", "C:\\Orv.exes\\"},
        {"C:\\Orv\\Orvelle %1", ""},  // no ".exe": not understood
        {"Orvelle.exe %1", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderOfOpenCommand(c.command), c.folder) << c.command;
}

}  // namespace
