// The install wizard of the real setup program, driven from outside through
// its controls: pages with and without licence and readme, the folder field
// rule, the start-menu chooser, a whole install (install log, tool key,
// desktop link, uninstall record), clicks during the install (posted, and
// the mouse's while a user task blocks), Cancel, closing the window, Finish
// with and without the program started, WhileAK.exe and StartAK.exe, the
// restart branch, the package images. Screenshots of every page go to the build
// tree; colours are checked where the window has fixed ones.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "texts.h"
#include "windriver.h"
#include "wizard_controls.h"

namespace {

constexpr int kWait = 20000;

std::string LinuxToWindows(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

std::string Fixture(const std::string& name)
{
    return LinuxToWindows(std::string(PARLIN_WIZARD_FIXTURES) + "/" + name);
}

std::string BinFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.rfind('\\') + 1);
}

bool WaitUntil(const std::function<bool()>& done, int ms = kWait)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (done()) return true;
        Sleep(20);
    }
    return done();
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = fd.cFileName;
            if (name == "." || name == "..") continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + name + "\\");
            else
                DeleteFileA((folder + name).c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string ToolValue(const std::string& guid, const char* name)
{
    char buf[512] = {};
    DWORD size = sizeof buf;
    const std::string key = "SOFTWARE\\Ambrisk\\" + guid;
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
        return "<missing>";
    return buf;
}

std::string SpecialPath(int csidl)
{
    char path[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, path, csidl, TRUE);
    return std::string(path) + "\\";
}

// Ids of the running processes whose program file is called name.
std::vector<DWORD> ProcessesNamed(const char* name)
{
    std::vector<DWORD> ids;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return ids;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snap, &entry); more; more = Process32Next(snap, &entry)) {
        const char* file = std::max(strrchr(entry.szExeFile, '\\'), strrchr(entry.szExeFile, '/'));
        if (lstrcmpiA(file ? file + 1 : entry.szExeFile, name) == 0) ids.push_back(entry.th32ProcessID);
    }
    CloseHandle(snap);
    return ids;
}

bool Running(const char* name) { return !ProcessesNamed(name).empty(); }

// Whether a running recorder called name has written its log (next to its
// program file): it is past its start then. (Under Wine a program whose
// starter ends while it is still starting may end with it.)
bool RecorderUnderway(const char* name)
{
    for (DWORD id : ProcessesNamed(name)) {
        HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
        if (!h) continue;
        char path[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        const bool named = QueryFullProcessImageNameA(h, 0, path, &size) != 0;
        CloseHandle(h);
        if (named && Exists(std::string(path) + ".log")) return true;
    }
    return false;
}

void EndProcesses(const char* name)
{
    for (DWORD id : ProcessesNamed(name)) {
        HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        if (!h) continue;
        TerminateProcess(h, 9);
        WaitForSingleObject(h, 5000);
        CloseHandle(h);
    }
}

// One run of a fixture setup program; ended by force if a test leaves it.
class SetupRun {
public:
    // prepare, when given, adds files to the installation folder before the start.
    SetupRun(const std::string& fixture, const std::string& guid, const std::string& title,
             const std::function<void(const std::string& installDir)>& prepare = nullptr)
        : guid_(guid), installDir_("C:\\wiztest\\" + guid.substr(1, guid.size() - 2) + "\\Tool\\")
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, ("SOFTWARE\\Ambrisk\\" + guid).c_str());
        RemoveTree(installDir_);
        SHCreateDirectoryExA(nullptr, installDir_.c_str(), nullptr);
        // The program file that the program-file step would extract.
        CopyFileA((BinFolder() + "recorder.exe").c_str(), (installDir_ + "recorder.exe").c_str(), FALSE);
        if (prepare) prepare(installDir_);
        std::string cmd = "\"" + Fixture(fixture) + "\"";
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        if (CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_)) {
            CloseHandle(pi_.hThread);
            window = DrvFindWindow((" " + title).c_str(), kWait);
            // Prepared once the wizard waits for its first event.
            WaitForInputIdle(pi_.hProcess, kWait);
            WaitUntil([&] { return window && IsWindowVisible(window) && !Text(kCtlStatus).empty(); });
        }
    }
    ~SetupRun()
    {
        if (pi_.hProcess) {
            if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 9);
            WaitForSingleObject(pi_.hProcess, 5000);
            CloseHandle(pi_.hProcess);
        }
    }
    bool Ended(int ms = kWait) const { return pi_.hProcess && WaitForSingleObject(pi_.hProcess, ms) == WAIT_OBJECT_0; }

    HWND Ctl(int id) const { return DrvFindControl(window, id); }
    bool Visible(int id) const { return IsWindowVisible(Ctl(id)) != FALSE; }
    bool Enabled(int id) const { return IsWindowEnabled(Ctl(id)) != FALSE; }
    std::string Text(int id) const { return DrvGetText(Ctl(id)); }
    bool Checked(int id) const { return SendMessageA(Ctl(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void Click(int id) const { DrvClick(Ctl(id)); }
    // A page change has happened once its container shows.
    bool ClickAndSee(int button, int shown) const
    {
        Click(button);
        return WaitUntil([&] { return Visible(shown); });
    }
    // The field as the user leaves it.
    void Leave(int field) const
    {
        SendMessageA(GetParent(Ctl(field)), WM_COMMAND, MAKEWPARAM(field, EN_KILLFOCUS),
                     reinterpret_cast<LPARAM>(Ctl(field)));
    }
    void Type(int field, const std::string& text) const
    {
        DrvSetText(Ctl(field), text.c_str());
        Leave(field);
    }
    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        HWND list = Ctl(kCtlLog);
        const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            // (Across processes the list hands out its text in UTF-16.)
            wchar_t wide[1024] = {};
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide));
            char line[2048] = {};
            WideCharToMultiByte(1252, 0, wide, -1, line, sizeof line, nullptr, nullptr);
            lines.push_back(line);
        }
        return lines;
    }
    bool Started() const { return Exists(installDir_ + "recorder.exe.log"); }

    HWND window = nullptr;
    const std::string guid_, installDir_;

