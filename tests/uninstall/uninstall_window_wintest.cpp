// The uninstall window (window 1) as it is built: every control's number,
// class, place, size, styles, text and font, read back from the window.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "uninstall_window.h"
#include "uninstaller.h"
#include "windriver.h"

namespace {

// Every text slot holds "text <n>", so each control's line shows which slot it displays. Control 7
// shares control 6's place without WS_VISIBLE.
TEST(UninstallWindow, Layout)
{
    UninstallState& s = UninstallProgramState();
    for (int i = 0; i < kUninstallTextSlots; ++i) s.texts[i] = "text " + std::to_string(i);
    HWND window = OpenUninstallWindow();
    ASSERT_NE(window, nullptr);
    // The layout is read while the window still exists, and the window module is ended afterwards.
    const std::vector<std::string> layout = DrvLayout(window);
    DestroyWindow(window);
    UninstallWindowEnd();
    EXPECT_EQ(layout, (std::vector<std::string>{
                          "window 437,399 406x225 inner 400x200 94C00000 00000100 ' text 1'",
                          "1 ParlinUninstallHeader 0,0 480x48 50000000 00000000 '' -",
                          "2 Static 10,10 345x15 50000080 00000000 'text 2' Arial -11 700",
                          "3 Static 20,24 335x15 50000080 00000000 'text 3' Arial -11 400",
                          "4 Static 360,8 32x32 50000003 00000000 '' -",
                          "8 Static 10,60 380x18 50000080 00000000 'text 5' Arial -13 400",
                          "9 Static 10,80 380x18 50000080 00000000 'text 6' Arial -13 700",
                          "10 Button 10,110 380x15 50010003 00000000 ' text 8' MS Shell Dlg -11 400",
                          "0 Static 2,144 401x2 50000010 00020000 '' -",
                          "5 Button 5,151 60x20 50010000 00000000 'text 19' MS Shell Dlg -11 400",
                          "6 Button 325,151 70x20 50010000 00000000 'text 20' MS Shell Dlg -11 400",
                          "7 Button 325,151 70x20 40010000 00000000 'text 21' MS Shell Dlg -11 400",
                          "0 msctls_statusbar32 0,180 400x20 50000000 00000000 '' MS Shell Dlg -11 400",
                      }));
}

// The header's icon comes from the program's resources and is destroyed when
// the window's resources end.
TEST(UninstallWindow, IconIsFreedAtTheEnd)
{
    char self[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    ASSERT_GT(n, 0u);
    std::string program(self, n);
    // The uninstaller beside the test binary, loaded only for its resources.
    program = program.substr(0, program.find_last_of('\\') + 1) + "uninstall.exe";
    HMODULE resources = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources, nullptr) << program;
    UninstallWindowStart(resources);
    HWND window = OpenUninstallWindow();
    ASSERT_NE(window, nullptr);
    // The icon is a child control of the header window, not of the dialog itself.
    const auto icon =
        reinterpret_cast<HICON>(SendDlgItemMessageA(GetDlgItem(window, kCtlHeader), kCtlIcon, STM_GETICON, 0, 0));
    DestroyWindow(window);
    ASSERT_NE(icon, nullptr);
    ICONINFO info = {};
    // GetIconInfo creates copies of the icon's bitmaps, which are deleted here so only the icon
    // remains.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    UninstallWindowEnd();
    // Clears the SetupIo that UninstallWindowStart installed, before its module is freed.
    UninstallProgramIo() = SetupIo();
    FreeLibrary(resources);
    // Once the window module has ended, the icon handle is no longer valid.
    EXPECT_FALSE(GetIconInfo(icon, &info));
}

}  // namespace
