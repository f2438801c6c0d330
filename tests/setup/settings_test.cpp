/*
 * Tests ReadSettings against a setup.ini in a per-test temporary folder and a FakeFolders table of
 * special folders and registry values. The cases cover the defaults when no ini exists, each key
 * of a full ini, and the order in which a command-line switch beats the tool registry key, which
 * beats setup.ini. They also cover the tool key filling in a missing DefaultDir, and the key path
 * for an empty GUID.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "installer.h"
#include "pref.h"
#include "setup_fake_folders.h"

namespace {

// The same GUID is in kFullIni. The tool key is "SOFTWARE\Ambrisk\" followed by it.
const char kGuid[] = "{11111111-2222-3333-4444-555555555555}";

// setup.ini with every key ReadSettings reads.
const char kFullIni[] =
    "[Info]\r\nTitel = Tool\r\nWeb = http://example.org/\r\nGUID = {11111111-2222-3333-4444-555555555555}\r\n"
    "[Settings]\r\nDefaultDir = %ProgramFiles%Vendor\\Tool\\\r\nNoCopyExt = txt|ini|\r\n"
    "[StartMenue]\r\nDefaultDir = Vendor Tool\r\nProgLink = Tool Link\r\n"
    "[Task]\r\nDesktop = 1\r\nStartProg = 256\r\nReboot = -1\r\nNoUninstall = 2\r\nStartMenu = 1\r\n"
    "ScriptFile = setup.vbs\r\n";

class ReadSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder per test name keeps tests apart. Removing it first clears anything left by an
        // earlier run.
        folder_ = std::filesystem::temp_directory_path() /
                  ("parlin-setup-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        PrefStart();
        state_.guid = kGuid;
        state_.titel = "Tool";
        state_.setupIni = (folder_ / "setup.ini").string();
    }
    void TearDown() override
    {
        PrefEnd();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Binary mode writes the \r\n line ends exactly as given.
    void WriteIni(const std::string& text) { std::ofstream(state_.setupIni, std::ios::binary) << text; }
    // An empty argument leaves the value out, so the fake answers "" for it as for a missing
    // value.
    void SetToolKey(const std::string& installDir, const std::string& startMenu, const std::string& desktopIcon)
    {
        const std::string key = std::string("SOFTWARE\\Ambrisk\\") + kGuid;
        if (!installDir.empty()) fake_.registry[{0x80000001u, key, "InstallDir"}] = installDir;
        if (!startMenu.empty()) fake_.registry[{0x80000001u, key, "StartMenu"}] = startMenu;
        if (!desktopIcon.empty()) fake_.registry[{0x80000001u, key, "DesktopIcon"}] = desktopIcon;
    }
    // The reference points into state_, so each later Read overwrites what an earlier one
    // returned.
    const SetupSettings& Read()
    {
        ReadSettings(state_, fake_.Io());
        return state_.settings;
    }

    std::filesystem::path folder_;
    InstallState state_;
    FakeFolders fake_;
};

// Without an ini, the install folder falls back to the -6 folder and the program link to the
// title. ReadSettings does not create the file.
TEST_F(ReadSettingsTest, NoSetupIniGivesTheDefaults)
{
    const SetupSettings& s = Read();
    EXPECT_EQ(s.installFolder, "C:\\PF\\");
    EXPECT_EQ(s.programFolderName, "");
    EXPECT_EQ(s.startMenuFolder, "");
    EXPECT_EQ(s.progLink, "Tool");
    EXPECT_EQ(s.desktop, 0);
    EXPECT_EQ(s.web + s.noCopyList + s.scriptFile, "");
    EXPECT_EQ(s.startProg + s.reboot + s.noUninstall + s.startMenu, 0);
    EXPECT_FALSE(std::filesystem::exists(state_.setupIni));
}

TEST_F(ReadSettingsTest, ReadsEveryKeyOfSetupIni)
{
    WriteIni(kFullIni);
    const SetupSettings& s = Read();
    EXPECT_EQ(s.installFolder, "C:\\PF\\Vendor\\Tool\\");
    EXPECT_EQ(s.programFolderName, "Tool");
    EXPECT_EQ(s.startMenuFolder, "Vendor Tool");
    EXPECT_EQ(s.web, "http://example.org/");
    EXPECT_EQ(s.noCopyList, "txt|ini|");
    EXPECT_EQ(s.progLink, "Tool Link");
    EXPECT_EQ(s.scriptFile, "setup.vbs");
    EXPECT_EQ(s.desktop, 1);
    EXPECT_EQ(s.startProg, 0);  // 256 kept in 8 bits
    EXPECT_EQ(s.reboot, 0xFF);
    EXPECT_EQ(s.noUninstall, 2);
    EXPECT_EQ(s.startMenu, 1);
    // The tool key is read under the package's GUID in HKEY_CURRENT_USER.
    ASSERT_EQ(fake_.registryReads.size(), 3u);
    // Three reads, all under HKEY_CURRENT_USER at the GUID's tool key.
    for (const auto& [root, key, name] : fake_.registryReads) {
        EXPECT_EQ(root, 0x80000001u);
        EXPECT_EQ(key, std::string("SOFTWARE\\Ambrisk\\") + kGuid);
    }
}

// "" in a field means the switch or tool-key value is not given.
struct PrecedenceCase {
    const char* what;
    const char* p;            // /P
    const char* s;            // /S
    const char* toolDir;      // tool key InstallDir
    const char* toolMenu;     // tool key StartMenu
    const char* toolDesktop;  // tool key DesktopIcon
    const char* installFolder;
    const char* startMenuFolder;
    int desktop;
};

TEST_F(ReadSettingsTest, CommandLineBeatsToolKeyBeatsSetupIni)
{
    // A tool-key DesktopIcon of "0" overrides Desktop = 1. A relative tool-key folder "Old\" and a
    // relative /P "Tool" are both put under "C:\PF\", and the /P result keeps no trailing
    // backslash. %Windows% resolves to "C:\WIN\".
    const PrecedenceCase cases[] = {
        {"setup.ini only", "", "", "", "", "", "C:\\PF\\Vendor\\Tool\\", "Vendor Tool", 1},
        {"tool key", "", "", "D:\\Old\\Tool\\", "Old Menu", "0", "D:\\Old\\Tool\\", "Old Menu", 0},
        {"tool key relative", "", "", "Old\\", "", "2", "C:\\PF\\Old\\", "Vendor Tool", 2},
        {"switches", "E:\\New\\", "New Menu", "D:\\Old\\Tool\\", "Old Menu", "", "E:\\New\\", "New Menu", 1},
        {"relative /P", "Tool", "", "D:\\Old\\Tool\\", "", "", "C:\\PF\\Tool", "Vendor Tool", 1},
        {"placeholder /P", "%Windows%Tool\\", "", "", "", "", "C:\\WIN\\Tool\\", "Vendor Tool", 1},
    };
    WriteIni(kFullIni);
    for (const PrecedenceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so no tool-key value carries over into the next one.
        fake_.registry.clear();
        SetToolKey(c.toolDir, c.toolMenu, c.toolDesktop);
        state_.switches.installFolder = c.p;
        state_.switches.startMenu = c.s;
        const SetupSettings& s = Read();
        EXPECT_EQ(s.installFolder, c.installFolder);
        EXPECT_EQ(s.startMenuFolder, c.startMenuFolder);
        EXPECT_EQ(s.desktop, c.desktop);
        EXPECT_EQ(s.programFolderName, "Tool");  // never from /P or the tool key while DefaultDir is there
    }
}

TEST_F(ReadSettingsTest, ToolKeyFolderStandsInForAMissingDefaultDir)
{
    // ProgLink is present but empty, and StartProg -1 is kept in 8 bits as 0xFF.
    WriteIni("[Info]\r\nTitel = Tool\r\n[StartMenue]\r\nProgLink =\r\n[Task]\r\nStartProg = -1\r\n");
    SetToolKey("D:\\Old\\Tool\\", "", "");
    const SetupSettings& s = Read();
    EXPECT_EQ(s.installFolder, "D:\\Old\\Tool\\");
    EXPECT_EQ(s.programFolderName, "Tool");
    EXPECT_EQ(s.progLink, "");  // present and empty: no title
    EXPECT_EQ(s.startProg, 0xFF);
}

TEST_F(ReadSettingsTest, EmptyGuidLooksDirectlyUnderTheToolFolder)
{
    state_.guid.clear();
    // With an empty GUID, the key is the tool folder itself, ending in its backslash.
    fake_.registry[{0x80000001u, "SOFTWARE\\Ambrisk\\", "InstallDir"}] = "F:\\Odd\\";
    EXPECT_EQ(Read().installFolder, "F:\\Odd\\");
    EXPECT_EQ(ToolKeyPath(kGuid), std::string("SOFTWARE\\Ambrisk\\") + kGuid);
}

}  // namespace