private:
    PROCESS_INFORMATION pi_ = {};
};

DrvPixels Shot(HWND hwnd, const std::string& name)
{
    Sleep(300);  // what was just shown has painted
    DrvPixels px;
    EXPECT_TRUE(DrvCapture(hwnd, &px)) << name;
    const std::string folder = LinuxToWindows(PARLIN_SCREENSHOTS) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    if (px.width > 0) DrvWriteBmp(px, (folder + name + ".bmp").c_str());
    return px;
}

SetupTexts Texts(const std::string& titel)
{
    SetupTexts t;
    SetSetupTextDefaults(t, titel, "2.5");
    return t;
}

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kSplash = RGB(200, 30, 40);
const COLORREF kHeaderIcon = RGB(10, 200, 10);

TEST(WizardWindow, PlainInstallThroughThePages)
{
    SetupRun r("wizplain.exe", "{WIZ-PLAIN}", "Wiz Plain 2.5");
    ASSERT_NE(r.window, nullptr);
    const SetupTexts t = Texts("Wiz Plain");

    // Welcome: the splash picture from the package on the left.
    EXPECT_TRUE(r.Visible(kCtlWelcomePage));
    EXPECT_FALSE(r.Visible(kCtlBack));
    EXPECT_EQ(r.Text(kCtlWebLink), "http://www.example.com/");
    DrvPixels px = Shot(r.window, "wizard-1-welcome");
    ASSERT_EQ(px.width, 480);
    EXPECT_EQ(px.At(65, 150), kSplash);
    EXPECT_EQ(px.At(300, 40), kWhite);

    // No licence: straight to the settings; white header with the package's icon.
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlSettingsPage));
    EXPECT_FALSE(r.Visible(kCtlLicencePage));
    EXPECT_EQ(r.Text(kCtlHeaderTitle), t.slot[kTextSettingsTitle]);
    px = Shot(r.window, "wizard-3-settings");
    EXPECT_EQ(px.At(300, 5), kWhite);
    EXPECT_EQ(px.At(456, 25), kHeaderIcon);
    EXPECT_EQ(r.Text(kCtlInstallFolder), "C:\\wiztest\\WIZ-PLAIN\\Tool");
    EXPECT_EQ(r.Text(kCtlStartMenuFolder), "Wiz Company\\Tool");
    EXPECT_TRUE(r.Checked(kCtlDesktop));

    // The folder browser opens at the proposal: OK gives the folder (it
    // already ends with the program folder name), Cancel changes nothing.
    for (int button : {IDCANCEL, IDOK}) {
        PostMessageA(r.Ctl(kCtlChangeInstallFolder), BM_CLICK, 0, 0);
        HWND browser = DrvFindWindowOfClass("#32770", "Browse for Folder", kWait);
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(
            WaitUntil([&] { return DrvGetText(GetDlgItem(browser, 14146)) == t.slot[kTextBrowseTitle]; }, 5000));
        Sleep(300);
        DrvPressButton(browser, button);
        EXPECT_TRUE(DrvWaitGone(browser, kWait));
    }
    EXPECT_TRUE(WaitUntil([&] { return r.Text(kCtlInstallFolder) == "C:\\wiztest\\WIZ-PLAIN\\Tool\\"; }, 5000))
        << r.Text(kCtlInstallFolder);

    // The folder field rules on leaving the fields (whole components).
    const struct {
        int field;
        const char* typed;
        const char* result;
    } rules[] = {
        {19, "C:\\Tools", "C:\\Tools\\Tool"},
        {19, "C:\\Apps\\Tool\\Bin", "C:\\Apps\\Tool\\Bin"},
        {19, "C:\\Apps\\tool", "C:\\Apps\\tool\\Tool"},
        {22, "", "Wiz Company\\Tool"},
        {22, "Mine", "Mine\\Wiz Company\\Tool"},
        {19, "C:\\wiztest\\WIZ-PLAIN\\Tool", "C:\\wiztest\\WIZ-PLAIN\\Tool"},
        {22, "Wiz Company\\Tool", "Wiz Company\\Tool"},
    };
    for (const auto& c : rules) {
        r.Type(c.field, c.typed);
        EXPECT_TRUE(WaitUntil([&] { return r.Text(c.field) == c.result; }, 5000))
            << c.typed << " -> " << r.Text(c.field);
    }
    // No start-menu entry disables the start-menu field; untick again.
    r.Click(kCtlNoStartMenu);
    EXPECT_TRUE(WaitUntil([&] { return !r.Enabled(kCtlStartMenuFolder) && !r.Enabled(kCtlChangeStartMenu); }));
    r.Click(kCtlNoStartMenu);
    EXPECT_TRUE(WaitUntil([&] { return r.Enabled(kCtlStartMenuFolder) && r.Enabled(kCtlChangeStartMenu); }));

    // No readme: straight to the install page.
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlInstallPage));
    EXPECT_TRUE(r.Visible(kCtlInstall));
    EXPECT_FALSE(r.Visible(kCtlNext));
    EXPECT_TRUE(r.Visible(kCtlPrompt));
    Shot(r.window, "wizard-5-install-before");

    // Install, with a click on Cancel queued behind it: dropped.
    PostMessageA(r.Ctl(kCtlInstall), BM_CLICK, 0, 0);
    PostMessageA(r.Ctl(kCtlCancel), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return r.Visible(kCtlFinish); }));
    Sleep(300);
    EXPECT_TRUE(IsWindow(r.window));
    EXPECT_FALSE(r.Ended(0));
    EXPECT_FALSE(r.Visible(kCtlCancel));
    EXPECT_FALSE(r.Visible(kCtlBack));
    EXPECT_FALSE(r.Visible(kCtlPrompt));
    EXPECT_EQ(r.Text(kCtlStatus), t.slot[kTextInstallDone]);
    EXPECT_EQ(r.Log(), (std::vector<std::string>{
                           "Wiz Plain  -  Version 2.5   (2007-04-09)", "\xA9 Ann Author   ( ann@example.com )", "",
                           t.slot[kTextCopyProgramFiles] + "   -->   *** " + t.slot[kTextCompleted] + " ***", "",
                           t.slot[kTextCreateUninstallEntry], t.slot[kTextCreateDesktopIcon],
                           t.slot[kTextCreateStartMenuLinks], t.slot[kTextCreateMoreLinks]}));
    EXPECT_TRUE(r.Visible(kCtlStartProgram));
    EXPECT_TRUE(r.Checked(kCtlStartProgram));
    px = Shot(r.window, "wizard-5-install-after");
    // Check box 36 (at 140, 245, 330 by 15 in the window): black text on
    // opaque white.
    EXPECT_EQ(px.At(460, 252), kWhite);
    bool black = false;
    for (int y = 245; y < 260; ++y)
        for (int x = 140; x < 470; ++x) black = black || px.At(x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(black);

    // Outside: the tool key, the desktop link, the uninstall record.
    EXPECT_EQ(ToolValue(r.guid_, "InstallDir"), r.installDir_);
    EXPECT_EQ(ToolValue(r.guid_, "StartMenu"), "Wiz Company\\Tool");
    EXPECT_EQ(ToolValue(r.guid_, "DesktopIcon"), "1");
    EXPECT_TRUE(Exists(r.installDir_ + "uninstall.dat"));
    DeleteFileA((SpecialPath(CSIDL_DESKTOPDIRECTORY) + "Wiz Plain.lnk").c_str());

    // Finish with the box ticked starts the program.
    r.Click(kCtlFinish);
    EXPECT_TRUE(r.Ended());
    EXPECT_TRUE(WaitUntil([&] { return r.Started(); }));
}

