// File check, registry module and special folders under Wine; the registry
// is checked from outside with reg.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "filecheck.h"
#include "folders.h"
#include "registry.h"
#include "shared_wintest_support.h"
#include "text.h"

namespace {

TEST(FileCheck, FilesFoldersAndDrives)
{
    // WinScratch gives a scratch folder whose Path() joins names under it.
    WinScratch dir;
    ASSERT_TRUE(WriteFileText(dir.Path("empty.txt"), ""));
    ASSERT_TRUE(WriteFileText(dir.Path("one.txt"), "x"));
    ASSERT_TRUE(CreateDirectoryA(dir.Path("sub").c_str(), nullptr));
    // FileCheckInit and FileCheckEnd enclose all uses of the file check calls.
    FileCheckInit();
    EXPECT_EQ(FileExistsNonEmpty(dir.Path("one.txt")), 1);
    EXPECT_EQ(FileExistsNonEmpty(dir.Path("empty.txt")), 0);
    EXPECT_EQ(FileExistsNonEmpty(dir.Path("missing.txt")), 0);
    EXPECT_EQ(FileExistsNonEmpty(dir.Path("sub")), 0);
    // A wildcard is not expanded: "*.txt" gives 0 although one.txt matches it.
    EXPECT_EQ(FileExistsNonEmpty(dir.Path("*.txt")), 0);
    EXPECT_EQ(FileExistsNonEmpty(""), 0);
    EXPECT_EQ(FolderExists(dir.Path("sub")), 1);
    EXPECT_EQ(FolderExists(dir.Path("sub\\")), 1);
    EXPECT_EQ(FolderExists(dir.Path("one.txt")), 0);
    EXPECT_EQ(FolderExists(dir.Path("missing\\")), 0);
    // A bare drive letter with or without a backslash counts as a folder. A drive letter that is
    // not mapped here gives 0.
    EXPECT_EQ(FolderExists("C:"), 1);
    EXPECT_EQ(FolderExists("C:\\"), 1);
    EXPECT_EQ(FolderExists("Q:\\"), 0);
    EXPECT_EQ(FileExistsNonEmpty("C:\\"), 0);
    FileCheckEnd();
}

// reg.exe's view of one value: its data, or nullopt-like "<missing>".
std::string RegQuery(const std::string& key, const std::string& name)
{
    std::string out;
    // An empty name asks reg.exe for the key's default value (/ve); any other name is quoted after
    // /v.
    std::string cmd = "reg.exe query \"" + key + "\" " + (name.empty() ? "/ve" : "/v \"" + name + "\"");
    // reg.exe exits nonzero when the key or the value is missing; the other text markers are never
    // returned for a found REG_SZ.
    if (RunCaptured(cmd, &out) != 0) return "<missing>";
    std::size_t type = out.find("REG_SZ");
    if (type == std::string::npos) return "<not REG_SZ>";
    // The code skips the 6 letters of "REG_SZ" and the blanks after them, and takes the data up to
    // the next CRLF. For example, "    One    REG_SZ    1\r\n" yields "1", and empty data yields
    // "".
    std::size_t start = type + 6;
    while (start < out.size() && out[start] == ' ') ++start;
    std::size_t end = out.find("\r\n", start);
    return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class RegistryModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegistryInit();
        // The process id in the key name keeps concurrent runs apart. TearDown deletes that whole
        // tree under HKEY_CURRENT_USER before RegistryEnd.
        base = "Software\\ParlinSharedTest" + std::to_string(GetCurrentProcessId());
    }
    void TearDown() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, base.c_str());
        RegistryEnd();
    }
    std::string base;
};

