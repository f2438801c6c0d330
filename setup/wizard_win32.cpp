// The wizard window (window 1): its classes and control table, the
// preparation, the event loop with page navigation and the folder rules, the
// licence and information texts, the package's images in its controls, the
// folder browser, and WhileAK.exe.
#include <windows.h>

#include <commctrl.h>
#include <richedit.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "display_throttle.h"
#include "filecheck.h"
#include "folders.h"
#include "install_sequence.h"
#include "package_images_win32.h"
#include "installer.h"
#include "scoped_win32.h"
#include "setup_io.h"
#include "skin_win32.h"
#include "wizard.h"
#include "wizard_rules.h"
#include "window_win32.h"
#include "start_menu_chooser_win32.h"
#include "wizard_win32.h"

namespace {

constexpr char kWizardClass[] = "ParlinSetupWizard";
constexpr char kWhitePanelClass[] = "ParlinSetupWhitePanel";
constexpr char kPagePanelClass[] = "ParlinSetupPagePanel";
// The control table's fonts.
enum WizardFont {
    kFontDialog,  // the system's dialog font
    kFontArial8,
    kFontArial8Bold,
    kFontArial9,
    kFontArial9Bold,
    kFontArial12Bold,
    kFontSansSerif8Bold,
    kFontCount
};
// The window that is no control: the parent of the top-level rows, and the
// number that its close request comes with.
constexpr int kOnWindow = 0;
constexpr int kWizardWindow = 1;
// The program's own icon in its resources (the header's icon without a
// header.ico).
constexpr int kProgramIconResource = 1;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLinkHover = RGB(0, 64, 128);

enum EventKind { kEventControl, kEventClose };
struct WizardEvent {
    EventKind kind;
    int control;
    int code;
};

struct WizardWindowState {
    HWND window = nullptr;
    HWND controls[kWizardControlCount] = {};
    ScopedFont fonts[kFontCount];
    ScopedBitmap splash;     // image 2
    HICON header = nullptr;  // image 1
    HBRUSH white = nullptr;
    HMODULE richEdit = nullptr;
    const char* richEditClass = "RichEdit20A";
    std::deque<WizardEvent> events;
    WizardPages pages;
    bool linkHover = false;
    InstallState* state = nullptr;
    const SetupIo* io = nullptr;
};

WizardWindowState& Wizard()
{
    static WizardWindowState state;
    return state;
}

const std::string& T(SetupText slot) { return Wizard().state->texts.slot[slot]; }

HWND Control(int id) { return id > 0 && id < kWizardControlCount ? Wizard().controls[id] : nullptr; }

std::string WindowText(HWND h)
{
    if (!h) return "";
    int n = GetWindowTextLengthA(h);
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    n = GetWindowTextA(h, &s[0], n + 1);
    s.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return s;
}

void SetText(int id, const std::string& text) { SetWindowTextA(Control(id), text.c_str()); }
void ShowControl(int id, bool visible) { ShowWindow(Control(id), visible ? SW_SHOW : SW_HIDE); }
int Checked(int id) { return SendMessageA(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0; }
void SetChecked(int id, int on) { SendMessageA(Control(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

bool IsColourMessage(UINT msg)
{
    return msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX || msg == WM_CTLCOLORSTATIC;
}

// ---- Window procedures --------------------------------------------------------

LRESULT CALLBACK WizardProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    WizardWindowState& w = Wizard();
    if (IsColourMessage(msg)) {
        LRESULT r = WizardWindowCallback(hwnd, msg, wp, lp);
        return r ? r : DefWindowProcA(hwnd, msg, wp, lp);
    }
    switch (msg) {
        // Events are handled by the loop once the message that caused them is
        // done; the posted empty message wakes the loop when they came with a
        // sent message (which GetMessage handles without returning).
        case WM_COMMAND:
            w.events.push_back({kEventControl, LOWORD(wp), HIWORD(wp)});
            PostMessageA(hwnd, WM_NULL, 0, 0);
            return 0;
        case WM_CLOSE:
            w.events.push_back({kEventClose, kWizardWindow, 0});
            PostMessageA(hwnd, WM_NULL, 0, 0);
            return 0;
        case WM_SETCURSOR: {
            const bool overLink = reinterpret_cast<HWND>(wp) == Control(kCtlWebLink) && Control(kCtlWebLink);
            if (overLink != w.linkHover) {
                w.linkHover = overLink;
                if (overLink)
                    SkinSetColors(Control(kCtlWebLink), kLinkHover, static_cast<long>(GetSysColor(COLOR_BTNFACE)));
                else
                    SkinClearColors(Control(kCtlWebLink));
                InvalidateRect(Control(kCtlWebLink), nullptr, TRUE);
            }
            if (overLink) {
                SetCursor(LoadCursor(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        }
        default:
            break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// Panels hand their children's commands and colour questions to the wizard
// window; white panels colour their texts white.
LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (msg == WM_COMMAND || msg == WM_NOTIFY) return SendMessageA(top, msg, wp, lp);
    if (IsColourMessage(msg)) {
        LRESULT r = WizardWindowCallback(top, msg, wp, lp);
        if (r) return r;
        if (GetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND) == reinterpret_cast<ULONG_PTR>(Wizard().white) &&
            msg == WM_CTLCOLORSTATIC) {
            HDC dc = reinterpret_cast<HDC>(wp);
            SetBkColor(dc, kWhite);
            return reinterpret_cast<LRESULT>(Wizard().white);
        }
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

bool RegisterClasses()
{
    WizardWindowState& w = Wizard();
    HINSTANCE inst = GetModuleHandleA(nullptr);
    if (!w.white) w.white = CreateSolidBrush(kWhite);
    struct {
        const char* name;
        WNDPROC proc;
        HBRUSH brush;
    } classes[] = {
        {kWizardClass, WizardProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
        {kWhitePanelClass, PanelProc, w.white},
        {kPagePanelClass, PanelProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
    };
    for (const auto& c : classes) {
        WNDCLASSA wc = {};
        if (GetClassInfoA(inst, c.name, &wc)) continue;
        wc.lpfnWndProc = c.proc;
        wc.hInstance = inst;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = c.brush;
        wc.lpszClassName = c.name;
        if (!RegisterClassA(&wc)) return false;
    }
    return true;
}

// ---- The control table ----------------------------------------------------------

enum ControlKind {
    kPanelWhite,
    kPanelPage,
    kText,
    kTextCentred,
    kImage,
    kIcon,
    kRich,
    kRadioFirst,
    kRadio,
    kField,
    kButton,
    kCheck,
    kList,
    kProgress,
    kLink
};

struct ControlSpec {
    int id;
    ControlKind kind;
    int parent;  // kOnWindow or a panel
    int x, y, w, h;
    WizardFont font;
};

const ControlSpec kControls[] = {
    {kCtlWelcomePage, kPanelWhite, kOnWindow, 130, 0, 350, 300, kFontDialog},
    {kCtlWelcomeTitle, kTextCentred, kCtlWelcomePage, 10, 10, 330, 60, kFontArial12Bold},
    {kCtlWelcomeText, kText, kCtlWelcomePage, 10, 80, 330, 120, kFontArial9},
    {kCtlWelcomeNote, kText, kCtlWelcomePage, 10, 245, 330, 45, kFontArial9},
    {kCtlSplash, kImage, kOnWindow, 0, 0, 130, 300, kFontDialog},
    {kCtlHeader, kPanelWhite, kOnWindow, 0, 0, 480, 48, kFontDialog},
    {kCtlHeaderTitle, kText, kCtlHeader, 10, 10, 415, 15, kFontArial8Bold},
    {kCtlHeaderSubtitle, kText, kCtlHeader, 20, 25, 405, 15, kFontArial8},
    {kCtlHeaderIcon, kIcon, kCtlHeader, 440, 9, 32, 32, kFontDialog},
    {kCtlLicencePage, kPanelPage, kOnWindow, 0, 50, 480, 250, kFontDialog},
    {kCtlLicenceText, kRich, kCtlLicencePage, 10, 10, 455, 190, kFontDialog},
    {kCtlAccept, kRadioFirst, kCtlLicencePage, 10, 208, 455, 15, kFontArial9},
    {kCtlDecline, kRadio, kCtlLicencePage, 10, 227, 455, 15, kFontArial9},
    {kCtlSettingsPage, kPanelPage, kOnWindow, 0, 50, 480, 250, kFontDialog},
    {kCtlInstallFolderLabel, kText, kCtlSettingsPage, 10, 30, 375, 15, kFontArial9Bold},
    {kCtlInstallFolder, kField, kCtlSettingsPage, 10, 55, 300, 20, kFontDialog},
    {kCtlChangeInstallFolder, kButton, kCtlSettingsPage, 315, 55, 65, 20, kFontDialog},
    {kCtlStartMenuLabel, kText, kCtlSettingsPage, 10, 115, 375, 15, kFontArial9Bold},
    {kCtlStartMenuFolder, kField, kCtlSettingsPage, 10, 140, 175, 20, kFontDialog},
    {kCtlChangeStartMenu, kButton, kCtlSettingsPage, 190, 140, 65, 20, kFontDialog},
    {kCtlNoStartMenu, kCheck, kCtlSettingsPage, 10, 165, 370, 15, kFontArial8},
    {kCtlDesktop, kCheck, kCtlSettingsPage, 10, 225, 370, 15, kFontArial9},
    {kCtlInformationPage, kPanelPage, kOnWindow, 0, 50, 480, 250, kFontDialog},
    {kCtlInformationText, kRich, kCtlInformationPage, 10, 10, 455, 225, kFontDialog},
    {kCtlInstallPage, kPanelWhite, kOnWindow, 130, 0, 350, 300, kFontDialog},
    {kCtlInstallTitle, kTextCentred, kCtlInstallPage, 10, 15, 330, 50, kFontArial12Bold},
    {kCtlPrompt, kTextCentred, kCtlInstallPage, 10, 260, 330, 40, kFontArial9},
    {kCtlStatus, kText, kCtlInstallPage, 10, 75, 330, 15, kFontArial9Bold},
    {kCtlStartProgram, kCheck, kCtlInstallPage, 10, 245, 330, 15, kFontArial9},
    {kCtlLog, kList, kCtlInstallPage, 10, 100, 330, 130, kFontDialog},
    {kCtlProgress, kProgress, kCtlInstallPage, 10, 245, 330, 20, kFontDialog},
    {kCtlWebLink, kLink, kOnWindow, 10, 310, 240, 15, kFontArial8Bold},
    {kCtlBack, kButton, kOnWindow, 250, 307, 65, 22, kFontDialog},
    {kCtlNext, kButton, kOnWindow, 320, 307, 65, 22, kFontDialog},
    {kCtlInstall, kButton, kOnWindow, 325, 307, 80, 22, kFontSansSerif8Bold},
    {kCtlCancel, kButton, kOnWindow, 415, 307, 60, 22, kFontDialog},
    {kCtlFinish, kButton, kOnWindow, 415, 307, 60, 22, kFontDialog},
};

constexpr WizardControl kHiddenAtStart[] = {kCtlHeader,      kCtlInformationPage, kCtlLicencePage, kCtlSettingsPage,
                                            kCtlInstallPage, kCtlStartProgram,    kCtlBack,        kCtlInstall,
                                            kCtlProgress,    kCtlFinish};

std::string ControlText(int id)
{
    switch (id) {
        case kCtlWelcomeTitle:
            return T(kTextWelcomeTitle);
        case kCtlWelcomeText:
            return T(kTextWelcomeMessage) + "\n\n" + T(kTextWelcomeNext) + "\n\n" + T(kTextWelcomeCloseOthers);
        case kCtlWelcomeNote:
            return T(kTextWelcomeNote);
        case kCtlHeaderTitle:
            return T(kTextLicenceTitle);
        case kCtlHeaderSubtitle:
            return T(kTextLicenceMessage);
        case kCtlAccept:
            return T(kTextAccept);
        case kCtlDecline:
            return T(kTextDecline);
        case kCtlInstallFolderLabel:
            return T(kTextInstallFolderLabel);
        case kCtlChangeInstallFolder:
        case kCtlChangeStartMenu:
            return T(kTextChangeButton);
        case kCtlStartMenuLabel:
            return T(kTextStartMenuLabel);
        case kCtlNoStartMenu:
            return T(kTextNoStartMenu);
        case kCtlDesktop:
            return T(kTextDesktopIcon);
        case kCtlInstallTitle:
            return T(kTextInstallTitle);
        case kCtlPrompt:
            return T(kTextInstallPrompt);
        case kCtlStatus:
            return T(kTextInstallStatus);
        case kCtlStartProgram:
            return T(kTextStartProgram);
        case kCtlBack:
            return "< " + T(kTextBackButton);
        case kCtlNext:
            return T(kTextNextButton) + " >";
        case kCtlInstall:
            return T(kTextInstallButton);
        case kCtlCancel:
            return T(kTextCancelButton);
        case kCtlFinish:
            return T(kTextFinishButton);
        default:
            return "";
    }
}

HWND CreateControl(const ControlSpec& c, HWND parent)
{
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const char* cls = "Static";
    DWORD style = child, ex = 0;
    switch (c.kind) {
        case kPanelWhite:
            cls = kWhitePanelClass;
            ex = WS_EX_CONTROLPARENT;
            break;
        case kPanelPage:
            cls = kPagePanelClass;
            ex = WS_EX_CONTROLPARENT | WS_EX_STATICEDGE;
            break;
        case kText:
            style |= SS_LEFT;
            break;
        case kTextCentred:
            style |= SS_CENTER;
            break;
        case kImage:
            style |= SS_BITMAP | SS_CENTERIMAGE;
            break;
        case kIcon:
            style |= SS_ICON | SS_CENTERIMAGE;
            break;
        case kRich:
            cls = Wizard().richEditClass;
            style |= ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL | WS_TABSTOP;
            ex = WS_EX_CLIENTEDGE;
            break;
        case kRadioFirst:
            cls = "Button";
            style |= BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
            break;
        case kRadio:
            cls = "Button";
            style |= BS_AUTORADIOBUTTON;
            break;
        case kField:
            cls = "Edit";
            style |= ES_AUTOHSCROLL | WS_TABSTOP;
            ex = WS_EX_CLIENTEDGE;
            break;
        case kButton:
            cls = "Button";
            style |= BS_PUSHBUTTON | WS_TABSTOP;
            break;
        case kCheck:
            cls = "Button";
            style |= BS_AUTOCHECKBOX | WS_TABSTOP;
            break;
        case kList:
            cls = "ListBox";
            style |= WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOSEL;
            ex = WS_EX_CLIENTEDGE;
            break;
        case kProgress:
            cls = PROGRESS_CLASSA;
            break;
        case kLink:
            style |= SS_LEFT | SS_NOTIFY;
            break;
    }
    const std::string text = ControlText(c.id);
    HWND h = CreateWindowExA(ex, cls, text.c_str(), style, c.x, c.y, c.w, c.h, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), GetModuleHandleA(nullptr), nullptr);
    if (!h) return nullptr;
    HFONT font =
        c.font != kFontDialog ? Wizard().fonts[c.font].Get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (c.kind == kProgress) SendMessageA(h, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    if (c.kind == kList) SendMessageA(h, LB_SETHORIZONTALEXTENT, 600, 0);
    return h;
}

HFONT MakeFont(const char* face, int points, bool bold)
{
    HDC dc = GetDC(nullptr);
    const int height = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
    return CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

void FreeWindowResources()
{
    WizardWindowState& w = Wizard();
    for (ScopedFont& f : w.fonts) f.Reset();
    w.splash.Reset();
    if (w.header) DestroyIcon(w.header);
    w.header = nullptr;
    for (HWND& h : w.controls) h = nullptr;
}

void LoadPackageImages()
{
    WizardWindowState& w = Wizard();
    const InstallState& s = *w.state;
    const std::string splash = AddBackslash(s.setupFolder) + "splash.bmp";
    if (w.io->fileExistsNonEmpty(w.io->context, splash)) {
        w.splash.Reset(LoadPackageBitmap(splash));
        if (w.splash)
            SendMessageA(Control(kCtlSplash), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(w.splash.Get()));
    }
    const std::string header = s.setupFolder + "header.ico";
    HICON icon = nullptr;
    if (w.io->fileExistsNonEmpty(w.io->context, header)) icon = LoadPackageIcon(header);
    if (icon) {
        if (w.header) DestroyIcon(w.header);
        w.header = icon;
    }
    if (w.header) SendMessageA(Control(kCtlHeaderIcon), STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(w.header));
}

// ---- Pages, folder rules, events -------------------------------------------------------

void ApplyPages()
{
    WizardWindowState& w = Wizard();
    for (int id : kPageControls) ShowControl(id, w.pages.visible[id]);
    EnableWindow(Control(kCtlNext), w.pages.nextEnabled ? TRUE : FALSE);
    SetText(kCtlHeaderTitle, T(w.pages.titleSlot));
    SetText(kCtlHeaderSubtitle, T(w.pages.subtitleSlot));
    w.state->wizardPage = w.pages.page;
}

int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data)
{
    if (msg == BFFM_INITIALIZED) SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

// The folder browser: the chosen folder ending in "\", or "" on cancel.
std::string BrowseForFolder(const std::string& title, const std::string& start)
{
    ScopedComInit com;
    BROWSEINFOA bi = {};
    bi.hwndOwner = Wizard().window;
    bi.lpszTitle = title.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = BrowseCallback;
    bi.lParam = reinterpret_cast<LPARAM>(start.c_str());
    std::string result;
    if (LPITEMIDLIST list = SHBrowseForFolderA(&bi)) {
        char path[MAX_PATH] = {};
        if (SHGetPathFromIDListA(list, path) && path[0]) result = AddBackslash(path);
        CoTaskMemFree(list);
    }
    return result;
}

void StopWhileAK()
{
    WizardWindowState& w = Wizard();
    const SetupIo& io = *w.io;
    if (!w.state->whileAKStarted || !io.heldProgramRunning(io.context)) return;
    io.endHeldProgram(io.context);
    io.releaseHeldProgram(io.context);
    io.pause(io.context, 500);
}

// Cancel and Finish stop WhileAK.exe; closing the window, which acts as one
// of them, only when StartAK.exe says so.
void Cancel(bool stopWhileAK)
{
    InstallState& s = *Wizard().state;
    if (stopWhileAK) StopWhileAK();
    s.settings.startProg = 0;
    s.settings.reboot = 0;
    s.cancelled = 1;
    s.quit = 1;
}

void Finish(bool stopWhileAK)
{
    InstallState& s = *Wizard().state;
    if (stopWhileAK) StopWhileAK();
    s.settings.startProg = static_cast<uint8_t>(Checked(kCtlStartProgram));
    s.quit = 1;
}

// The progress bar gets a position for every entry of setup.zip; it is
// redrawn at most every few tens of milliseconds, and the drain that follows
// the program files shows the last position.
DisplayThrottle<int>& ProgressBar()
{
    static DisplayThrottle<int> bar([](void*, const int& percent) {
        SendMessageA(Control(kCtlProgress), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    });
    return bar;
}

// The install page as the install sequence sees it.
InstallPageUi PageUi()
{
    InstallPageUi ui;
    ui.show = [](void*, int id, int visible) { ShowControl(id, visible != 0); };
    ui.setText = [](void*, int id, const std::string& text) { SetText(id, text); };
    ui.text = [](void*, int id) { return WindowText(Control(id)); };
    ui.checked = [](void*, int id) { return Checked(id); };
    ui.setChecked = [](void*, int id, int on) { SetChecked(id, on); };
    ui.appendLog = [](void*, const std::string& line) {
        SendMessageA(Control(kCtlLog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    };
    ui.setLogLine = [](void*, int index, const std::string& line) {
        SendMessageA(Control(kCtlLog), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
        SendMessageA(Control(kCtlLog), LB_INSERTSTRING, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(line.c_str()));
    };
    ui.drain = [](void*) {
        ProgressBar().Flush();
        DrainUserInput();
    };
    ui.progress = [](void*, int percent) { ProgressBar().Update(percent); };
    return ui;
}

void Install()
{
    WizardWindowState& w = Wizard();
    const InstallPageUi ui = PageUi();
    if (!InstallFolderAccepted(*w.state, *w.io, RealInstallSteps(), ui)) return;
    RunInstallSequence(*w.state, *w.io, RealInstallSteps(), ui);
    w.state->installed = 1;
    w.events.clear();
}

void HandleEvent(const WizardEvent& e)
{
    WizardWindowState& w = Wizard();
    InstallState& s = *w.state;
    if (e.kind == kEventClose) {
        // Closing the window is Cancel before the install and Finish after
        // it; WhileAK.exe goes only when StartAK.exe is in the setup folder
        // (else it keeps running after the installer has ended).
        const bool stopWhileAK = w.io->fileExistsNonEmpty(w.io->context, s.setupFolder + "StartAK.exe") != 0;
        if (s.installed)
            Finish(stopWhileAK);
        else
            Cancel(stopWhileAK);
        return;
    }
    const bool clicked = e.code == BN_CLICKED;
    switch (e.control) {
        case kCtlAccept:
            if (clicked) {
                w.pages.accepted = w.pages.nextEnabled = true;
                EnableWindow(Control(kCtlNext), TRUE);
            }
            break;
        case kCtlDecline:
            if (clicked) {
                w.pages.accepted = w.pages.nextEnabled = false;
                EnableWindow(Control(kCtlNext), FALSE);
            }
            break;
        case kCtlInstallFolder:
            if (e.code == EN_KILLFOCUS) {
                const std::string field = WindowText(Control(kCtlInstallFolder));
                const std::string next = InstallFolderRule(field, s.settings.programFolderName);
                if (next != field) SetText(kCtlInstallFolder, next);
            }
            break;
        case kCtlChangeInstallFolder:
            if (clicked) {
                const std::string p = InstallFolderChangeRule(
                    BrowseForFolder(T(kTextBrowseTitle), s.settings.installFolder), s.settings.programFolderName);
                if (!p.empty()) SetText(kCtlInstallFolder, p);
            }
            break;
        case kCtlStartMenuFolder:
            if (e.code == EN_KILLFOCUS) {
                const std::string field = WindowText(Control(kCtlStartMenuFolder));
                const std::string next = StartMenuFolderRule(field, s.settings.startMenuFolder);
                if (next != field) SetText(kCtlStartMenuFolder, next);
            }
            break;
        case kCtlChangeStartMenu:
            if (clicked) {
                const std::string chosen =
                    ChooseStartMenuFolder(w.window, WindowText(Control(kCtlStartMenuFolder)), s.texts, *w.io);
                const std::string c = StartMenuChangeRule(chosen, s.settings.startMenuFolder);
                if (!c.empty()) SetText(kCtlStartMenuFolder, c);
                w.events.clear();  // what came while the chooser was open is ignored
            }
            break;
        case kCtlNoStartMenu:
            if (clicked) {
                const BOOL enable = Checked(kCtlNoStartMenu) ? FALSE : TRUE;
                EnableWindow(Control(kCtlStartMenuFolder), enable);
                EnableWindow(Control(kCtlChangeStartMenu), enable);
            }
            break;
        case kCtlWebLink:
            if (e.code == STN_CLICKED)
                w.io->startProgram(w.io->context, "RunDll32.exe",
                                   "Url.dll,FileProtocolHandler " + WindowText(Control(kCtlWebLink)), "",
                                   kProgramNoWait, nullptr);
            break;
        case kCtlNext:
            if (clicked) {
                WizardPageForward(w.pages);
                ApplyPages();
            }
            break;
        case kCtlBack:
            if (clicked) {
                WizardPageBack(w.pages);
                ApplyPages();
            }
            break;
        case kCtlCancel:
            if (clicked) Cancel(true);
            break;
        case kCtlInstall:
            if (clicked) Install();
            break;
        case kCtlFinish:
            if (clicked) Finish(true);
            break;
        default:
            break;
    }
}

bool HoldsText(int id) { return GetWindowTextLengthA(Control(id)) > 0; }

void LoadPageText(int control, const std::string& name)
{
    const WizardWindowState& w = Wizard();
    const std::string base = w.state->setupFolder + name;
    if (w.io->fileExistsNonEmpty(w.io->context, base + ".rtf"))
        LoadTextFile(control, base + ".rtf");
    else if (w.io->fileExistsNonEmpty(w.io->context, base + ".txt"))
        LoadTextFile(control, base + ".txt");
}

void PrepareWizard()
{
    WizardWindowState& w = Wizard();
    InstallState& s = *w.state;
    const SetupIo& io = *w.io;
    s.cancelled = 0;
    s.quit = 0;
    s.installed = 0;
    LoadPageText(kCtlLicenceText, "licence");
    SendMessageA(Control(kCtlDecline), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(Control(kCtlAccept), BM_SETCHECK, BST_UNCHECKED, 0);
    LoadPageText(kCtlInformationText, "readme");
    ReadSettings(s, io);
    if (s.settings.web.empty())
        ShowControl(kCtlWebLink, false);
    else
        SetText(kCtlWebLink, s.settings.web);
    if (s.settings.startMenu == 0)
        for (int id : {kCtlStartMenuLabel, kCtlStartMenuFolder, kCtlChangeStartMenu, kCtlNoStartMenu})
            ShowControl(id, false);
    if (s.settings.reboot) s.settings.startProg = 0;
    SetText(kCtlInstallFolder, s.settings.installFolder);
    SetText(kCtlStartMenuFolder, s.settings.startMenuFolder);
    SetChecked(kCtlDesktop, s.settings.desktop != 0);
    if (!ProgExeIsProgram(s.progExe)) {
        s.settings.startProg = 0;
        ShowControl(kCtlDesktop, false);
    }
    SetText(kCtlStatus, T(kTextDiskSpace) + " " + s.prgSize);
    LoadPackageImages();
    CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0, 300, 483, 2, w.window, nullptr,
                    GetModuleHandleA(nullptr), nullptr);
    WizardPagesStart(w.pages, HoldsText(kCtlLicenceText), HoldsText(kCtlInformationText));
    s.wizardPage = w.pages.page;
    const std::string whileAK = s.setupFolder + "WhileAK.exe";
    s.whileAKStarted = 0;
    if (io.fileExistsNonEmpty(io.context, whileAK))
        s.whileAKStarted = io.startProgram(io.context, whileAK, "", s.setupFolder, kProgramHold, nullptr);
}

void EventLoop()
{
    WizardWindowState& w = Wizard();
    MSG msg;
    while (!w.state->quit) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            w.state->quit = 1;
            break;
        }
        if (!IsDialogMessageA(w.window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        while (!w.events.empty() && !w.state->quit) {
            const WizardEvent e = w.events.front();
            w.events.pop_front();
            HandleEvent(e);
        }
    }
    w.events.clear();
}

}  // namespace

// ---- Public routines ------------------------------------------------------------------

LRESULT WizardWindowCallback(HWND, UINT msg, WPARAM wp, LPARAM lp)
{
    if (IsColourMessage(msg)) return SkinColorHandler(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp));
    return 0;
}

DWORD CALLBACK StreamInCallback(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* got)
{
    DWORD read = 0;
    const BOOL ok = ReadFile(reinterpret_cast<HANDLE>(cookie), buffer, static_cast<DWORD>(wanted), &read, nullptr);
    *got = static_cast<LONG>(read);
    return ok ? 0 : 1;
}

int LoadTextFile(int control, const std::string& path)
{
    ScopedFile f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!f) return 0;
    HWND editor = Control(control);
    // The control's own limit (32,767 characters) would cut long texts.
    SendMessageA(editor, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    const std::size_t dot = path.rfind('.');
    const bool rtf =
        dot != std::string::npos && path.find('\\', dot) == std::string::npos &&
        CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str() + dot + 1, -1, "RTF", -1) == CSTR_EQUAL;
    EDITSTREAM stream = {};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(f.Get());
    stream.pfnCallback = StreamInCallback;
    SendMessageA(editor, EM_STREAMIN, rtf ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    return 0;
}

HWND OpenWizardWindow(const std::string& title)
{
    WizardWindowState& w = Wizard();
    if (!RegisterClasses()) return nullptr;
    if (!w.richEdit) {
        w.richEdit = LoadLibraryA("riched20.dll");
        w.richEditClass = "RichEdit20A";
        if (!w.richEdit) {
            w.richEdit = LoadLibraryA("riched32.dll");
            w.richEditClass = "RICHEDIT";
        }
    }
    const struct {
        WizardFont font;
        const char* face;
        int points;
        bool bold;
    } fonts[] = {{kFontArial8, "Arial", 8, false},      {kFontArial8Bold, "Arial", 8, true},
                 {kFontArial9, "Arial", 9, false},      {kFontArial9Bold, "Arial", 9, true},
                 {kFontArial12Bold, "Arial", 12, true}, {kFontSansSerif8Bold, "MS Sans Serif", 8, true}};
    for (const auto& f : fonts) w.fonts[f.font].Reset(MakeFont(f.face, f.points, f.bold));
    if (!w.header)
        w.header = static_cast<HICON>(
            LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kProgramIconResource), IMAGE_ICON, 32, 32, 0));

    const DWORD style = WS_OVERLAPPED | WS_CAPTION;
    RECT r = {0, 0, 480, 335};
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_CONTROLPARENT);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    const std::string caption = " " + title;
    w.window = CreateWindowExA(WS_EX_CONTROLPARENT, kWizardClass, caption.c_str(), style, x, y, width, height, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!w.window) {
        FreeWindowResources();
        return nullptr;
    }
    for (const ControlSpec& c : kControls) {
        HWND parent = c.parent != kOnWindow ? w.controls[c.parent] : w.window;
        HWND h = parent ? CreateControl(c, parent) : nullptr;
        if (!h) {
            DestroyWindow(w.window);
            w.window = nullptr;
            FreeWindowResources();
            return nullptr;
        }
        w.controls[c.id] = h;
    }
    SkinSetColors(w.controls[kCtlStartProgram], RGB(0, 0, 0), static_cast<long>(kWhite));
    for (int id : kHiddenAtStart) ShowControl(id, false);
    ShowWindow(w.window, SW_SHOW);
    UpdateWindow(w.window);
    return w.window;
}

void DrainUserInput()
{
    WizardWindowState& w = Wizard();
    MSG msg;
    // Bounded: a window that does not validate its area would send WM_PAINT
    // for ever.
    for (int budget = 1000; budget > 0 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); --budget) {
        if (IsUserInputMessage(msg.message)) continue;
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        DispatchMessageA(&msg);
    }
    if (w.window) UpdateWindow(w.window);
    // Button commands and close requests made meanwhile are dropped.
    w.events.clear();
}

int RunWizard(InstallState& state, const SetupIo& io)
{
    WizardWindowState& w = Wizard();
    w.state = &state;
    w.io = &io;
    const std::string title = state.titel + (state.version.empty() ? "" : " " + state.version);
    if (!OpenWizardWindow(title)) return 0;
    PrepareWizard();
    EventLoop();
    // The finish's first step: images 2 and 1 and the window go.
    SkinClearColors(w.controls[kCtlStartProgram]);
    SkinClearColors(w.controls[kCtlWebLink]);
    DestroyWindow(w.window);
    w.window = nullptr;
    FreeWindowResources();
    return 1;
}