TEST(WizardWindow, LicenceAndReadmePages)
{
    SetupRun r("wizlicence.exe", "{WIZ-LICENCE}", "Wiz Licence 2.5");
    ASSERT_NE(r.window, nullptr);
    const SetupTexts t = Texts("Wiz Licence");

    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlLicencePage));
    EXPECT_EQ(r.Text(kCtlHeaderTitle), t.slot[kTextLicenceTitle]);
    EXPECT_FALSE(r.Enabled(kCtlNext));
    EXPECT_TRUE(r.Checked(kCtlDecline));
    // The whole licence text, past the editor's usual 32,767 characters
    // (the empty licence.rtf counts as absent).
    const std::string licence = r.Text(kCtlLicenceText);
    EXPECT_GT(licence.size(), 40000u);
    EXPECT_NE(licence.find("END OF LICENCE"), std::string::npos);
    Shot(r.window, "wizard-2-licence");

    r.Click(kCtlAccept);
    EXPECT_TRUE(WaitUntil([&] { return r.Enabled(kCtlNext); }));
    r.Click(kCtlDecline);
    EXPECT_TRUE(WaitUntil([&] { return !r.Enabled(kCtlNext); }));
    ASSERT_TRUE(r.ClickAndSee(kCtlBack, kCtlWelcomePage));  // Back to the welcome page enables Next
    EXPECT_TRUE(r.Enabled(kCtlNext));
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlLicencePage));
    EXPECT_FALSE(r.Enabled(kCtlNext));
    r.Click(kCtlAccept);
    ASSERT_TRUE(WaitUntil([&] { return r.Enabled(kCtlNext); }));
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlSettingsPage));
    EXPECT_FALSE(r.Checked(kCtlDesktop));
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlInformationPage));
    EXPECT_EQ(r.Text(kCtlHeaderTitle), t.slot[kTextInformationTitle]);
    EXPECT_NE(r.Text(kCtlInformationText).find("README FROM RTF"), std::string::npos);
    Shot(r.window, "wizard-4-information");
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlInstallPage));
    ASSERT_TRUE(r.ClickAndSee(kCtlBack, kCtlInformationPage));
    ASSERT_TRUE(r.ClickAndSee(kCtlBack, kCtlSettingsPage));
    ASSERT_TRUE(r.ClickAndSee(kCtlBack, kCtlLicencePage));
    EXPECT_TRUE(r.Enabled(kCtlNext));  // keeps its state

    // Cancel: nothing installed, nothing started.
    r.Click(kCtlCancel);
    EXPECT_TRUE(r.Ended());
    EXPECT_EQ(ToolValue(r.guid_, "InstallDir"), "<missing>");
    EXPECT_FALSE(r.Started());
}

