#include <gtest/gtest.h>

#include <string>

#include "client_files.h"
#include "pack.h"
#include "pref.h"
#include "prefs.h"

namespace {

// The first entry of a pack file, or "<none>".
std::string FirstEntry(const std::string& name)
{
    std::string out = "<none>";
    if (PackOpen(name)) {
        const unsigned char* data = PackNextEntry();
        if (data) out.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(PackEntrySize()));
    }
    PackClose();
    return out;
}

void WritePackedText(const std::string& name, std::string text, std::size_t padTo)
{
    if (text.size() < padTo) text.resize(padTo, '\0');
    ASSERT_TRUE(PackCreate(name));
    ASSERT_EQ(PackAddMemory(text.data(), static_cast<long>(text.size()), 0), 1);
    PackClose();
}

std::string S(const std::string& plain) { return ScrambleValue(plain, 0); }

class PrefsTest : public ScratchFolderTest {
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        PrefStart();
        PackStart();
        SettingsStart();
    }
    void TearDown() override
    {
        PrefEnd();
        PackEnd();
        SettingsEnd();
        ScratchFolderTest::TearDown();
    }
};

TEST(ScrambleValueTest, RoundTripsAndDropsBytesThatWouldBecomeNul)
{
    for (std::string text : {std::string(""), std::string("Anna Lena"), std::string("\xe4\xf6\xfc\xdf \"x\" \x7f\x8b"),
                             std::string("\xff\x01 ~")}) {
        EXPECT_EQ(ScrambleValue(ScrambleValue(text, 0), 1), text);
        EXPECT_NE(ScrambleValue(text, 0), text.empty() ? "x" : text);
    }
    const char shift = static_cast<char>(kScrambleShift);
    EXPECT_EQ(ScrambleValue(std::string("a") + shift + "b", 0), ScrambleValue("ab", 0));
    EXPECT_EQ(ScrambleValue(std::string("a") + static_cast<char>(256 - kScrambleShift) + "b", 1),
              ScrambleValue("ab", 1));
    for (int mode : {-1, 2, 7}) EXPECT_EQ(ScrambleValue("Anna", mode), "");
}

TEST(DefaultNicknameTest, TakesTheLoginNameUpToItsFirstBlank)
{
    const struct { const char* login; const char* nick; } cases[] = {
        {"anna", "anna"}, {"Anna Lena", "Anna"}, {" lead", ""}, {"", ""}, {"a\tb c", "a\tb"},
    };
    for (const auto& c : cases) EXPECT_EQ(NicknameFromLoginName(c.login), c.nick) << c.login;
}

TEST_F(PrefsTest, FirstStartReadsNothingAndTheFirstSaveCreatesBothFiles)
{
    LoadPreferences();
    EXPECT_EQ(g_settings.soundUse, 0);
    EXPECT_EQ(g_settings.question, "");
    EXPECT_EQ(g_settings.firstStart, 1);
    EXPECT_EQ(g_settings.nick, DefaultNickname());
    EXPECT_FALSE(Exists(kPreferencesFile));
    EXPECT_FALSE(Exists(kPreferencesUnpackFile));

    ASSERT_TRUE(SavePreferences());
    PrefClose();  // start.prefs is written when it is closed
    EXPECT_EQ(ReadFile(kStartFile), "FirstStart = 0\r\n");
    std::string entry = FirstEntry(kPreferencesFile);
    ASSERT_EQ(entry.size(), kPreferencesEntrySize);
    std::string text = entry.substr(0, entry.find('\0'));
    EXPECT_EQ(entry.find_first_not_of('\0', text.size()), std::string::npos);
    EXPECT_EQ(text.size(), PreferenceTextLength(g_settings));
}

TEST_F(PrefsTest, SavesTheExactTextAndLoadsItBack)
{
    g_settings = FilledSettings();
    ASSERT_TRUE(SavePreferences());
    const std::string expected =
        "AutoConnect = 1\r\nConnectionMode = 1\r\n"
        "[Sound]\r\nUse = 1\r\nMode = 1\r\n"
        "[Password]\r\nUse = 1\r\nPIN = " + S("geHeim") + "\r\nQuestion = " + S("Wie hei\xdft dein Hund?") +
        "\r\nAnswer = " + S("Bello") + "\r\n"
        "[Names]\r\nNick = " + S("Anna Lena") + "\r\nID = " + S("SERVER1") + "\r\nServer = " + S("SERVER1") +
        "\r\nPort = " + S("6571") + "\r\nIP = " + S("192.168.0.10") + "\r\n";
    std::string entry = FirstEntry(kPreferencesFile);
    EXPECT_EQ(entry, expected + std::string(kPreferencesEntrySize - expected.size(), '\0'));
    EXPECT_EQ(PreferenceTextLength(g_settings), expected.size());

    SettingsStart();
    LoadPreferences();
    ClientSettings want = FilledSettings();
    want.firstStart = 0;
    EXPECT_EQ(SettingsFields(g_settings), SettingsFields(want));
    // Loading stores the file packed again, unchanged.
    EXPECT_EQ(FirstEntry(kPreferencesFile), entry);
    EXPECT_FALSE(Exists(kPreferencesUnpackFile));
}