TEST_F(RegistryModule, WriteReadAgainstRegQuery)
{
    // Writing to a\b\c must create the missing parent keys on the way.
    std::string key = base + "\\a\\b\\c";  // parents missing
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"One", "1"},  {"Path", "C:\\Program Files\\My Tool\\"}, {"", "default value"},
        {"Empty", ""}, {"Long254", std::string(254, 'x')},       {"Umlaut", "M\xfcller & S\xf6hne"},
    };
    for (const Case& c : cases) {
        // RegWriteString returns 2 for a successful write. Each case is read back through the
        // module before being checked from outside with reg.exe.
        EXPECT_EQ(RegWriteString(kRootCurrentUser, key, c.name, c.text), 2) << c.name;
        EXPECT_EQ(RegReadString(kRootCurrentUser, key, c.name), c.text) << c.name;
    }
    // The root's full name is given to reg.exe here; the removal test uses the short form HKCU.
    std::string full = "HKEY_CURRENT_USER\\" + key;
    EXPECT_EQ(RegQuery(full, "One"), "1");
    EXPECT_EQ(RegQuery(full, "Path"), "C:\\Program Files\\My Tool\\");
    EXPECT_EQ(RegQuery(full, ""), "default value");
    EXPECT_EQ(RegQuery(full, "Empty"), "");
    // The non-ASCII case is only checked through the module's own read, not through reg.exe's
    // output.
    EXPECT_EQ(RegQuery(full, "Long254"), std::string(254, 'x'));
}

TEST_F(RegistryModule, ReadFailuresAndOddValues)
{
    std::string key = base + "\\odd";
    // Writing accepts long strings, but reading gives "" for 300 and for 255 characters, while 254
    // characters read back in the previous test. The read limit therefore lies between 254 and 255
    // characters.
    EXPECT_EQ(RegWriteString(kRootCurrentUser, key, "Long", std::string(300, 'y')), 2);
    EXPECT_EQ(RegReadString(kRootCurrentUser, key, "Long"), "");
    EXPECT_EQ(RegWriteString(kRootCurrentUser, key, "Long255", std::string(255, 'y')), 2);
    EXPECT_EQ(RegReadString(kRootCurrentUser, key, "Long255"), "");
    // A missing value and a missing key both read as "", the same result as an empty value.
    EXPECT_EQ(RegReadString(kRootCurrentUser, key, "Missing"), "");
    EXPECT_EQ(RegReadString(kRootCurrentUser, base + "\\nokey", "x"), "");
    // A value of 0 bytes and one stored without its NUL, written past the module.
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &k), ERROR_SUCCESS);
    // A REG_SZ of zero bytes, with not even a NUL, must read as "".
    RegSetValueExA(k, "Zero", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 0);
    // Three bytes with no terminating NUL must read as exactly "abc", with no trailing garbage.
    RegSetValueExA(k, "NoNul", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3);
    RegCloseKey(k);
    EXPECT_EQ(RegReadString(kRootCurrentUser, key, "Zero"), "");
    EXPECT_EQ(RegReadString(kRootCurrentUser, key, "NoNul"), "abc");
    // Numbers that are no predefined root are refused, not used as handles.
    EXPECT_EQ(RegWriteString(0x12345678u, key, "x", "y"), 0);
    // Root 0 is refused on reading too, and gives "".
    EXPECT_EQ(RegReadString(0u, key, "One"), "");
}