// Presses the chooser's button (or closes it) and returns field 22 after.
std::string Choose(SetupRun& r, const std::string& field, bool close, bool expectBox, const std::string& shot = "")
{
    DrvSetText(r.Ctl(kCtlStartMenuFolder), field.c_str());
    PostMessageA(r.Ctl(kCtlChangeStartMenu), BM_CLICK, 0, 0);
    const SetupTexts t = Texts("Wiz Plain");
    HWND chooser = DrvFindWindow((" " + t.slot[kTextChooserTitle]).c_str(), kWait);
    EXPECT_NE(chooser, nullptr);
    if (!chooser) return "<no chooser>";
    EXPECT_FALSE(IsWindowEnabled(r.window));
    if (!shot.empty()) Shot(chooser, shot);
    if (close) {
        DrvClose(chooser);
    } else {
        // The button's command itself: a simulated press (BM_CLICK) goes
        // through focus and mouse capture, which the chooser's activation
        // can take away while it is still coming up on a busy machine.
        PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(39, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(chooser, 39)));
        if (expectBox) {
            std::string text;
            HWND box = DrvWaitMessageBox((" " + t.slot[kTextStartMenuErrorTitle]).c_str(), kWait, &text);
            EXPECT_NE(box, nullptr);
            EXPECT_EQ(text, t.slot[kTextStartMenuError]);
            if (box) DrvPressButton(box, IDOK);
        }
    }
    EXPECT_TRUE(DrvWaitGone(chooser, kWait));
    WaitUntil([&] { return IsWindowEnabled(r.window) != FALSE; });
    return r.Text(kCtlStartMenuFolder);
}

