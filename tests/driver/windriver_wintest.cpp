// The driver against windows of its own: a message box shown by a second
// thread, and a small window with a button and a text field.
#include "windriver.h"

#include <gtest/gtest.h>

namespace {

// Runs the modal box on its own thread so the test thread stays free to drive it; the thread's
// exit code is the pressed button's ID.
DWORD WINAPI ShowBox(LPVOID)
{
    return static_cast<DWORD>(MessageBoxA(nullptr, "Erste Zeile\nzweite Zeile \xe4", "Fehler!", MB_OK | MB_ICONERROR));
}

}  // namespace

TEST(WinDriver, ReadsAndAnswersAMessageBox)
{
    HANDLE thread = CreateThread(nullptr, 0, ShowBox, nullptr, 0, nullptr);
    std::string text;
    HWND box = DrvWaitMessageBox("Fehler!", 30000, &text);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(text, "Erste Zeile\nzweite Zeile \xe4");
    EXPECT_TRUE(DrvPressButton(box, IDOK));
    // The thread can only end once MessageBoxA returned, so this proves the pressed button closed
    // the box.
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    DWORD result = 0;
    GetExitCodeThread(thread, &result);
    EXPECT_EQ(result, static_cast<DWORD>(IDOK));
    CloseHandle(thread);
    // A 100 ms search after the thread ended must find no box with this title.
    EXPECT_EQ(DrvWaitMessageBox("Fehler!", 100, nullptr), nullptr);
}

TEST(WinDriver, FindsControlsReadsTextAndPixels)
{
    HWND top = CreateWindowExA(0, "STATIC", "Driver Probe", WS_POPUP | WS_VISIBLE, 10, 10, 120, 60, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(top, nullptr);
    HWND edit = CreateWindowExA(0, "EDIT", "Hallo", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, top,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(42)), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    // Pending messages are dispatched so both windows have handled their creation and first paint
    // before the driver inspects and captures them.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);

    EXPECT_EQ(DrvFindWindow("Driver Probe", 1000), top);
    EXPECT_EQ(DrvFindControl(top, 42), edit);
    EXPECT_EQ(DrvFindControl(top, 43), nullptr);
    EXPECT_EQ(DrvGetText(edit), "Hallo");
    EXPECT_TRUE(DrvSetText(edit, "Welt"));
    EXPECT_EQ(DrvGetText(edit), "Welt");

    DrvPixels px;
    ASSERT_TRUE(DrvCapture(top, &px));
    // A WS_POPUP window without a border has a client area as big as the 120 by 60 passed to
    // CreateWindowExA.
    EXPECT_EQ(px.width, 120);
    EXPECT_EQ(px.height, 60);
    DestroyWindow(top);
    // DestroyWindow has already destroyed the window when it returns, so the wait should succeed
    // on its first check.
    EXPECT_TRUE(DrvWaitGone(top, 1000));
}