TEST_F(RegistryModule, RemoveValueAndKey)
{
    std::string key = base + "\\rm";
    ASSERT_EQ(RegWriteString(kRootCurrentUser, key, "Keep", "1"), 2);
    ASSERT_EQ(RegWriteString(kRootCurrentUser, key, "Drop", "2"), 2);
    ASSERT_EQ(RegWriteString(kRootCurrentUser, key + "\\child", "", "3"), 2);
    // RegRemoveValue returns 1 when a value was removed and 0 when it is already gone.
    EXPECT_EQ(RegRemoveValue(kRootCurrentUser, key, "Drop"), 1);
    EXPECT_EQ(RegQuery("HKCU\\" + key, "Drop"), "<missing>");
    EXPECT_EQ(RegQuery("HKCU\\" + key, "Keep"), "1");
    EXPECT_EQ(RegRemoveValue(kRootCurrentUser, key, "Drop"), 0);
    // A missing key is not created on the way.
    EXPECT_EQ(RegRemoveValue(kRootCurrentUser, base + "\\never\\made", "x"), 0);
    HKEY k = nullptr;
    // The intermediate key "never" must not exist afterwards.
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, (base + "\\never").c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    // A key with a subkey stays with its values.
    EXPECT_EQ(RegRemoveKey(kRootCurrentUser, key), 0);
    EXPECT_EQ(RegQuery("HKCU\\" + key, "Keep"), "1");
    EXPECT_EQ(RegRemoveKey(kRootCurrentUser, key + "\\child"), 1);
    EXPECT_EQ(RegRemoveKey(kRootCurrentUser, key), 1);
    std::string out;
    // reg.exe exits with 1 once the key itself no longer exists.
    EXPECT_EQ(RunCaptured("reg.exe query \"HKCU\\" + key + "\"", &out), 1);
    EXPECT_EQ(RegRemoveKey(kRootCurrentUser, key), 0);
    // An empty key name is refused, so the root itself is never removed.
    EXPECT_EQ(RegRemoveKey(kRootCurrentUser, ""), 0);
}

TEST(Folders, SpecialFoldersAndMakePath)
{
    // For each code, SpecialFolder must give an existing folder ending in a backslash; both later
    // folder tests rely on that closing backslash.
    for (int code : {0, 2, 5, 7, 20, 23, 26, 43, kFolderSystem, kFolderWindows, kFolderProgramFiles}) {
        std::string f = SpecialFolder(code);
        ASSERT_FALSE(f.empty()) << code;
        EXPECT_EQ(f.back(), '\\') << code;
        EXPECT_EQ(FolderExists(f), 1) << code << " " << f;
    }
    // The comparison ignores case, since the prefix may spell the folder in lower case.
    EXPECT_TRUE(TextEqualNoCase(SpecialFolder(kFolderWindows), "C:\\windows\\"));
    EXPECT_EQ(SpecialFolder(kFolderQuickLaunch), SpecialFolder(26) + "Microsoft\\Internet Explorer\\Quick Launch\\");
    // WindowsVersionTest must agree with a test of bits 16 to 23 of GetVersion(), which also picks
    // the registry place in the next test.
    EXPECT_EQ(WindowsVersionTest(), (GetVersion() & 0x00FF0000) != 0 ? 1 : 0);

    WinScratch dir;
    // MakePath creates every missing level, including names with blanks. It returns nonzero when
    // the path exists afterwards, even if it was already there.
    EXPECT_NE(MakePath(dir.Path("a b\\c\\d")), 0);
    EXPECT_EQ(FolderExists(dir.Path("a b\\c\\d")), 1);
    EXPECT_NE(MakePath(dir.Path("a b\\c\\d\\")), 0);  // already there
    ASSERT_TRUE(WriteFileText(dir.Path("blocker"), "x"));
    // A file standing where a folder level must go makes MakePath fail.
    EXPECT_EQ(MakePath(dir.Path("blocker\\x")), 0);
}

TEST(Folders, OrvelleFolderFromTheRegistry)
{
    // The registry root and key are chosen by the same WindowsVersionTest result as the module's
    // lookup. The app subtree is deleted at the end.
    uint32_t root = WindowsVersionTest() ? kRootClasses : kRootLocalMachine;
    std::string key = WindowsVersionTest() ? "Applications\\Orvelle.exe\\shell\\open\\command"
                                           : "Software\\Classes\\Orvelle.exe\\shell\\open\\command";
    std::string app = WindowsVersionTest() ? "Applications\\Orvelle.exe" : "Software\\Classes\\Orvelle.exe";
    HKEY rootKey = WindowsVersionTest() ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;
    // Before anything is registered, kFolderOrvelle resolves to "".
    EXPECT_EQ(SpecialFolder(kFolderOrvelle), "");
    ASSERT_EQ(RegWriteString(root, key, "", "\"C:\\Tools\\Orv\\Orvelle.exe\" \"%1\""), 2);
    // With a quoted program path, the result is that program's folder with a closing backslash;
    // the arguments after it are ignored.
    EXPECT_EQ(SpecialFolder(kFolderOrvelle), "C:\\Tools\\Orv\\");
    // Unquoted, with blanks in the path: the folder with its drive.
    ASSERT_EQ(RegWriteString(root, key, "", "C:\\Program Files\\Orv\\Orvelle.exe \"%1\""), 2);
    EXPECT_EQ(SpecialFolder(kFolderOrvelle), "C:\\Program Files\\Orv\\");
    // Data holding no program path gives "" again.
    ASSERT_EQ(RegWriteString(root, key, "", "x"), 2);  // no program path
    EXPECT_EQ(SpecialFolder(kFolderOrvelle), "");
    RegDeleteTreeA(rootKey, app.c_str());
}

