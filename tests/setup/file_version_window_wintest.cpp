// The file-version window (window 4) driven from a second thread: its layout
// read back, modal over the active window (disabled meanwhile, centred over
// it) or at its fixed place without one, and No keeps the current file.
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "fake_setup_io.h"
#include "program_files.h"
#include "shared/shared_wintest_support.h"
#include "texts.h"
#include "windriver.h"

namespace {

constexpr int kNo = 58;

struct Visit {
    std::vector<std::string> layout;
    bool ownerDisabled = false;
    bool found = false;
};

SetupTexts Texts()
{
    SetupTexts t;
    for (int i = 0; i < kSetupTextSlots; ++i) t.slot[i] = "text " + std::to_string(i);
    return t;
}

// Runs AskReplaceFile on this thread while a second one reads the window and
// presses No.
int AskWithVisit(HWND owner, const std::string& source, const std::string& target, Visit& visit)
{
    FakeSetupIo fake;
    const SetupIo io = fake.Io();
    const SetupTexts texts = Texts();
    const DWORD self = GetCurrentThreadId();
    std::thread driver([&] {
        HWND w = DrvFindWindow(" text 49  'new.txt'", 10000);
        if (!w) {
            PostThreadMessageA(self, WM_QUIT, 0, 0);  // never leave the window's loop waiting
            return;
        }
        visit.found = true;
        visit.ownerDisabled = owner && !IsWindowEnabled(owner);
        visit.layout = DrvLayout(w);
        DrvClick(DrvFindControl(w, kNo));
        PostMessageA(w, WM_NULL, 0, 0);  // the click came as a sent message: the loop may sleep on
        if (!DrvWaitGone(w, 10000)) PostThreadMessageA(self, WM_QUIT, 0, 0);
    });
    const int answer = AskReplaceFile(io, texts, source, target);
    driver.join();
    return answer;
}

// The creation time of a file without a version resource varies from run to run.
std::vector<std::string> WithoutDates(std::vector<std::string> lines)
{
    const std::regex date("'\\d{4}-\\d\\d-\\d\\d  \\d\\d:\\d\\d'");
    for (std::string& line : lines) line = std::regex_replace(line, date, "'<date>'");
    return lines;
}

TEST(FileVersionWindow, LayoutOwnerAndNo)
{
    WinScratch dir;
    const std::string source = dir.Path("new.txt"), target = dir.Path("old.txt");
    ASSERT_TRUE(WriteFileText(source, "new"));
    ASSERT_TRUE(WriteFileText(target, "old"));

    Visit alone;
    EXPECT_EQ(AskWithVisit(nullptr, source, target, alone), 0);
    ASSERT_TRUE(alone.found);
    EXPECT_EQ(ReadFileText(target), "old");
    EXPECT_EQ(WithoutDates(alone.layout),
              (std::vector<std::string>{
                  "window 201,130 346x261 inner 340x236 94C00000 00000100 ' text 49  'new.txt''",
                  "42 Button 10,5 320x85 50000007 00000000 'text 50' MS Shell Dlg -11 400",
                  "43 Static 20,25 80x15 50000002 00000000 'text 53' MS Shell Dlg -11 400",
                  "44 Static 20,45 80x15 50000002 00000000 'text 54' MS Shell Dlg -11 400",
                  "45 Static 20,65 80x15 50000002 00000000 'text 55' MS Shell Dlg -11 400",
                  "46 Static 105,25 215x15 50000000 00000000 '<date>' MS Shell Dlg -11 400",
                  "47 Static 105,45 215x15 50000000 00000000 'text 56' MS Shell Dlg -11 400",
                  "48 Static 105,65 215x15 50000000 00000000 'text 56' MS Shell Dlg -11 400",
                  "49 Static 10,100 320x15 50000000 00000000 'text 52' Arial -11 700",
                  "50 Button 10,120 320x85 50000007 00000000 'text 51' MS Shell Dlg -11 400",
                  "51 Static 20,140 80x15 50000002 00000000 'text 53' MS Shell Dlg -11 400",
                  "52 Static 20,160 80x15 50000002 00000000 'text 54' MS Shell Dlg -11 400",
                  "53 Static 20,180 80x15 50000002 00000000 'text 55' MS Shell Dlg -11 400",
                  "54 Static 105,140 215x15 50000000 00000000 '<date>' MS Shell Dlg -11 400",
                  "55 Static 105,160 215x15 50000000 00000000 'text 56' MS Shell Dlg -11 400",
                  "56 Static 105,180 215x15 50000000 00000000 'text 56' MS Shell Dlg -11 400",
                  "57 Button 100,210 60x20 50010000 00000000 'text 68' MS Shell Dlg -11 400",
                  "58 Button 180,210 60x20 50010000 00000000 'text 69' MS Shell Dlg -11 400",
              }));

    // With an active window: owned by it, centred over it, which is disabled
    // while the window is open and enabled again after.
    HWND owner = CreateWindowExA(0, "Static", "owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 80, 500, 400, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    SetActiveWindow(owner);
    ASSERT_EQ(GetActiveWindow(), owner);
    Visit owned;
    EXPECT_EQ(AskWithVisit(owner, source, target, owned), 0);
    ASSERT_TRUE(owned.found);
    EXPECT_TRUE(owned.ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    ASSERT_FALSE(owned.layout.empty());
    EXPECT_EQ(owned.layout[0], "window 177,149 346x261 inner 340x236 94C00000 00000100 ' text 49  'new.txt''");
    DestroyWindow(owner);
}

}  // namespace