TEST(WizardWindow, StartMenuChooserAndClosingBeforeInstall)
{
    const std::string menu = SpecialPath(CSIDL_PROGRAMS);
    for (const char* f : {"WizA", "WizA\\WizB", "WizA\\WizC", "WizA\\WizC\\WizD", "WizA 2"})
        CreateDirectoryA((menu + f).c_str(), nullptr);
    SetupRun r("wizplain.exe", "{WIZ-PLAIN}", "Wiz Plain 2.5");
    ASSERT_NE(r.window, nullptr);
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlSettingsPage));

    // Preselected two deep, its parent, or nothing (then the box).
    EXPECT_EQ(Choose(r, "WizA\\WizC\\WizD", false, false, "wizard-chooser"), "WizA\\WizC\\WizD\\Tool");
    EXPECT_EQ(Choose(r, "WizA\\WizB", false, false), "WizA\\WizB\\Tool");
    EXPECT_EQ(Choose(r, "WizA\\Missing", false, false), "WizA\\Tool");
    EXPECT_EQ(Choose(r, "wiza\\WizB", false, true), "wiza\\WizB\\Tool");  // exact case: nothing matches
    EXPECT_EQ(Choose(r, "NopeX\\Y", false, true), "NopeX\\Y\\Tool");
    EXPECT_EQ(Choose(r, "WizA", true, false), "WizA");  // closed: unchanged

    // Closing the wizard before Install acts as Cancel: nothing installed or
    // started although StartProg is set.
    DrvClose(r.window);
    EXPECT_TRUE(r.Ended());
    EXPECT_EQ(ToolValue(r.guid_, "InstallDir"), "<missing>");
    EXPECT_FALSE(r.Started());
    for (const char* f : {"WizA\\WizC\\WizD", "WizA\\WizC", "WizA\\WizB", "WizA", "WizA 2"})
        RemoveDirectoryA((menu + f).c_str());
}