TEST(Folders, ProtectedFolders)
{
    for (int code : {kFolderProgramFiles, kFolderWindows, kFolderSystem, 43, 26, 5, 0, 2, 7, 20}) {
        std::string f = SpecialFolder(code);
        EXPECT_EQ(IsProtectedFolder(f), 1) << f;
        // Dropping the closing backslash from each folder must not change the answer.
        EXPECT_EQ(IsProtectedFolder(f.substr(0, f.size() - 1)), 1) << f;
    }
    EXPECT_EQ(IsProtectedFolder("c:\\WINDOWS"), 1);
    EXPECT_EQ(IsProtectedFolder("C:\\"), 1);
    // A drive root and a UNC share are protected like the system folders.
    EXPECT_EQ(IsProtectedFolder("\\\\server\\share"), 1);
    // A new folder below Program Files is allowed.
    EXPECT_EQ(IsProtectedFolder(SpecialFolder(kFolderProgramFiles) + "My Tool\\"), 0);
}

// The system's own folders by their real paths in this prefix, also in their
// short form; what lies below them (not below the Windows folder) stays allowed.
TEST(Folders, ProtectedFoldersInLongAndShortForm)
{
    const std::string profile = SpecialFolder(0x28 /* CSIDL_PROFILE */);
    ASSERT_FALSE(profile.empty());
    // These entries mix closing backslash or none and the case of "users" and "Windows". One entry
    // lies below the Windows folder and does not exist.
    const std::string refused[] = {
        "C:\\Program Files (x86)",
        "C:\\ProgramData\\",
        "C:\\users\\",
        profile,
        "C:\\users\\Public",
        profile + "AppData",
        profile + "AppData\\Local\\",
        profile + "AppData\\Roaming",
        profile + "Favorites",
        "C:\\users\\Public\\Desktop",
        "C:\\windows\\system32\\drivers",
        "C:\\windows\\temp\\",
        "C:\\windows\\syswow64",
        "C:\\Windows\\Not There\\Below",
        SpecialFolder(kFolderCommonPrograms),
    };
    for (const std::string& f : refused) {
        EXPECT_EQ(IsProtectedFolder(f), 1) << f;
        // GetShortPathNameA fails for paths that do not exist, so for those only the long form is
        // checked. A short form is checked only when it fit into the buffer.
        char shortForm[MAX_PATH + 1] = {};
        DWORD n = GetShortPathNameA(f.c_str(), shortForm, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            EXPECT_EQ(IsProtectedFolder(shortForm), 1) << shortForm;
        }
    }
    char shortProgramFiles[MAX_PATH + 1] = {};
    // The short form of Program Files must differ from the long one; otherwise the checks below
    // would prove nothing about short names.
    ASSERT_GT(GetShortPathNameA(SpecialFolder(kFolderProgramFiles).c_str(), shortProgramFiles, MAX_PATH), 0u);
    EXPECT_NE(std::string(shortProgramFiles), SpecialFolder(kFolderProgramFiles));
    EXPECT_EQ(IsProtectedFolder(shortProgramFiles), 1) << shortProgramFiles;
    EXPECT_EQ(IsProtectedFolder(std::string(shortProgramFiles) + "New Tool\\"), 0);
    // Folders below protected user folders are allowed. So is "C:\Windows Tools\", whose name only
    // begins like the Windows folder.
    for (const std::string& f : {SpecialFolder(26) + "Korvane Parlin\\", SpecialFolder(26) + "Tool\\",
                                 SpecialFolder(kFolderProgramFiles) + "Tool\\", profile + "Tools\\",
                                 std::string("C:\\users\\Public\\Tool\\"), std::string("C:\\Windows Tools\\")})
        EXPECT_EQ(IsProtectedFolder(f), 0) << f;
}

