/*
 * Preference settings are written as sectioned "key = value" lines with scrambled values, stored
 * as the first entry of a pack file padded with NULs to kPreferencesEntrySize. FirstStart is kept
 * in a separate start file. The tests save through SavePreferences, read through LoadPreferences
 * into g_settings, and inspect the raw pack entry with FirstEntry. Each PrefsTest runs in a
 * scratch folder, with the preference, pack and settings modules started in SetUp and ended in
 * TearDown. Settings must be reset with SettingsStart before each load that should start from
 * defaults.
 */
#include <gtest/gtest.h>

#include <string>

#include "client_files.h"
#include "pack.h"
#include "pref.h"
#include "prefs.h"
#include "sysio.h"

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
    // Pads with NULs up to padTo, the way a saved entry is padded. A padTo of 0 leaves the text as
    // it is.
    if (text.size() < padTo) text.resize(padTo, '\0');
    ASSERT_TRUE(PackCreate(name));
    ASSERT_EQ(PackAddMemory(text.data(), static_cast<long>(text.size()), 0), 1);
    PackClose();
}

// Scrambles as saving does (mode 0), so expected file text can be built from plain values.
std::string S(const std::string& plain) { return ScrambleValue(plain, 0); }

// Returns the length of the preference text for these settings, before any padding to the entry
// size.
std::size_t TextLength(const ClientSettings& s)
{
    std::string text;
    PreferenceText(s, &text);
    return text.size();
}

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
        SysIoEnd();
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
        // Mode 1 undoes mode 0. For the empty string, the inequality compares against "x" and so
        // always holds.
        EXPECT_EQ(ScrambleValue(ScrambleValue(text, 0), 1), text);
        EXPECT_NE(ScrambleValue(text, 0), text.empty() ? "x" : text);
    }
    const char shift = static_cast<char>(kScrambleShift);
    // A byte equal to kScrambleShift would scramble to NUL, so it is dropped. The mirror byte 256
    // - kScrambleShift is dropped in mode 1 for the same reason.
    EXPECT_EQ(ScrambleValue(std::string("a") + shift + "b", 0), ScrambleValue("ab", 0));
    EXPECT_EQ(ScrambleValue(std::string("a") + static_cast<char>(256 - kScrambleShift) + "b", 1),
              ScrambleValue("ab", 1));
    // Any mode other than 0 or 1 yields an empty string.
    for (int mode : {-1, 2, 7}) EXPECT_EQ(ScrambleValue("Anna", mode), "");
}

TEST(DefaultNicknameTest, TakesTheLoginNameUpToItsFirstBlank)
{
    const struct {
        const char* login;
        const char* nick;
    } cases[] = {
        {"anna", "anna"}, {"Anna Lena", "Anna"}, {" lead", ""}, {"", ""}, {"a\tb c", "a\tb"},
    };
    // Only a space ends the nickname, so a tab stays part of it, and a leading space gives an
    // empty nickname.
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
    // The start file is written only when the preference store is closed, so it is read after
    // PrefClose.
    PrefClose();  // start.prefs is written when it is closed
    EXPECT_EQ(ReadFile(kStartFile), "FirstStart = 0\r\n");
    std::string entry = FirstEntry(kPreferencesFile);
    ASSERT_EQ(entry.size(), kPreferencesEntrySize);
    std::string text = entry.substr(0, entry.find('\0'));
    // The entry must be the text followed only by NULs, with no stray bytes after the first NUL.
    EXPECT_EQ(entry.find_first_not_of('\0', text.size()), std::string::npos);
    EXPECT_EQ(text.size(), TextLength(g_settings));
}

