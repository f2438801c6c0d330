/*
 * Tests the setup texts. SetSetupTextDefaults fills the numbered slots of SetupTexts with English
 * defaults built from a title and a version. LoadSetupTexts lays a language file's groups over
 * those defaults. ChooseLanguageFile and its helpers pick one file from a "|"-ended list, either
 * by language id or through a chooser callback. The LoadSetupTexts fixture gives each test its own
 * temp folder and wraps it in PrefStart and PrefEnd. Most tests check every slot, so a slot
 * changed by mistake fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pref.h"
#include "texts.h"

namespace {

TEST(SetupTextDefaultsTest, EnglishTextsWithTitleAndVersion)
{
    SetupTexts t;
    // A leftover value in a slot that has no default must be cleared. This shows the defaults
    // replace every slot and do not only fill empty ones.
    t.slot[1] = "left over";
    // An empty version leaves two spaces in the welcome message.
    SetSetupTextDefaults(t, "Tool", "");
    const std::pair<int, const char*> cases[] = {
        {kTextDiskSpace, "Required disk space:"},
        {kTextUninstallLink, "Uninstall"},
        {kTextWelcomeTitle, "Welcome to the installation of\n'Tool'"},
        {kTextWelcomeMessage, "Ambrisk will now install 'Tool' version  on your computer."},
        {kTextInstallTitle, "Installation of\n'Tool'"},
        {kTextInstallStatus, "Install Program 'Tool'"},
        {kTextCloseProgram, "Close Program 'Tool' first!"},
        {kTextAssociateQuestion, "Associate File Extension '$Extension' with the program?"},
        {kTextNotAvailable, "--- not available ---"},
        {kTextFinishButton, "Exit"},
        {kTextUninstallerMessage, "Program files And registry entries will be removed."},
        {kTextUninstallerReady, "Ready"},
    };
    for (const auto& [slot, text] : cases) EXPECT_EQ(t.slot[slot], text) << "T" << slot;
    // Exactly these five slots have no default text, and every other slot below kSetupTextSlots
    // must be non-empty.
    for (int slot = 0; slot < kSetupTextSlots; ++slot) {
        const bool unused = slot == 0 || slot == 1 || slot == 6 || slot == kTextWelcomeNote || slot == 31;
        EXPECT_EQ(t.slot[slot].empty(), unused) << "T" << slot;
    }
    // A "|" in the title becomes a line break in the welcome title only, while the welcome message
    // keeps it as "|".
    SetSetupTextDefaults(t, "A|B", "2.0");
    EXPECT_EQ(t.slot[kTextWelcomeMessage], "Ambrisk will now install 'A|B' version 2.0 on your computer.");
    EXPECT_EQ(t.slot[kTextWelcomeTitle], "Welcome to the installation of\n'A\nB'");
}

class LoadSetupTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test writes its files into a folder under the temp directory named after the test.
        // The folder is cleared before the test so files from an earlier run cannot leak in.
        folder_ =
            std::filesystem::temp_directory_path() /
            ("parlin-setup-texts-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        PrefStart();
    }
    void TearDown() override
    {
        PrefEnd();
        // The error_code overload does not throw, so a file that cannot be removed does not fail
        // the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = (folder_ / name).string();
        // Binary mode keeps the "\r\n" line ends exactly as written.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The defaults use the same title and version that the tests pass to LoadSetupTexts, so slots
    // the file leaves alone compare equal.
    static SetupTexts Defaults()
    {
        SetupTexts d;
        SetSetupTextDefaults(d, "Tool", "1.0");
        return d;
    }

    std::filesystem::path folder_;
};

TEST_F(LoadSetupTextsTest, ReadsTheLanguageFileOverTheDefaults)
{
    // The file checks several things: values are trimmed, group names match in either case, "|"
    // becomes a line break in page titles but not in the Next button, $Titel stays as text, a high
    // byte passes through unchanged, and [Uninstaller] Msg0 fills no slot.
    const std::string path = Write("de.lng",
                                   "[Install]\r\nMsg1 = Programmdateien kopieren\r\nHelp =  Hilfe \r\n"
                                   "[page01]\r\nTitel = Willkommen zur|Installation\r\n"
                                   "[Page05]\r\nTitel1 = Installation von|'$Titel'\r\n"
                                   "[Requester]\r\nRQ4_Msg = Programm '$Titel' schlie\xdf"
                                   "en!\r\n"
                                   "[Buttons]\r\nNext = Wei|ter\r\nFinish = Beenden\r\n"
                                   "[Uninstaller]\r\nReady = Fertig\r\nMsg0 = not in this group\r\n");
    SetupTexts t;
    // LoadSetupTexts must keep languageNumber as it is. Slot 6 has no default, so its leftover
    // value must be cleared.
    t.languageNumber = 7;
    t.slot[6] = "left over";
    EXPECT_EQ(LoadSetupTexts(t, path, "Tool", "1.0"), 1);
    const SetupTexts d = Defaults();
    // Every slot not named in a case must hold the value from Defaults().
    for (int slot = 0; slot < kSetupTextSlots; ++slot) {
        switch (slot) {
            case kTextCopyProgramFiles:
                EXPECT_EQ(t.slot[slot], "Programmdateien kopieren");
                break;
            case kTextHelpLink:
                EXPECT_EQ(t.slot[slot], "Hilfe");
                break;
            case kTextWelcomeTitle:
                EXPECT_EQ(t.slot[slot], "Willkommen zur\nInstallation");
                break;
            case kTextInstallTitle:
                EXPECT_EQ(t.slot[slot], "Installation von\n'$Titel'");
                break;
            case kTextCloseProgram:
                EXPECT_EQ(t.slot[slot],
                          "Programm '$Titel' schlie\xdf"
                          "en!");
                break;
            case kTextNextButton:
                EXPECT_EQ(t.slot[slot], "Wei|ter");
                break;
            case kTextFinishButton:
                EXPECT_EQ(t.slot[slot], "Beenden");
                break;
            case kTextUninstallerReady:
                EXPECT_EQ(t.slot[slot], "Fertig");
                break;
            default:
                EXPECT_EQ(t.slot[slot], d.slot[slot]) << "T" << slot;
        }
    }
    EXPECT_EQ(t.languageNumber, 7);
}

TEST_F(LoadSetupTextsTest, MissingFileOrFolderGivesEveryDefault)
{
    const SetupTexts d = Defaults();
    // Both a missing file and a folder path fall back to the defaults and still return 1.
    for (const std::string& path : {(folder_ / "missing.lng").string(), folder_.string() + "/"}) {
        SetupTexts t;
        EXPECT_EQ(LoadSetupTexts(t, path, "Tool", "1.0"), 1);
        for (int slot = 0; slot < kSetupTextSlots; ++slot) EXPECT_EQ(t.slot[slot], d.slot[slot]) << path << slot;
    }
    // Reading must not create the file it looked for.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing.lng"));
}

// Outside input of any length: a value or a title beyond kSetupTextMax is cut
// to it; one at the limit stays whole.
TEST_F(LoadSetupTextsTest, OverLongTextsAreCut)
{
    // One value sits exactly at the limit and one is far beyond it, in different groups.
    const std::string atLimit(kSetupTextMax, 'a');
    const std::string path = Write(
        "long.lng", "[Buttons]\r\nNext = " + std::string(60000, 'N') + "\r\n[Page01]\r\nMsg2 = " + atLimit + "\r\n");
    SetupTexts t;
    // The 70000-character title makes every default that embeds it too long, and each of those is
    // cut to kSetupTextMax.
    LoadSetupTexts(t, path, std::string(70000, 'T'), "1.0");
    EXPECT_EQ(t.slot[kTextNextButton], std::string(kSetupTextMax, 'N'));
    EXPECT_EQ(t.slot[kTextWelcomeNext], atLimit);
    for (int slot :
         {kTextWelcomeTitle, kTextWelcomeMessage, kTextInstallTitle, kTextInstallStatus, kTextCloseProgram}) {
        EXPECT_EQ(t.slot[slot].size(), kSetupTextMax) << "T" << slot;
    }
    // The cut keeps the start of the text, so InstallStatus still begins with its fixed prefix.
    EXPECT_EQ(t.slot[kTextInstallStatus].compare(0, 17, "Install Program '"), 0);
}

// The chooser of the language window, recorded.
int chooserCalls = 0;
// Counts its calls and returns a fixed name. A case can then show whether the choice window would
// have opened and that its answer was used.
std::string Chooser(const std::string&)
{
    ++chooserCalls;
    return "chosen.lng";
}

struct LanguageCase {
    const char* list;
    unsigned languageId;
    const char* file;
    long languageNumber;
    int chooserCalls;
};

TEST(LanguageChoiceTest, SingleEntryMatchOrChoiceWindow)
{
    // From the rows: an entry counts only when it ends with "|". A list with one entry returns
    // that entry without matching and leaves the number at 0. With several entries, the number
    // after "#" is matched against the id's low byte: 0x407 picks 7, and 0x409 and 0x809 pick 9.
    // The matched number is stored. With no match, the chooser runs once and the low byte is still
    // stored, 12 for 0x40C. "#+9x" reads as 9. An empty list gives "".
    const LanguageCase cases[] = {
        {"", 0x407, "", 0, 0},
        {"de.lng#7|", 0x409, "de.lng", 0, 0},
        {"English.lng#9", 0x407, "English.lng", 0, 0},
        {"English.lng#9|", 0x407, "English.lng", 0, 0},
        {"de.lng#7|en.lng#9", 0x409, "de.lng", 0, 0},  // the second entry is not closed: one entry
        {"de.lng|", 0x409, "de.lng", 0, 0},
        {"de.lng#7|en.lng#9|", 0x407, "de.lng", 7, 0},
        {"de.lng#7|en.lng#9|", 0x409, "en.lng", 9, 0},
        {"de.lng#7|en.lng#9|", 0x40C, "chosen.lng", 12, 1},
        {"a.lng#9|b.lng#9|", 0x809, "b.lng", 9, 0},  // the last match wins
        {"x.lng|de.lng#7|", 0x400, "x.lng", 0, 0},   // no "#": number 0
        {"de.lng# 7|en.lng#+9x|", 0x409, "en.lng", 9, 0},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " / " + std::to_string(c.languageId));
        // The counter is global, so it is reset for each case.
        chooserCalls = 0;
        SetupTexts t;
        EXPECT_EQ(ChooseLanguageFile(t, c.list, c.languageId, Chooser), c.file);
        EXPECT_EQ(t.languageNumber, c.languageNumber);
        EXPECT_EQ(chooserCalls, c.chooserCalls);
    }
    SetupTexts t;
    // With no chooser and no match, the result is "".
    EXPECT_EQ(ChooseLanguageFile(t, "de.lng#7|en.lng#9|", 0x40C, nullptr), "");
}

TEST(LanguageChoiceTest, ListEntries)
{
    const std::string list = "de.lng#7|en.lng#9|x.lng|";
    // CountListItems counts "|"-ended entries, so "txt", which has no "|", counts as 0.
    EXPECT_EQ(CountListItems(list), 3);
    EXPECT_EQ(CountListItems("txt"), 0);
    // LanguageEntryFile counts from 1, drops the "#" part, and gives "" past the end of the list.
    EXPECT_EQ(LanguageEntryFile(list, 1), "de.lng");
    EXPECT_EQ(LanguageEntryFile(list, 3), "x.lng");
    EXPECT_EQ(LanguageEntryFile(list, 4), "");
    SetupTexts t;
    // MatchLanguage returns "" when nothing matches but still sets languageNumber, here to 12 for
    // 0x40C.
    EXPECT_EQ(MatchLanguage(t, list, 0x407), "de.lng");
    EXPECT_EQ(MatchLanguage(t, list, 0x40C), "");
    EXPECT_EQ(t.languageNumber, 12);
}

}  // namespace