TEST_F(PrefsTest, MissingKeysTakeTheirDefaults)
{
    const struct { const char* text; long soundUse; const char* question; } cases[] = {
        {"[Password]\r\nUse = 0\r\n", 1, kDefaultQuestion},
        {"[Password]\r\nQuestion = \r\n", 1, ""},
        {"[Sound]\r\nUse = 0\r\n[Password]\r\nQuestion = x\r\n", 0, "{"},  // 'x' + 3
    };
    for (const auto& c : cases) {
        SettingsStart();
        WritePackedText(kPreferencesFile, c.text, kPreferencesEntrySize);
        LoadPreferences();
        EXPECT_EQ(g_settings.soundUse, c.soundUse) << c.text;
        EXPECT_EQ(g_settings.question, c.question) << c.text;
        EXPECT_EQ(g_settings.firstStart, 1);
        EXPECT_EQ(g_settings.nick, DefaultNickname());
    }
}

TEST_F(PrefsTest, DamagedOrForeignFileGivesDefaultsAndIsPackedAgainEmpty)
{
    const std::string damaged[] = {
        std::string(),                                        // empty
        "AutoConnect = 1\r\n[Sound]\r\nUse = 0\r\n",          // plain text, not packed
        std::string("\x00\x02\x00\x00\x00\x02\x00\x00short", 13),  // entry longer than the file
        std::string("\xff\xff\xff\x7f\x10\x00\x00\x00" "JC garbage garbage", 26),
    };
    for (const std::string& bytes : damaged) {
        SettingsStart();
        WriteFile(kPreferencesFile, bytes);
        LoadPreferences();
        EXPECT_EQ(g_settings.autoConnect, 0);
        EXPECT_EQ(g_settings.soundUse, 1);
        EXPECT_EQ(g_settings.question, kDefaultQuestion);
        EXPECT_EQ(FirstEntry(kPreferencesFile), std::string(kPreferencesEntrySize, '\0'));
        EXPECT_FALSE(Exists(kPreferencesUnpackFile));
    }
}

TEST_F(PrefsTest, TextTooLongForTheEntryLeavesTheStoredFileAsItWas)
{
    g_settings = FilledSettings();
    ASSERT_TRUE(SavePreferences());
    PrefClose();

    // Grow the question until the text no longer fits: one byte below the
    // limit still saves, one above does not.
    std::size_t room = kPreferencesEntrySize - PreferenceTextLength(g_settings);
    g_settings.question += std::string(room, 'q');
    EXPECT_EQ(PreferenceTextLength(g_settings), kPreferencesEntrySize);
    ASSERT_TRUE(SavePreferences());
    const std::string full = ReadFile(kPreferencesFile);
    EXPECT_EQ(FirstEntry(kPreferencesFile).find('\0'), std::string::npos);

    g_settings.question += "q";
    g_settings.soundUse = 0;
    EXPECT_FALSE(SavePreferences());
    EXPECT_EQ(ReadFile(kPreferencesFile), full);
    PrefClose();
    EXPECT_EQ(ReadFile(kStartFile), "FirstStart = 0\r\n");

    // A long report from a server cannot push the settings out either.
    g_settings = FilledSettings();
    g_settings.reportedServer = std::string(4000, 'S');
    EXPECT_FALSE(SavePreferences());
    EXPECT_EQ(ReadFile(kPreferencesFile), full);
}

TEST_F(PrefsTest, ForeignEntryLongerThanTheRoomIsReadWholeAndNotCut)
{
    std::string text = "[Password]\r\nQuestion = " + S(std::string(600, 'f')) + "\r\n[Names]\r\nIP = " + S("10.0.0.1") + "\r\n";
    WritePackedText(kPreferencesFile, text, 0);
    LoadPreferences();
    EXPECT_EQ(g_settings.question, std::string(600, 'f'));
    EXPECT_EQ(g_settings.reportedIp, "10.0.0.1");
    EXPECT_EQ(FirstEntry(kPreferencesFile), text);
}

TEST_F(PrefsTest, ValuesFromOutsideCannotBreakTheirLine)
{
    // Bytes that the scrambler turns into CR or LF would end the value early
    // and start a new line; they are left out of the stored text instead.
    g_settings = FilledSettings();
    const std::string cr(1, static_cast<char>('\r' + kScrambleShift));
    const std::string lf(1, static_cast<char>('\n' + kScrambleShift));
    g_settings.reportedServer = "A" + cr + "Use = 0" + lf + "B";
    ASSERT_TRUE(SavePreferences());
    SettingsStart();
    LoadPreferences();
    EXPECT_EQ(g_settings.reportedServer, "AUse = 0B");
    EXPECT_EQ(g_settings.reportedPort, "6571");
    EXPECT_EQ(g_settings.reportedIp, "192.168.0.10");
    EXPECT_EQ(g_settings.passwordUse, 1);
}

} // namespace