TEST(WizardWindow, RestartWantedNothingStartedAndShortLog)
{
    SetupRun r("wizreboot.exe", "{WIZ-REBOOT}", "Wiz Reboot 2.5");
    ASSERT_NE(r.window, nullptr);
    const SetupTexts t = Texts("Wiz Reboot");
    EXPECT_FALSE(r.Visible(kCtlWebLink));  // no web address
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlSettingsPage));
    for (int id : {kCtlStartMenuLabel, kCtlStartMenuFolder, kCtlChangeStartMenu, kCtlNoStartMenu})
        EXPECT_FALSE(r.Visible(id)) << id;
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlInstallPage));
    r.Click(kCtlInstall);
    ASSERT_TRUE(WaitUntil([&] { return r.Visible(kCtlFinish); }));
    EXPECT_EQ(r.Log(), (std::vector<std::string>{
                           "Wiz Reboot  -  Version 2.5", "   ( ops@example.com )", "",
                           t.slot[kTextCopyProgramFiles] + "   -->   *** " + t.slot[kTextCompleted] + " ***", "",
                           t.slot[kTextCreateUninstallEntry], t.slot[kTextCreateMoreLinks]}));
    EXPECT_FALSE(r.Checked(kCtlStartProgram));  // a restart clears StartProg
    EXPECT_EQ(ToolValue(r.guid_, "StartMenu"), "");
    EXPECT_EQ(ToolValue(r.guid_, "DesktopIcon"), "0");
    // Finish: the restart prompt (it returns at once here) and no program.
    r.Click(kCtlFinish);
    EXPECT_TRUE(r.Ended());
    Sleep(500);
    EXPECT_FALSE(r.Started());
}

TEST(WizardWindow, DamagedImagesRefusedAndClosingAfterInstallFinishes)
{
    SetupRun r("wizbadimages.exe", "{WIZ-BADIMG}", "Wiz Bad Images 2.5");
    ASSERT_NE(r.window, nullptr);
    DrvPixels px = Shot(r.window, "wizard-bad-images-welcome");
    ASSERT_EQ(px.width, 480);
    EXPECT_NE(px.At(65, 150), kSplash);
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlSettingsPage));
    px = Shot(r.window, "wizard-bad-images-settings");
    EXPECT_NE(px.At(456, 25), kHeaderIcon);
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlInstallPage));
    r.Click(kCtlInstall);
    ASSERT_TRUE(WaitUntil([&] { return r.Visible(kCtlFinish); }));
    EXPECT_TRUE(r.Checked(kCtlStartProgram));
    // Closing the window after the install acts as Finish: the program starts.
    DrvClose(r.window);
    EXPECT_TRUE(r.Ended());
    EXPECT_TRUE(WaitUntil([&] { return r.Started(); }));
    DeleteFileA((SpecialPath(CSIDL_DESKTOPDIRECTORY) + "Wiz Bad Images.lnk").c_str());
}

// A program file that cannot be extracted: the copy box, and under it the
// progress bar at its end (not where the last redraw left it); the install
// goes on once the box is answered.
TEST(WizardWindow, CopyBoxShowsTheProgressAtItsEnd)
{
    SetupRun r("wizbadcopy.exe", "{WIZ-BADCOPY}", "Wiz Bad Copy 2.5");
    ASSERT_NE(r.window, nullptr);
    const SetupTexts t = Texts("Wiz Bad Copy");
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlSettingsPage));
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlInstallPage));
    PostMessageA(r.Ctl(kCtlInstall), BM_CLICK, 0, 0);
    std::string text;
    HWND box = DrvWaitMessageBox(t.slot[kTextCopyErrorTitle].c_str(), kWait, &text);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(text, t.slot[kTextCopyError]);
    EXPECT_EQ(SendMessageA(r.Ctl(kCtlProgress), PBM_GETPOS, 0, 0), 100);
    EXPECT_TRUE(r.Visible(kCtlProgress));
    DrvPressButton(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return r.Visible(kCtlFinish); }));
    EXPECT_TRUE(Exists(r.installDir_ + "file19.txt"));
    EXPECT_FALSE(Exists(r.installDir_ + "damaged.txt"));
    r.Click(kCtlFinish);
    EXPECT_TRUE(r.Ended());
    EXPECT_FALSE(r.Started());
}

