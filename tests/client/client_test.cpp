#include <gtest/gtest.h>

#include <string>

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
    ClientSettings& s = g_settings;
    s.soundUse = 1;
    s.soundPattern = 1;
    s.passwordUse = 1;
    s.password = "pw";
    s.autoConnect = 1;
    s.connectionMode = 1;
    s.serverId = "10.0.0.9";
    s.reportedIp = "10.0.0.1";
    s.reportedServer = "SERVER";
    s.reportedPort = "6571";
    s.nick = "Nick";
    g_client.soundUnavailable = 1;
    g_connection.connected = 1;
    g_connection.activeNickname = "Active";

    WindowValues v = CurrentWindowValues();
    EXPECT_EQ(v.soundUse, 1);
    EXPECT_EQ(v.soundUnavailable, 1);
    EXPECT_EQ(v.soundPattern, 1);
    EXPECT_EQ(v.nickname, "Nick");
    EXPECT_EQ(v.passwordUse, 1);
    EXPECT_EQ(v.password, "pw");
    EXPECT_EQ(v.autoConnect, 1);
    EXPECT_EQ(v.connected, 1);
    EXPECT_EQ(v.connectionMode, 1);
    EXPECT_EQ(v.serverId, "10.0.0.9");
    EXPECT_EQ(v.reportedIp, "10.0.0.1");
    EXPECT_EQ(v.reportedServer, "SERVER");
    EXPECT_EQ(v.reportedPort, "6571");

    // With no active nickname the options window offers the login name.
    g_connection.activeNickname.clear();
    EXPECT_EQ(CurrentWindowValues().nickname, DefaultNickname());
}

TEST(ClientTextsTest, DeleteQuestionNamesTheFilePartOnly)
{
    EXPECT_EQ(HistoryDeleteQuestion("C:\\chat\\History\\Verlauf_26-08-07_21-07-00.his"),
              "Sind Sie sicher, dass Sie die Verlaufsdatei \"Verlauf_26-08-07_21-07-00.his\" wirklich "
              "l\xf6schen m\xf6" "chten?");
    EXPECT_EQ(HistoryDeleteQuestion(""),
              "Sind Sie sicher, dass Sie die Verlaufsdatei \"\" wirklich l\xf6schen m\xf6" "chten?");
}

} // namespace