// The user folders that only a known-folder ID names are refused themselves
// (also written with a closing "\\."), what lies below them stays allowed.
TEST(Folders, ProtectedKnownFolders)
{
    const struct {
        const KNOWNFOLDERID* id;
        const char* name;
    } known[] = {{&FOLDERID_Downloads, "Downloads"},
                 {&FOLDERID_PublicDownloads, "PublicDownloads"},
                 {&FOLDERID_SavedGames, "SavedGames"},
                 {&FOLDERID_Contacts, "Contacts"},
                 {&FOLDERID_Links, "Links"},
                 {&FOLDERID_SavedSearches, "SavedSearches"},
                 {&FOLDERID_LocalAppDataLow, "LocalAppDataLow"}};
    for (const auto& k : known) {
        PWSTR wide = nullptr;
        // KF_FLAG_DONT_VERIFY returns the path even when the folder does not exist.
        const HRESULT hr = SHGetKnownFolderPath(*k.id, KF_FLAG_DONT_VERIFY, nullptr, &wide);
        char path[MAX_PATH + 1] = {};
        if (hr == S_OK) WideCharToMultiByte(CP_ACP, 0, wide, -1, path, MAX_PATH, nullptr, nullptr);
        // The wide buffer is freed before the assertions, which may return early; CoTaskMemFree
        // accepts a null pointer when the call failed.
        CoTaskMemFree(wide);
        ASSERT_EQ(hr, S_OK) << k.name;
        const std::string folder = path;
        ASSERT_FALSE(folder.empty()) << k.name;
        EXPECT_EQ(IsProtectedFolder(folder), 1) << k.name << " " << folder;
        EXPECT_EQ(IsProtectedFolder(folder + "\\"), 1) << folder;
        EXPECT_EQ(IsProtectedFolder(folder + "\\."), 1) << folder;
        EXPECT_EQ(IsProtectedFolder(folder + "\\Tool\\"), 0) << folder;
    }
}

// Another name of a protected folder is refused by what it opens: Wine
// opens "Program Files " (closing blank) as Program Files itself, and a
// folder below the Windows folder that does not exist yet is judged by its
// nearest existing parent under any name.
TEST(Folders, ProtectedFoldersByIdentity)
{
    const std::string programFiles = SpecialFolder(kFolderProgramFiles);
    const std::string windows = SpecialFolder(kFolderWindows);
    ASSERT_GT(programFiles.size(), 3u);
    ASSERT_GT(windows.size(), 3u);
    // The closing backslash is replaced by a blank, so "C:\Program Files\" becomes "C:\Program
    // Files ".
    const std::string blank = programFiles.substr(0, programFiles.size() - 1) + " ";
    EXPECT_EQ(IsProtectedFolder(blank), 1) << blank;
    EXPECT_EQ(IsProtectedFolder(blank + "\\"), 1) << blank;
    // Here the Windows folder is written with a closing blank and a path below it that does not
    // exist. It must still be protected, judged through the nearest part that does exist.
    EXPECT_EQ(IsProtectedFolder(windows.substr(0, windows.size() - 1) + " \\Not There\\x\\"), 1);
    // A folder of this test's own is neither, under either name.
    WinScratch dir;
    ASSERT_TRUE(CreateDirectoryA(dir.Path("sub").c_str(), nullptr));
    EXPECT_EQ(IsProtectedFolder(dir.Path("sub")), 0);
    EXPECT_EQ(IsProtectedFolder(dir.Path("sub\\new\\deeper\\")), 0);
}

}  // namespace