// WhileAK.exe runs beside the wizard. Cancel and Finish stop it; closing
// the window (Alt+F4), which acts as Cancel before the install and as Finish
// after it, stops it only when StartAK.exe is in the setup folder.
TEST(WizardWindow, WhileAKStopsOnClosingOnlyWithStartAK)
{
    const struct {
        const char* fixture;
        const char* guid;
        const char* title;
        bool install;  // Install first
        int button;    // 0: the window is closed
        bool keepsRunning;
    } cases[] = {
        {"wizwhile.exe", "{WIZ-WHILE}", "Wiz While 2.5", false, 0, true},
        {"wizstartak.exe", "{WIZ-STARTAK}", "Wiz StartAK 2.5", false, 0, false},
        {"wizwhile.exe", "{WIZ-WHILE}", "Wiz While 2.5", true, 0, true},
        {"wizstartak.exe", "{WIZ-STARTAK}", "Wiz StartAK 2.5", true, 0, false},
        {"wizwhile.exe", "{WIZ-WHILE}", "Wiz While 2.5", false, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + (c.install ? " installed" : "") + " button " + std::to_string(c.button));
        EndProcesses("WhileAK.exe");
        {
            SetupRun r(c.fixture, c.guid, c.title);
            ASSERT_NE(r.window, nullptr);
            ASSERT_TRUE(WaitUntil([] { return RecorderUnderway("WhileAK.exe"); }));
            if (c.install) {
                ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlSettingsPage));
                ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlInstallPage));
                r.Click(kCtlInstall);
                ASSERT_TRUE(WaitUntil([&] { return r.Visible(kCtlFinish); }));
            }
            if (c.button)
                r.Click(c.button);
            else
                DrvClose(r.window);
            EXPECT_TRUE(r.Ended());
            // Closing after the install is Finish: the program starts.
            EXPECT_EQ(WaitUntil([&] { return r.Started(); }, c.install ? kWait : 500), c.install);
            if (c.keepsRunning) {
                Sleep(1000);
                EXPECT_TRUE(Running("WhileAK.exe"));
            } else {
                EXPECT_TRUE(WaitUntil([] { return !Running("WhileAK.exe"); }, 5000));
            }
        }
        EndProcesses("WhileAK.exe");
        DeleteFileA((SpecialPath(CSIDL_DESKTOPDIRECTORY) + std::string(c.title, strlen(c.title) - 4) + ".lnk").c_str());
    }
}

// A user task keeps the installer busy (here until the test ends it): a
// click made meanwhile where Cancel is, and where Finish shows afterwards,
// is dropped; a click on Finish once it shows is kept and starts the program.
TEST(WizardWindow, ClickDuringTheInstallDroppedClickOnFinishKept)
{
    EndProcesses("slow.exe");
    SetupRun r("wizlate.exe", "{WIZ-LATE}", "Wiz Late 2.5", [](const std::string& dir) {
        CopyFileA((BinFolder() + "recorder.exe").c_str(), (dir + "slow.exe").c_str(), FALSE);
        HANDLE f = CreateFileA((dir + "slow.exe.wait").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        WriteFile(f, "60000", 5, &n, nullptr);
        CloseHandle(f);
    });
    ASSERT_NE(r.window, nullptr);
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlSettingsPage));
    ASSERT_TRUE(r.ClickAndSee(kCtlNext, kCtlInstallPage));
    const RECT cancel = DrvScreenRect(r.Ctl(kCtlCancel)), finish = DrvScreenRect(r.Ctl(kCtlFinish));
    EXPECT_TRUE(EqualRect(&cancel, &finish));  // Finish shows in Cancel's place
    PostMessageA(r.Ctl(kCtlInstall), BM_CLICK, 0, 0);
    // The task has started: the installer waits for it.
    ASSERT_TRUE(WaitUntil([&] { return Exists(r.installDir_ + "slow.exe.log"); }));
    DrvMouseClick(cancel);
    Sleep(500);
    EXPECT_FALSE(r.Visible(kCtlFinish));
    EndProcesses("slow.exe");
    ASSERT_TRUE(WaitUntil([&] { return r.Visible(kCtlFinish) || r.Ended(0); }));
    Sleep(1000);  // what was still queued has been handled by now
    EXPECT_FALSE(r.Ended(0)) << "the click made during the install acted on Finish";
    EXPECT_FALSE(r.Started());
    ASSERT_TRUE(r.Visible(kCtlFinish));
    EXPECT_TRUE(r.Checked(kCtlStartProgram));
    DrvMouseClick(finish);
    EXPECT_TRUE(r.Ended());
    EXPECT_TRUE(WaitUntil([&] { return r.Started(); }));
    DeleteFileA((SpecialPath(CSIDL_DESKTOPDIRECTORY) + "Wiz Late.lnk").c_str());
}

}  // namespace
