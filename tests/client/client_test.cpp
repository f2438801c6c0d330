/*
 * Checks three client pieces on their own: the values the windows are filled from, the German
 * question asked before a history file is deleted, and the exit's wait for the offline sound. The
 * state test sets the global settings, client and connection records and reads them back through
 * CurrentWindowValues. The sound test drives WaitForSoundEnd through hooks backed by the FakeSound
 * statics, which each case resets.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "client_files.h"
#include "client_main.h"
#include "connection.h"
#include "prefs.h"

namespace {

class ClientStateTest : public ::testing::Test {
protected:
    // Each test starts the three modules and ends them afterwards, so it begins from the state
    // these start calls set rather than from the globals a previous test wrote.
    void SetUp() override
    {
        ClientMainStart();
        SettingsStart();
        ConnectionStart();
    }
    void TearDown() override
    {
        ClientMainEnd();
        SettingsEnd();
        ConnectionEnd();
    }
};

TEST_F(ClientStateTest, WindowsShowTheSettingsAndTheConnection)
{
    g_settings = FilledSettings();
    const ClientSettings& s = g_settings;
    g_client.soundUnavailable = 1;
    g_connection.connected = 1;
    g_connection.activeNickname = "Active";

    // While an active nickname is set, the nickname is expected to be the saved s.nick, not
    // "Active".
    WindowValues v = CurrentWindowValues();
    EXPECT_EQ(std::tie(v.soundUse, v.soundPattern, v.passwordUse, v.autoConnect, v.connectionMode),
              std::make_tuple(1, 1, 1, 1, 1));
    EXPECT_EQ(v.soundUnavailable, 1);
    EXPECT_EQ(v.connected, 1);
    EXPECT_EQ(v.nickname, s.nick);
    EXPECT_EQ(v.password, s.password);
    EXPECT_EQ(std::tie(v.serverId, v.reportedIp, v.reportedServer, v.reportedPort),
              std::tie(s.serverId, s.reportedIp, s.reportedServer, s.reportedPort));

    // With no active nickname the options window offers the login name.
    g_connection.activeNickname.clear();
    EXPECT_EQ(CurrentWindowValues().nickname, DefaultNickname());
}

TEST(ClientTextsTest, DeleteQuestionNamesTheFilePartOnly)
{
    // The literals are split after \xf6 because a hex escape takes every hex digit that follows,
    // and \xf6c would swallow the c of chten. Only the part after the last backslash is quoted,
    // and an empty path still gives the empty quotes.
    EXPECT_EQ(HistoryDeleteQuestion("C:\\chat\\History\\Verlauf_26-08-07_21-07-00.his"),
              "Sind Sie sicher, dass Sie die Verlaufsdatei \"Verlauf_26-08-07_21-07-00.his\" wirklich "
              "l\xf6schen m\xf6"
              "chten?");
    EXPECT_EQ(HistoryDeleteQuestion(""),
              "Sind Sie sicher, dass Sie die Verlaufsdatei \"\" wirklich l\xf6schen m\xf6"
              "chten?");
}

// The exit's wait for the offline sound, on a clock that moves only when the
// wait pauses: 10 ms a pause, starting near the clock's wrap.
struct FakeSound {
    static uint32_t now;
    static int pauses;
    static int playingPauses;  // the sound stops after this many pauses; -1: never
    // With playingPauses 0 the sound is silent from the start, so "not playing" expects no pause
    // at all; with 30 it stops on the thirtieth pause.
    static int IsPlaying(int) { return playingPauses < 0 || pauses < playingPauses ? 1 : 0; }
    static uint32_t Now() { return now; }
    static void Pause()
    {
        ++pauses;
        now += 10;
    }
};
uint32_t FakeSound::now = 0;
int FakeSound::pauses = 0;
int FakeSound::playingPauses = 0;

TEST(ClientExitTest, WaitForTheOfflineSoundEndsWithTheSoundOrAfterItsLengthAndTheMargin)
{
    const SoundWaitHooks hooks = {FakeSound::IsPlaying, FakeSound::Now, FakeSound::Pause};
    struct Case {
        const char* what;
        int playingPauses;
        uint32_t lengthMs;
        int ended;
        int pauses;
    };
    // Upper bound of the wait in pauses: the sound's length plus the margin, in 10 ms steps.
    const int limitPauses = static_cast<int>((4750 + kSoundWaitMarginMs) / 10);
    const Case cases[] = {
        {"not playing", 0, 4750, 1, 0},
        {"ends in time", 30, 4750, 1, 30},
        {"never stops", -1, 4750, 0, limitPauses},
        {"never stops, no length known", -1, 0, 0, static_cast<int>(kSoundWaitMarginMs / 10)},
    };
    for (const Case& c : cases) {
        // Starting at 0xFFFFFFFF - 95, the tenth pause moves the clock to 4. The wait must
        // therefore measure elapsed time across the wrap, and "never stops" expects exactly
        // limitPauses pauses, neither an early nor an endless stop.
        FakeSound::now = 0xFFFFFFFFu - 95;  // the tick count wraps during the wait
        FakeSound::pauses = 0;
        FakeSound::playingPauses = c.playingPauses;
        EXPECT_EQ(WaitForSoundEnd(7, c.lengthMs, hooks), c.ended) << c.what;
        EXPECT_EQ(FakeSound::pauses, c.pauses) << c.what;
    }
}

}  // namespace
