// The uninstaller's login window (window 2) driven through its controls from
// a second thread, with the logon replaced by the logon module's seam: its
// controls and texts, a failed logon (the box, both fields emptied), a
// successful one, closing it, and the uninstall window's buttons, which do
// nothing while it is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../setup/fake_setup_io.h"
#include "../setup/shared/fake_logon.h"
#include "../setup/shared/shared_wintest_support.h"
#include "logon.h"
#include "uninstall_window.h"
#include "uninstaller.h"
#include "windriver.h"

namespace {

constexpr const char* kTitle = "Anmelden als Verwalter";  // kUtLoginTitle

class UninstallLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Fake() = FakeLogon();
        LogonSeams seams;
        seams.logon = FakeLogonCall;
        seams.impersonate = FakeImpersonateCall;
        SetLogonSeams(seams);
        // Each slot its own text, so that every control and box shows the
        // slot it took.
        UninstallState& s = UninstallProgramState();
        for (int i = 0; i < kUninstallTextSlots; ++i) s.texts[i] = "text " + std::to_string(i);
        s.texts[kUtLoginTitle] = kTitle;
        s.logonToken = nullptr;
        s.quit = 0;
        UninstallProgramIo() = fake.Io();
    }
    void TearDown() override
    {
        SetLogonSeams(LogonSeams());
        UninstallState& s = UninstallProgramState();
        if (s.logonToken) EndLogon(s.logonToken);
        s.logonToken = nullptr;
        UninstallProgramIo() = SetupIo();
    }
    template <typename Script>
    void Run(Script script)
    {
        EXPECT_EQ(DriveLoginWindow(
                      std::string(" ") + kTitle, [] { EXPECT_EQ(RunUninstallLogin(), 0); }, script),
                  "");
    }
    FakeSetupIo fake;
};

TEST_F(UninstallLoginTest, ControlsFailureBoxThenSuccess)
{
    std::string boxText, userAfter = "?", passwordAfter = "?";
    std::vector<std::string> layout;
    Fake().failuresLeft = 1;
    Run([&](HWND w) {
        layout = LoginWindowLayout(w, kCtlUserLabel, kCtlPassword, kCtlLogin);
        DrvSetText(DrvFindControl(w, 12), "admin");
        DrvSetText(DrvFindControl(w, 14), "wrong");
        DrvClick(DrvFindControl(w, 15));
        HWND box = DrvWaitMessageBox("text 17", 10000, &boxText);
        if (!box) return false;
        DrvPressButton(box, IDOK);
        DrvWaitGone(box, 5000);
        if (!WaitFor([&] { return DrvGetText(DrvFindControl(w, 12)).empty(); }, 5000)) return false;
        userAfter = DrvGetText(DrvFindControl(w, 12));
        passwordAfter = DrvGetText(DrvFindControl(w, 14));
        DrvSetText(DrvFindControl(w, 12), "root");
        DrvSetText(DrvFindControl(w, 14), "secret");
        DrvClick(DrvFindControl(w, 15));
        return DrvWaitGone(w, 10000);
    });
    EXPECT_EQ(layout, (std::vector<std::string>{
                          "client 260x135",
                          "11 20,27 90x15 'text 15'",
                          "12 115,25 120x20 '' tab",
                          "13 20,62 90x15 'text 16'",
                          "14 115,60 120x20 '' hidden tab",
                          "15 90,104 80x22 'text 22' tab",
                          "16 10,10 240x85 ''",
                          "order 11 12 13 14 15 16",  // the frame under the fields
                          "15 font System bold " + ScreenPointHeight(10),
                      }));
    EXPECT_EQ(boxText, "text 18");
    EXPECT_EQ(userAfter, "");
    EXPECT_EQ(passwordAfter, "");
    EXPECT_EQ(Fake().calls, (std::vector<std::string>{"admin|.|wrong", "root|.|secret"}));
    EXPECT_EQ(UninstallProgramState().logonToken, Fake().lastToken);
}

TEST_F(UninstallLoginTest, ClosingAtOnceLeavesNoLogon)
{
    Run([&](HWND w) {
        DrvClose(w);
        return DrvWaitGone(w, 10000);
    });
    EXPECT_EQ(UninstallProgramState().logonToken, nullptr);
    EXPECT_TRUE(Fake().calls.empty());
}

// Clicks of the mouse on OK and Cancel of the uninstall window while the
// login window is open are taken and dropped: no run, no end, nothing left
// in the queue for later.
TEST_F(UninstallLoginTest, UninstallWindowButtonsDoNothingMeanwhile)
{
    HWND window = OpenUninstallWindow();
    ASSERT_NE(window, nullptr);
    Run([&](HWND w) {
        for (int id : {kCtlOk, kCtlCancel}) {
            HWND button = DrvFindControl(window, id);
            if (!button) return false;
            DrvMouseClick(DrvScreenRect(button));
        }
        Sleep(500);
        DrvClose(w);
        return DrvWaitGone(w, 10000);
    });
    // Whatever the login window left in the queue would act now.
    MSG msg;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 500; Sleep(20))
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    const UninstallState& s = UninstallProgramState();
    EXPECT_EQ(s.quit, 0);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, kCtlOk)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, kCtlCancel)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, kCtlReady)));
    EXPECT_EQ(fake.calls, std::vector<std::string>{});
    EXPECT_EQ(s.logonToken, nullptr);
    // The same click once the login window is gone acts: Cancel ends the loop.
    DrvMouseClick(DrvScreenRect(GetDlgItem(window, kCtlCancel)));
    EXPECT_TRUE(WaitFor(
        [&] {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            return s.quit == 1;
        },
        5000));
    DestroyWindow(window);
}

}  // namespace
