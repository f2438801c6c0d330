// The login window driven through its controls from a second thread, with
// the logon replaced by a seam: a failed logon shows the error box and clears
// the fields, a successful one ends the window and replaces an earlier logon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_logon.h"
#include "login_window_win32.h"
#include "logon.h"
#include "shared_wintest_support.h"
#include "windriver.h"

namespace {

int NoAdministrator() { return 0; }
LogonSeams FakeSeams()
{
    LogonSeams seams;
    seams.isAdministrator = NoAdministrator;
    seams.logon = FakeLogonCall;
    seams.impersonate = FakeImpersonateCall;
    return seams;
}

LoginTexts Texts()
{
    LoginTexts t;
    t.window = "Login as administrator";
    t.user = "Username:";
    t.password = "Password:";
    t.login = "Login";
    t.errorTitle = "Error - Login";
    t.errorText = "Login failed.";
    return t;
}

// GetHandleInformation fails on a handle value that is no longer open in this process, so a
// nonzero result means the handle is still open; the tests use this to see which logon tokens were
// ended.
bool HandleIsOpen(HANDLE h)
{
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != 0;
}

// SetUp runs before each test: it clears the fake's counters and recorded calls, then installs the
// seams. TearDown puts back default LogonSeams(), so code outside the fixture reaches the real
// checks unless it installs seams of its own.
class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Fake() = FakeLogon();
        SetLogonSeams(FakeSeams());
    }
    void TearDown() override { SetLogonSeams(LogonSeams()); }
    template <typename Script>
    void Run(LogonState& state, Script script)
    {
        // The login runs with the caller's LogonState captured by reference, so the test can read
        // the flag and token after the window has ended. Each test expects DriveLoginWindow to
        // return an empty string.
        EXPECT_EQ(DriveLoginWindow(
                      " Login as administrator", [&] { RunSetupLogin(state, Texts()); }, script),
                  "");
    }
};

// failuresLeft = 1 makes only the first logon fail. The window must then survive that failure and
// accept a second try, and both tries are recorded in order.
TEST_F(LoginWindowTest, FailureBoxThenSuccess)
{
    EXPECT_EQ(IsAdministrator(), 0);
    Fake().failuresLeft = 1;
    LogonState state;
    std::string seenText, userAfter = "?", passwordAfter = "?";
    Run(state, [&](HWND w) {
        // Control ids as the layout test shows them: 59 and 61 are the labels, 60 the user field,
        // 62 the password field, 63 the button and 64 the frame. The script gives up until all
        // static controls exist.
        if (!DrvFindControl(w, 59) || !DrvFindControl(w, 61) || !DrvFindControl(w, 64)) return false;
        DrvSetText(DrvFindControl(w, 60), "admin");
        DrvSetText(DrvFindControl(w, 62), "wrong");
        DrvClick(DrvFindControl(w, 63));  // posted handling: the box opens in the window's loop
        HWND box = DrvWaitMessageBox("Error - Login", 10000, &seenText);
        if (!box) return false;
        DrvPressButton(box, IDOK);
        DrvWaitGone(box, 5000);
        // The fields are cleared in the window's own thread after the box closes, so reading them
        // at once could still see "admin"; the wait makes the two reads below see the cleared
        // state.
        if (!WaitFor([&] { return DrvGetText(DrvFindControl(w, 60)).empty(); }, 5000)) return false;
        userAfter = DrvGetText(DrvFindControl(w, 60));
        passwordAfter = DrvGetText(DrvFindControl(w, 62));
        DrvSetText(DrvFindControl(w, 60), "root");
        DrvSetText(DrvFindControl(w, 62), "secret");
        DrvClick(DrvFindControl(w, 63));
        // A successful logon ends the window, so the script's result is whether it closed in time.
        return DrvWaitGone(w, 10000);
    });
    EXPECT_EQ(seenText, "Login failed.");
    EXPECT_EQ(userAfter, "");
    EXPECT_EQ(passwordAfter, "");
    // Each call is recorded as user, domain and password joined by "|". The domain shows as "."
    // because none was entered, as the last test in this file checks directly.
    ASSERT_EQ(Fake().calls.size(), 2u);
    EXPECT_EQ(Fake().calls[0], "admin|.|wrong");
    EXPECT_EQ(Fake().calls[1], "root|.|secret");
    // On success the state takes the fake's newest token and sets flag to 1. EndLogon then has to
    // close exactly that token.
    EXPECT_EQ(state.flag, 1);
    EXPECT_EQ(state.token, Fake().lastToken);
    EndLogon(state.token);
    EXPECT_FALSE(HandleIsOpen(Fake().lastToken));
}

