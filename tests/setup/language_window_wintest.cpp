/*
 * Drives the language chooser from a second thread while the test thread sits in ChooseLanguage on
 * kList. The visiting thread finds the window titled " Ambrisk" and records its combo box items,
 * preselection, client size, style and control layout in a WindowVisit. It then picks, confirms or
 * closes the window as its Action says. RunChoice joins the thread, removes a leftover WM_QUIT and
 * checks the window is gone, before the tests compare the returned file with the records.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texts.h"
#include "windriver.h"

namespace {

// Entries are "file#number|". The window lists each as a blank plus the name without ".lng", and
// the numbers never appear.
const char kList[] = "de.lng#7|en.lng#9|fr.lng#12|";

// What the driver thread does with the language window and what it saw.
struct WindowVisit {
    enum Action { kPickSecond, kOkAtOnce, kOkWithoutSelectionThenClose, kCloseBox, kAltF4 };
    explicit WindowVisit(Action a) : action(a) {}
    Action action;
    // Set by RunChoice before the thread starts, because a failed visit posts WM_QUIT to this
    // thread.
    DWORD chooserThread = 0;
    bool found = false;
    std::vector<std::string> items;
    // Starts at -2 so an unread value differs from both CB_ERR (-1) and the first index.
    int firstSelection = -2;
    RECT inner = {};
    LONG_PTR style = 0;
    bool openAfterEmptyOk = false;
    std::vector<std::string> layout;
};

DWORD WINAPI VisitLanguageWindow(LPVOID p)
{
    auto* v = static_cast<WindowVisit*>(p);
    HWND window = DrvFindWindow(" Ambrisk", 10000);
    // Control 40 is the combo box and 41 the OK button, as the layout check confirms.
    HWND list = window ? DrvFindControl(window, 40) : nullptr;
    HWND ok = window ? DrvFindControl(window, 41) : nullptr;
    if (!list || !ok) {
        // Never leave the chooser's loop waiting.
        PostThreadMessageA(v->chooserThread, WM_QUIT, 0, 0);
        return 0;
    }
    v->found = true;
    const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[64] = {};
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        v->items.push_back(text);
    }
    v->firstSelection = static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0));
    GetClientRect(window, &v->inner);
    v->style = GetWindowLongPtrA(window, GWL_STYLE);
    v->layout = DrvLayout(window);
    switch (v->action) {
        case WindowVisit::kPickSecond:
            SendMessageA(list, CB_SETCURSEL, 1, 0);
            DrvClick(ok);
            break;
        case WindowVisit::kOkAtOnce:
            DrvClick(ok);
            break;
        case WindowVisit::kOkWithoutSelectionThenClose:
            // A selection of -1 clears the combo box. After OK, the thread waits 200 ms to see
            // whether the window stayed open, then closes it so ChooseLanguage returns.
            SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            DrvClick(ok);
            Sleep(200);
            v->openAfterEmptyOk = IsWindowVisible(window) != 0;
            DrvClose(window);
            break;
        case WindowVisit::kCloseBox:
            DrvClose(window);
            break;
        case WindowVisit::kAltF4:
            // KF_ALTDOWN in the high word of lParam marks Alt as held, so F4 arrives as Alt+F4.
            PostMessageA(window, WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(KF_ALTDOWN) << 16);
            break;
    }
    return 1;
}

std::string RunChoice(WindowVisit& visit)
{
    visit.chooserThread = GetCurrentThreadId();
    HANDLE thread = CreateThread(nullptr, 0, VisitLanguageWindow, &visit, 0, nullptr);
    // ChooseLanguage runs its window on this thread until the visitor picks or closes.
    std::string result = ChooseLanguage(kList);
    EXPECT_EQ(WaitForSingleObject(thread, 15000), WAIT_OBJECT_0);
    CloseHandle(thread);
    MSG msg;
    // Without this, a quit posted by a visit that found no window would end the next test's loop
    // at once.
    PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // a quit left by a failed visit
    EXPECT_EQ(FindWindowA(nullptr, " Ambrisk"), nullptr);
    return result;
}

TEST(LanguageWindowTest, ListsTheLanguagesAndReturnsTheChosenFile)
{
    WindowVisit visit(WindowVisit::kPickSecond);
    EXPECT_EQ(RunChoice(visit), "en.lng");
    ASSERT_TRUE(visit.found);
    EXPECT_EQ(visit.items, (std::vector<std::string>{" de", " en", " fr"}));
    EXPECT_EQ(visit.firstSelection, 0);
    EXPECT_EQ(visit.inner.right - visit.inner.left, 140);
    EXPECT_EQ(visit.inner.bottom - visit.inner.top, 55);
    EXPECT_EQ(visit.style & WS_CAPTION, WS_CAPTION);
    // The window has a caption but no system menu.
    EXPECT_EQ(visit.style & WS_SYSMENU, 0);
    EXPECT_EQ(visit.layout, (std::vector<std::string>{
                                "window 567,472 146x80 inner 140x55 94C00000 00000100 ' Ambrisk'",
                                "40 ComboBox 5,5 130x21 50010003 00000000 ' de' MS Shell Dlg -11 400",
                                "41 Button 40,32 60x18 50010000 00000000 'OK' MS Shell Dlg -11 400",
                            }));
}

TEST(LanguageWindowTest, OkTakesTheFirstEntryThatIsPreselected)
{
    WindowVisit visit(WindowVisit::kOkAtOnce);
    EXPECT_EQ(RunChoice(visit), "de.lng");
    EXPECT_TRUE(visit.found);
}

TEST(LanguageWindowTest, ClosingGivesNoFile)
{
    for (auto action : {WindowVisit::kCloseBox, WindowVisit::kAltF4}) {
        WindowVisit visit(action);
        EXPECT_EQ(RunChoice(visit), "") << action;
        EXPECT_TRUE(visit.found);
    }
}

TEST(LanguageWindowTest, OkWithoutSelectionKeepsTheWindowOpen)
{
    WindowVisit visit(WindowVisit::kOkWithoutSelectionThenClose);
    EXPECT_EQ(RunChoice(visit), "");
    EXPECT_TRUE(visit.found);
    EXPECT_TRUE(visit.openAfterEmptyOk);
}

}  // namespace