TEST_F(PrefsTest, SavesTheExactTextAndLoadsItBack)
{
    g_settings = FilledSettings();
    ASSERT_TRUE(SavePreferences());
    // The exact layout: two top-level keys, then the Sound, Password and Names sections, with
    // every free-text value scrambled and lines ending in CRLF.
    const std::string expected =
        "AutoConnect = 1\r\nConnectionMode = 1\r\n"
        "[Sound]\r\nUse = 1\r\nMode = 1\r\n"
        "[Password]\r\nUse = 1\r\nPIN = " +
        S("geHeim") + "\r\nQuestion = " + S("Wie hei\xdft dein Hund?") + "\r\nAnswer = " + S("Bello") +
        "\r\n"
        "[Names]\r\nNick = " +
        S("Anna Lena") + "\r\nID = " + S("SERVER1") + "\r\nServer = " + S("SERVER1") + "\r\nPort = " + S("6571") +
        "\r\nIP = " + S("192.168.0.10") + "\r\n";
    std::string entry = FirstEntry(kPreferencesFile);
    EXPECT_EQ(entry, expected + std::string(kPreferencesEntrySize - expected.size(), '\0'));
    EXPECT_EQ(TextLength(g_settings), expected.size());

    // SettingsStart resets g_settings, so the values that follow can only come from the file.
    // firstStart reads back as 0 because saving wrote it as 0.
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
    const struct {
        const char* text;
        long soundUse;
        const char* question;
    } cases[] = {
        {"[Password]\r\nUse = 0\r\n", 1, kDefaultQuestion},
        {"[Password]\r\nQuestion = \r\n", 1, ""},
        {"[Sound]\r\nUse = 0\r\n[Password]\r\nQuestion = x\r\n", 0, "{"},  // 'x' + 3
    };
    for (const auto& c : cases) {
        SettingsStart();
        // Writes the entry packed and padded to full size, so only the missing keys differ from a
        // saved file.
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
    // Each case must yield the defaults, and the file must be replaced by a packed entry of all
    // NULs, with no unpacked file left behind.
    const std::string damaged[] = {
        std::string(),                                             // empty
        "AutoConnect = 1\r\n[Sound]\r\nUse = 0\r\n",               // plain text, not packed
        std::string("\x00\x02\x00\x00\x00\x02\x00\x00short", 13),  // entry longer than the file
        std::string("\xff\xff\xff\x7f\x10\x00\x00\x00"
                    "JC garbage garbage",
                    26),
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

TEST_F(PrefsTest, OwnValuesTooLongForTheEntryLeaveTheStoredFileAsItWas)
{
    g_settings = FilledSettings();
    ASSERT_TRUE(SavePreferences());

    // Grow the question until the text no longer fits even with the server's
    // report cut away: up to the limit it still saves, one byte beyond the
    // report's whole room it does not.
    std::size_t room = kPreferencesEntrySize - TextLength(g_settings);
    // Filling exactly the free room brings the text to the entry size, which still saves, leaving
    // no NUL in the entry.
    g_settings.question += std::string(room, 'q');
    EXPECT_EQ(TextLength(g_settings), kPreferencesEntrySize);
    ASSERT_TRUE(SavePreferences());
    const std::string full = ReadFile(kPreferencesFile);
    EXPECT_EQ(FirstEntry(kPreferencesFile).find('\0'), std::string::npos);

    const std::size_t reported = S("SERVER1").size() + S("6571").size() + S("192.168.0.10").size();
    // The report is what saving may cut. Exceeding its whole scrambled length by one byte cannot
    // be absorbed even by dropping the report entirely, so the save must fail.
    g_settings.question += std::string(reported + 1, 'q');
    // Changing soundUse makes any partial write visible in the comparisons below.
    g_settings.soundUse = 0;
    EXPECT_FALSE(SavePreferences());
    EXPECT_EQ(ReadFile(kPreferencesFile), full);
    EXPECT_EQ(ReadFile(kStartFile), "FirstStart = 0\r\n");
}

// The server's report is cut so that it fits; the user's settings are all
// saved in full.
TEST_F(PrefsTest, LongServerReportIsCutAndTheSettingsAreSaved)
{
    const struct {
        std::size_t server, port, ip;
    } cases[] = {
        {4000, 4, 12},
        {4000, 4000, 4000},
        {300, 0, 200},
        {0, 0, 3000},
    };
    for (const auto& c : cases) {
        g_settings = FilledSettings();
        g_settings.reportedServer = std::string(c.server, 'S');
        g_settings.reportedPort = std::string(c.port, '7');
        g_settings.reportedIp = std::string(c.ip, '1');
        g_settings.password = "neues Passwort";
        g_settings.nick = "Kai";
        ASSERT_TRUE(SavePreferences()) << c.server << " " << c.port << " " << c.ip;
        std::string text;
        ASSERT_TRUE(PreferenceText(g_settings, &text));
        // Whatever the report's size, the saved text fills the entry exactly: the user's values
        // are kept whole and the report takes the rest.
        EXPECT_EQ(text.size(), kPreferencesEntrySize);  // the report takes all the room left

        ClientSettings saved = g_settings;
        SettingsStart();
        LoadPreferences();
        EXPECT_EQ(g_settings.password, "neues Passwort");
        EXPECT_EQ(g_settings.nick, "Kai");
        EXPECT_EQ(g_settings.question, saved.question);
        EXPECT_EQ(g_settings.serverId, saved.serverId);
        EXPECT_EQ(g_settings.passwordUse, 1);
        // Each field is a beginning of what the server sent; a short one is whole.
        EXPECT_EQ(saved.reportedServer.compare(0, g_settings.reportedServer.size(), g_settings.reportedServer), 0);
        EXPECT_EQ(saved.reportedPort.compare(0, g_settings.reportedPort.size(), g_settings.reportedPort), 0);
        EXPECT_EQ(saved.reportedIp.compare(0, g_settings.reportedIp.size(), g_settings.reportedIp), 0);
        // In the two cases with a 4-byte port or 12-byte address, that field must survive whole.
        if (c.port == 4) {
            EXPECT_EQ(g_settings.reportedPort, saved.reportedPort);
        }
        if (c.ip == 12) {
            EXPECT_EQ(g_settings.reportedIp, saved.reportedIp);
        }
        EXPECT_EQ(FirstEntry(kPreferencesFile).size(), kPreferencesEntrySize);
    }
}

// A full disk at any point of saving or of the re-packing at load: the
// files stay as they were, loadable, and no temporary file is left.
TEST_F(PrefsTest, FailedWritesLeaveTheOldFilesInPlace)
{
    // The size of what each failing save has to write: the budgets stay below it.
    g_settings = FilledSettings();
    g_settings.nick = "Neu";
    g_settings.soundUse = 0;
    ASSERT_TRUE(SavePreferences());
    // The byte count a successful save of these changed settings writes. Budgets of 0, 8 and whole
    // - 1 all stop the write before it completes.
    const long long whole = static_cast<long long>(ReadFile(kPreferencesFile).size());

    g_settings = FilledSettings();
    ASSERT_TRUE(SavePreferences());
    const std::string prefs = ReadFile(kPreferencesFile);
    const std::string start = ReadFile(kStartFile);
    for (long long budget : {0LL, 8LL, whole - 1}) {
        g_settings.nick = "Neu";
        g_settings.soundUse = 0;
        SysFailWritesAfter(budget);
        // SavePreferences still returns true when the write fails, yet the old preference and
        // start files must be unchanged.
        EXPECT_TRUE(SavePreferences()) << budget;  // it fits; the failure itself is silent
        SysFailWritesAfter(-1);
        EXPECT_EQ(ReadFile(kPreferencesFile), prefs) << budget;
        EXPECT_EQ(ReadFile(kStartFile), start) << budget;

        SettingsStart();
        // Loading also rewrites the file, as a re-pack. With that write failing, the old values
        // must still load and the file must stay intact.
        SysFailWritesAfter(budget);
        LoadPreferences();
        SysFailWritesAfter(-1);
        EXPECT_EQ(g_settings.nick, "Anna Lena") << budget;
        EXPECT_EQ(g_settings.soundUse, 1) << budget;
        EXPECT_EQ(ReadFile(kPreferencesFile), prefs) << budget;
        // A failed write must not leave a temporary file beside either target.
        for (const char* file : {kPreferencesFile, kStartFile})
            EXPECT_FALSE(Exists(SysTemporaryName(file))) << budget << " " << file;
    }
    // Enough room again: the new settings replace the old file.
    g_settings.nick = "Neu";
    ASSERT_TRUE(SavePreferences());
    SettingsStart();
    LoadPreferences();
    EXPECT_EQ(g_settings.nick, "Neu");
}

TEST_F(PrefsTest, ForeignEntryLongerThanTheRoomIsReadWholeAndNotCut)
{
    std::string text =
        "[Password]\r\nQuestion = " + S(std::string(600, 'f')) + "\r\n[Names]\r\nIP = " + S("10.0.0.1") + "\r\n";
    // A padTo of 0 writes the entry unpadded. At 600 bytes, the question alone makes the entry
    // longer than any padded entry the code writes.
    WritePackedText(kPreferencesFile, text, 0);
    LoadPreferences();
    EXPECT_EQ(g_settings.question, std::string(600, 'f'));
    EXPECT_EQ(g_settings.reportedIp, "10.0.0.1");
    // The re-pack on load keeps the longer entry byte for byte; it does not cut it to the entry
    // size.
    EXPECT_EQ(FirstEntry(kPreferencesFile), text);
}

TEST_F(PrefsTest, ValuesFromOutsideCannotBreakTheirLine)
{
    // Bytes that the scrambler turns into CR or LF would end the value early
    // and start a new line; they are left out of the stored text instead.
    g_settings = FilledSettings();
    // These bytes scramble to CR and LF. Writing them would end the line early and let the text
    // after them be read as a separate key, such as "Use = 0".
    const std::string cr(1, static_cast<char>('\r' + kScrambleShift));
    const std::string lf(1, static_cast<char>('\n' + kScrambleShift));
    g_settings.reportedServer = "A" + cr + "Use = 0" + lf + "B";
    ASSERT_TRUE(SavePreferences());
    SettingsStart();
    LoadPreferences();
    // The dropped bytes vanish, the rest of the value is kept, and the neighbouring keys and
    // passwordUse are unaffected.
    EXPECT_EQ(g_settings.reportedServer, "AUse = 0B");
    EXPECT_EQ(g_settings.reportedPort, "6571");
    EXPECT_EQ(g_settings.reportedIp, "192.168.0.10");
    EXPECT_EQ(g_settings.passwordUse, 1);
}

}  // namespace
