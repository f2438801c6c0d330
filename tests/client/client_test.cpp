#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "client_files.h"
#include "client_main.h"
#include "connection.h"
#include "prefs.h"

namespace {

class ClientStateTest : public ::testing::Test {
protected:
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
    EXPECT_EQ(HistoryDeleteQuestion("C:\\chat\\History\\Verlauf_26-08-07_21-07-00.his"),
              "Sind Sie sicher, dass Sie die Verlaufsdatei \"Verlauf_26-08-07_21-07-00.his\" wirklich "
              "l\xf6schen m\xf6"
              "chten?");
    EXPECT_EQ(HistoryDeleteQuestion(""),
              "Sind Sie sicher, dass Sie die Verlaufsdatei \"\" wirklich l\xf6schen m\xf6"
              "chten?");
}

}  // namespace