// The installer's login window is window 5 with controls 59 to 64, its frame
// made first.
TEST_F(LoginWindowTest, LayoutAndNumbers)
{
    LogonState state;
    std::vector<std::string> layout;
    LONG_PTR windowId = 0;
    Run(state, [&](HWND w) {
        layout = LoginWindowLayout(w, 59, 62, 63);
        // GWLP_ID reads the id stored with the window itself, not the id of a control.
        windowId = GetWindowLongPtrA(w, GWLP_ID);
        // Closing without logging on is enough here: only the controls' placement is checked.
        DrvClose(w);
        return DrvWaitGone(w, 10000);
    });
    EXPECT_EQ(windowId, 5);
    // Each control line gives its id, position, size, text and style words. The final line checks
    // the button's font, whose height depends on the screen through ScreenPointHeight.
    EXPECT_EQ(layout, (std::vector<std::string>{
                          "client 260x135",
                          "59 20,27 90x15 'Username:'",
                          "60 115,25 120x20 '' tab",
                          "61 20,62 90x15 'Password:'",
                          "62 115,60 120x20 '' hidden tab",
                          "63 90,104 80x22 'Login' tab",
                          "64 10,10 240x85 ''",
                          "order 64 59 60 61 62 63",
                          "63 font System bold " + ScreenPointHeight(10),
                      }));
}

// A window closed before any click must leave the state untouched and must make no logon call at
// all.
TEST_F(LoginWindowTest, ClosingAtOnceLeavesNoLogon)
{
    LogonState state;
    Run(state, [&](HWND w) {
        DrvClose(w);
        return DrvWaitGone(w, 10000);
    });
    EXPECT_EQ(state.flag, 0);
    EXPECT_EQ(state.token, nullptr);
    EXPECT_TRUE(Fake().calls.empty());
}

TEST_F(LoginWindowTest, LaterLogonEndsTheEarlierOne)
{
    LogonState state;
    // Made first, so the closed earlier handle's value cannot come back as the new token.
    Fake().nextToken = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // This earlier handle stands where a previous logon's token would be, with flag already 1.
    HANDLE earlier = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    state.token = earlier;
    state.flag = 1;
    Run(state, [&](HWND w) {
        DrvSetText(DrvFindControl(w, 60), "root");
        DrvSetText(DrvFindControl(w, 62), "pw");
        DrvClick(DrvFindControl(w, 63));
        return DrvWaitGone(w, 10000);
    });
    // A successful new logon closes the earlier token and keeps the new one.
    EXPECT_FALSE(HandleIsOpen(earlier));
    EXPECT_EQ(state.token, Fake().lastToken);
    EXPECT_EQ(state.flag, 1);
    EndLogon(state.token);
}

// A second logon that fails, in the logon itself or in the impersonation,
// leaves the earlier logon in force: its token stays open and stays the state's.
TEST_F(LoginWindowTest, FailedLaterLogonKeepsTheEarlierOne)
{
    // The fixture's SetUp runs once per test, so each pass resets the fake and reinstalls the
    // seams itself. This keeps one pass's counts and tokens from reaching the next.
    for (int failingImpersonation = 0; failingImpersonation <= 1; ++failingImpersonation) {
        SCOPED_TRACE(failingImpersonation ? "impersonation fails" : "logon fails");
        Fake() = FakeLogon();
        SetLogonSeams(FakeSeams());
        if (failingImpersonation)
            Fake().impersonationFailures = 1;
        else
            Fake().failuresLeft = 1;
        LogonState state;
        HANDLE earlier = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        state.token = earlier;
        state.flag = 1;
        std::string seenText;
        Run(state, [&](HWND w) {
            DrvSetText(DrvFindControl(w, 60), "root");
            DrvSetText(DrvFindControl(w, 62), "wrong");
            DrvClick(DrvFindControl(w, 63));
            HWND box = DrvWaitMessageBox("Error - Login", 10000, &seenText);
            if (!box) return false;
            DrvPressButton(box, IDOK);
            DrvWaitGone(box, 5000);
            // A failed logon keeps the window open, so after dismissing the box the script closes
            // the window itself.
            DrvClose(w);
            return DrvWaitGone(w, 10000);
        });
        EXPECT_EQ(seenText, "Login failed.");
        EXPECT_TRUE(HandleIsOpen(earlier));
        EXPECT_EQ(state.token, static_cast<void*>(earlier));
        EXPECT_EQ(state.flag, 1);
        if (failingImpersonation) {
            EXPECT_FALSE(HandleIsOpen(Fake().lastToken));  // the unused token is closed
        }
        EndLogon(state.token);
    }
}

// A plain test outside the fixture, so it installs and restores the seams itself. With
// isAdministrator set to null, only the logon and impersonation calls are routed to the fake.
TEST(Logon, PasswordIsWipedAndDomainDefaults)
{
    Fake() = FakeLogon();
    LogonSeams seams = FakeSeams();
    seams.isAdministrator = nullptr;
    SetLogonSeams(seams);
    std::string password = "hunter2";
    // The password is passed as a modifiable string, and LogonAsUser empties it. The empty domain
    // reaches the logon call as ".".
    void* token = LogonAsUser("u", "", password);
    EXPECT_EQ(password, "");
    ASSERT_EQ(Fake().calls.size(), 1u);
    EXPECT_EQ(Fake().calls[0], "u|.|hunter2");
    EndLogon(token);
    SetLogonSeams(LogonSeams());
    EXPECT_EQ(IsAdministrator(), 1);  // Wine's account is an administrator
}

}  // namespace
