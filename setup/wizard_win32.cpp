// The wizard window: its controls, the preparation, the event loop with page
// navigation and the folder rules, the licence and information texts, the
// package's images, and the start-menu folder chooser.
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
#include "installer.h"
#include "scoped_win32.h"
#include "setup_io.h"
#include "skin_win32.h"
#include "wizard.h"
#include "wizard_rules.h"
#include "window_win32.h"
#include "wizard_win32.h"

namespace {

constexpr char kWizardClass[] = "ParlinSetupWizard";
constexpr char kWhitePanelClass[] = "ParlinSetupWhitePanel";
constexpr char kPagePanelClass[] = "ParlinSetupPagePanel";
constexpr char kChooserClass[] = "ParlinSetupChooser";
constexpr int kFontCount = 7;  // fonts 1..6
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLinkHover = RGB(0, 64, 128);
constexpr std::size_t kMaxImageFile = 16u << 20;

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

    // The chooser (window 2) while it is open.
    HWND chooser = nullptr;
    bool chooserClosed = false, chooserPressed = false;
};

WizardWindowState& Wizard()
{
    static WizardWindowState state;
    return state;
}

const std::string& T(int slot) { return Wizard().state->texts.slot[slot]; }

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
            w.events.push_back({kEventClose, 1, 0});
            PostMessageA(hwnd, WM_NULL, 0, 0);
            return 0;
        case WM_SETCURSOR: {
            const bool overLink = reinterpret_cast<HWND>(wp) == Control(4) && Control(4);
            if (overLink != w.linkHover) {
                w.linkHover = overLink;
                if (overLink)
                    SkinSetColors(Control(4), kLinkHover, static_cast<long>(GetSysColor(COLOR_BTNFACE)));
                else
                    SkinClearColors(Control(4));
                InvalidateRect(Control(4), nullptr, TRUE);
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

LRESULT CALLBACK ChooserProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    WizardWindowState& w = Wizard();
    if (msg == WM_CLOSE) {
        w.chooserClosed = true;
        PostMessageA(hwnd, WM_NULL, 0, 0);
        return 0;
    }
    if (msg == WM_COMMAND && LOWORD(wp) == 39 && HIWORD(wp) == BN_CLICKED) {
        w.chooserPressed = true;
        PostMessageA(hwnd, WM_NULL, 0, 0);
        return 0;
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
        {kChooserClass, ChooserProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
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
    int parent;  // 0 = the window
    int x, y, w, h;
    int font;  // 0 = the system's dialog font
};

const ControlSpec kControls[] = {
    {26, kPanelWhite, 0, 130, 0, 350, 300, 0},
    {27, kTextCentred, 26, 10, 10, 330, 60, 5},
    {28, kText, 26, 10, 80, 330, 120, 3},
    {29, kText, 26, 10, 245, 330, 45, 3},
    {30, kImage, 0, 0, 0, 130, 300, 0},
    {1, kPanelWhite, 0, 0, 0, 480, 48, 0},
    {17, kText, 1, 10, 10, 415, 15, 2},
    {2, kText, 1, 20, 25, 405, 15, 1},
    {3, kIcon, 1, 440, 9, 32, 32, 0},
    {12, kPanelPage, 0, 0, 50, 480, 250, 0},
    {13, kRich, 12, 10, 10, 455, 190, 0},
    {14, kRadioFirst, 12, 10, 208, 455, 15, 3},
    {15, kRadio, 12, 10, 227, 455, 15, 3},
    {16, kPanelPage, 0, 0, 50, 480, 250, 0},
    {18, kText, 16, 10, 30, 375, 15, 4},
    {19, kField, 16, 10, 55, 300, 20, 0},
    {20, kButton, 16, 315, 55, 65, 20, 0},
    {21, kText, 16, 10, 115, 375, 15, 4},
    {22, kField, 16, 10, 140, 175, 20, 0},
    {23, kButton, 16, 190, 140, 65, 20, 0},
    {24, kCheck, 16, 10, 165, 370, 15, 1},
    {25, kCheck, 16, 10, 225, 370, 15, 3},
    {10, kPanelPage, 0, 0, 50, 480, 250, 0},
    {11, kRich, 10, 10, 10, 455, 225, 0},
    {31, kPanelWhite, 0, 130, 0, 350, 300, 0},
    {32, kTextCentred, 31, 10, 15, 330, 50, 5},
    {33, kTextCentred, 31, 10, 260, 330, 40, 3},
    {34, kText, 31, 10, 75, 330, 15, 4},
    {36, kCheck, 31, 10, 245, 330, 15, 3},
    {35, kList, 31, 10, 100, 330, 130, 0},
    {37, kProgress, 31, 10, 245, 330, 20, 0},
    {4, kLink, 0, 10, 310, 240, 15, 2},
    {5, kButton, 0, 250, 307, 65, 22, 0},
    {6, kButton, 0, 320, 307, 65, 22, 0},
    {8, kButton, 0, 325, 307, 80, 22, 6},
    {7, kButton, 0, 415, 307, 60, 22, 0},
    {9, kButton, 0, 415, 307, 60, 22, 0},
};

constexpr int kHiddenAtStart[] = {1, 10, 12, 16, 31, 36, 5, 8, 37, 9};

std::string ControlText(int id)
{
    switch (id) {
        case 27:
            return T(13);
        case 28:
            return T(14) + "\n\n" + T(15) + "\n\n" + T(16);
        case 29:
            return T(17);
        case 17:
            return T(18);
        case 2:
            return T(19);
        case 14:
            return T(20);
        case 15:
            return T(21);
        case 18:
            return T(24);
        case 20:
        case 23:
            return T(65);
        case 21:
            return T(25);
        case 24:
            return T(26);
        case 25:
            return T(27);
        case 32:
            return T(30);
        case 33:
            return T(32);
        case 34:
            return T(33);
        case 36:
            return T(34);
        case 5:
            return "< " + T(62);
        case 6:
            return T(61) + " >";
        case 8:
            return T(66);
        case 7:
            return T(64);
        case 9:
            return T(67);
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
    HFONT font = c.font ? Wizard().fonts[c.font].Get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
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

// ---- Images from the package ------------------------------------------------------

std::string ReadSmallFile(const std::string& path)
{
    ScopedFile f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!f) return "";
    LARGE_INTEGER size;
    std::string bytes;
    if (GetFileSizeEx(f.Get(), &size) && size.QuadPart > 0 && size.QuadPart <= static_cast<LONGLONG>(kMaxImageFile)) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(f.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
            bytes.clear();
    }
    return bytes;
}

// A bitmap from checked file bytes (CheckBitmapFile), built from memory.
HBITMAP BitmapFromBytes(const std::string& bytes)
{
    if (!CheckBitmapFile(bytes)) return nullptr;
    const uint32_t offBits = *reinterpret_cast<const uint32_t*>(bytes.data() + 10);
    std::vector<uint32_t> info((offBits - 14 + 3) / 4 + 1);
    memcpy(info.data(), bytes.data() + 14, offBits - 14);
    std::vector<uint32_t> bits((bytes.size() - offBits + 3) / 4 + 1);
    memcpy(bits.data(), bytes.data() + offBits, bytes.size() - offBits);
    const auto* bi = reinterpret_cast<const BITMAPINFO*>(info.data());
    HDC dc = GetDC(nullptr);
    HBITMAP bmp = CreateDIBitmap(dc, &bi->bmiHeader, CBM_INIT, bits.data(), bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    return bmp;
}

// The 32x32 image of a checked icon file (else its first image).
HICON IconFromBytes(const std::string& bytes)
{
    if (!CheckIconFile(bytes)) return nullptr;
    const unsigned count = static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8;
    unsigned pick = 0;
    for (unsigned i = 0; i < count; ++i)
        if (static_cast<unsigned char>(bytes[6 + 16 * i]) == 32) {
            pick = i;
            break;
        }
    const char* entry = bytes.data() + 6 + 16 * pick;
    uint32_t size, offset;
    memcpy(&size, entry + 8, 4);
    memcpy(&offset, entry + 12, 4);
    std::vector<BYTE> image(bytes.begin() + offset, bytes.begin() + offset + size);
    return CreateIconFromResourceEx(image.data(), size, TRUE, 0x00030000, 32, 32, LR_DEFAULTCOLOR);
}

void LoadPackageImages()
{
    WizardWindowState& w = Wizard();
    const InstallState& s = *w.state;
    const std::string splash = AddBackslash(s.setupFolder) + "splash.bmp";
    if (w.io->fileExistsNonEmpty(w.io->context, splash)) {
        w.splash.Reset(BitmapFromBytes(ReadSmallFile(splash)));
        if (w.splash) SendMessageA(Control(30), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(w.splash.Get()));
    }
    const std::string header = s.setupFolder + "header.ico";
    HICON icon = nullptr;
    if (w.io->fileExistsNonEmpty(w.io->context, header)) icon = IconFromBytes(ReadSmallFile(header));
    if (icon) {
        if (w.header) DestroyIcon(w.header);
        w.header = icon;
    }
    if (w.header) SendMessageA(Control(3), STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(w.header));
}

// ---- Pages, folder rules, events -------------------------------------------------------

void ApplyPages()
{
    WizardWindowState& w = Wizard();
    for (int id : kPageControls) ShowControl(id, w.pages.visible[id]);
    EnableWindow(Control(6), w.pages.nextEnabled ? TRUE : FALSE);
    SetText(17, T(w.pages.titleSlot));
    SetText(2, T(w.pages.subtitleSlot));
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
    s.settings.startProg = static_cast<uint8_t>(Checked(36));
    s.quit = 1;
}

// The progress bar gets a position for every entry of setup.zip; it is
// redrawn at most every few tens of milliseconds, and the drain that follows
// the program files shows the last position.
DisplayThrottle<int>& ProgressBar()
{
    static DisplayThrottle<int> bar(
        [](void*, const int& percent) { SendMessageA(Control(37), PBM_SETPOS, static_cast<WPARAM>(percent), 0); });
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
        SendMessageA(Control(35), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    };
    ui.setLogLine = [](void*, int index, const std::string& line) {
        SendMessageA(Control(35), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
        SendMessageA(Control(35), LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line.c_str()));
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
        case 14:
            if (clicked) {
                w.pages.accepted = w.pages.nextEnabled = true;
                EnableWindow(Control(6), TRUE);
            }
            break;
        case 15:
            if (clicked) {
                w.pages.accepted = w.pages.nextEnabled = false;
                EnableWindow(Control(6), FALSE);
            }
            break;
        case 19:
            if (e.code == EN_KILLFOCUS) {
                const std::string field = WindowText(Control(19));
                const std::string next = InstallFolderRule(field, s.settings.programFolderName);
                if (next != field) SetText(19, next);
            }
            break;
        case 20:
            if (clicked) {
                const std::string p = InstallFolderChangeRule(BrowseForFolder(T(38), s.settings.installFolder),
                                                              s.settings.programFolderName);
                if (!p.empty()) SetText(19, p);
            }
            break;
        case 22:
            if (e.code == EN_KILLFOCUS) {
                const std::string field = WindowText(Control(22));
                const std::string next = StartMenuFolderRule(field, s.settings.startMenuFolder);
                if (next != field) SetText(22, next);
            }
            break;
        case 23:
            if (clicked) {
                const std::string c = StartMenuChangeRule(ChooseStartMenuFolder(), s.settings.startMenuFolder);
                if (!c.empty()) SetText(22, c);
                w.events.clear();  // what came while the chooser was open is ignored
            }
            break;
        case 24:
            if (clicked) {
                const BOOL enable = Checked(24) ? FALSE : TRUE;
                EnableWindow(Control(22), enable);
                EnableWindow(Control(23), enable);
            }
            break;
        case 4:
            if (e.code == STN_CLICKED)
                w.io->startProgram(w.io->context, "RunDll32.exe",
                                   "Url.dll,FileProtocolHandler " + WindowText(Control(4)), "", kProgramNoWait,
                                   nullptr);
            break;
        case 6:
            if (clicked) {
                WizardPageForward(w.pages);
                ApplyPages();
            }
            break;
        case 5:
            if (clicked) {
                WizardPageBack(w.pages);
                ApplyPages();
            }
            break;
        case 7:
            if (clicked) Cancel(true);
            break;
        case 8:
            if (clicked) Install();
            break;
        case 9:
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
    LoadPageText(13, "licence");
    SendMessageA(Control(15), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(Control(14), BM_SETCHECK, BST_UNCHECKED, 0);
    LoadPageText(11, "readme");
    ReadSettings(s, io);
    if (s.settings.web.empty())
        ShowControl(4, false);
    else
        SetText(4, s.settings.web);
    if (s.settings.startMenu == 0)
        for (int id : {21, 22, 23, 24}) ShowControl(id, false);
    if (s.settings.reboot) s.settings.startProg = 0;
    SetText(19, s.settings.installFolder);
    SetText(22, s.settings.startMenuFolder);
    SetChecked(25, s.settings.desktop != 0);
    if (!ProgExeIsProgram(s.progExe)) {
        s.settings.startProg = 0;
        ShowControl(25, false);
    }
    SetText(34, T(2) + " " + s.prgSize);
    LoadPackageImages();
    CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0, 300, 483, 2, w.window, nullptr,
                    GetModuleHandleA(nullptr), nullptr);
    WizardPagesStart(w.pages, HoldsText(13), HoldsText(11));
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

// ---- The start-menu chooser --------------------------------------------------------

// The tree's items in order (each before its children), with their levels.
void WalkTree(HWND tree, HTREEITEM item, int level, std::vector<TreeEntry>& out, std::vector<HTREEITEM>& handles)
{
    for (; item; item = TreeView_GetNextSibling(tree, item)) {
        char text[MAX_PATH] = {};
        TVITEMA it = {};
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = text;
        it.cchTextMax = sizeof text;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
        out.push_back({text, level});
        handles.push_back(item);
        WalkTree(tree, TreeView_GetChild(tree, item), level + 1, out, handles);
    }
}

HWND ChooserControl(int id) { return Wizard().chooser ? GetDlgItem(Wizard().chooser, id) : nullptr; }

std::vector<std::string> ListSubFolders(void*, const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    ScopedFind h(FindFirstFileA((folder + "*.*").c_str(), &fd));
    if (!h) return names;
    do {
        const std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;  // junctions, symbolic links
        names.push_back(name);
    } while (FindNextFileA(h.Get(), &fd));
    return names;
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
        const char* face;
        int points;
        bool bold;
    } fonts[] = {{"Arial", 8, false}, {"Arial", 8, true},  {"Arial", 9, false},
                 {"Arial", 9, true},  {"Arial", 12, true}, {"MS Sans Serif", 8, true}};
    for (int i = 0; i < 6; ++i) w.fonts[i + 1].Reset(MakeFont(fonts[i].face, fonts[i].points, fonts[i].bold));
    if (!w.header)
        w.header =
            static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), IMAGE_ICON, 32, 32, 0));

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
        HWND parent = c.parent ? w.controls[c.parent] : w.window;
        HWND h = parent ? CreateControl(c, parent) : nullptr;
        if (!h) {
            DestroyWindow(w.window);
            w.window = nullptr;
            FreeWindowResources();
            return nullptr;
        }
        w.controls[c.id] = h;
    }
    SkinSetColors(w.controls[36], RGB(0, 0, 0), static_cast<long>(kWhite));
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

HWND OpenFolderWindow()
{
    WizardWindowState& w = Wizard();
    if (!RegisterClasses()) return nullptr;
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT r = {0, 0, 220, 300};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    const int width = r.right - r.left, height = r.bottom - r.top;
    RECT parent = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (w.window) GetWindowRect(w.window, &parent);
    const int x = parent.left + (parent.right - parent.left - width) / 2;
    const int y = parent.top + (parent.bottom - parent.top - height) / 2;
    const std::string caption = " " + T(39);
    HWND chooser = CreateWindowExA(0, kChooserClass, caption.c_str(), style, x, y, width, height, w.window, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    if (!chooser) return nullptr;
    HWND tree = CreateWindowExA(
        WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 10,
        10, 200, 260, chooser, reinterpret_cast<HMENU>(38), GetModuleHandleA(nullptr), nullptr);
    HWND button =
        CreateWindowExA(0, "Button", T(63).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 75, 276, 70, 20,
                        chooser, reinterpret_cast<HMENU>(39), GetModuleHandleA(nullptr), nullptr);
    if (!tree || !button) {
        DestroyWindow(chooser);
        return nullptr;
    }
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(tree, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ShowWindow(chooser, SW_SHOW);
    UpdateWindow(chooser);
    return chooser;
}

int ScanFolders(const std::string& folder, std::vector<std::string>& list, const std::string& base)
{
    return ScanFolders(folder, list, base, ListSubFolders, nullptr);
}

void CollectStartMenuFolders(std::vector<std::string>& list)
{
    CollectStartMenuFoldersFrom(SpecialFolder(2), SpecialFolder(23), list, ListSubFolders, nullptr);
}

// The chooser's tree as entries in order, with their item handles; false
// when the control does not exist.
static bool ReadTree(int control, HWND& tree, std::vector<TreeEntry>& items, std::vector<HTREEITEM>& handles)
{
    tree = ChooserControl(control);
    if (!tree) return false;
    WalkTree(tree, TreeView_GetRoot(tree), 0, items, handles);
    return true;
}

int FindTreeItemByPath(int control, const std::string& path)
{
    HWND tree;
    std::vector<TreeEntry> items;
    std::vector<HTREEITEM> handles;
    return ReadTree(control, tree, items, handles) ? FindTreeItemIn(items, path) : -1;
}

std::string SelectedTreePath(int control)
{
    HWND tree;
    std::vector<TreeEntry> items;
    std::vector<HTREEITEM> handles;
    if (!ReadTree(control, tree, items, handles)) return "";
    HTREEITEM selected = TreeView_GetSelection(tree);
    int index = -1;
    for (std::size_t i = 0; i < handles.size(); ++i)
        if (handles[i] == selected) index = static_cast<int>(i);
    return TreePathOf(items, index);
}

std::string ChooseStartMenuFolder()
{
    WizardWindowState& w = Wizard();
    // The wizard is disabled before the chooser shows, as for any modal
    // window: no click on the wizard slips in meanwhile.
    if (w.window) EnableWindow(w.window, FALSE);
    w.chooser = OpenFolderWindow();
    if (!w.chooser) {
        if (w.window) EnableWindow(w.window, TRUE);
        return "";
    }
    w.chooserClosed = w.chooserPressed = false;

    std::vector<std::string> list;
    CollectStartMenuFolders(list);
    HWND tree = ChooserControl(38);
    std::vector<HTREEITEM> lastAtLevel;
    std::vector<HTREEITEM> handles;
    for (const TreeEntry& e : TreeEntriesOf(list)) {
        const std::size_t level = std::min(static_cast<std::size_t>(e.level), lastAtLevel.size());
        TVINSERTSTRUCTA ins = {};
        ins.hParent = level == 0 ? TVI_ROOT : lastAtLevel[level - 1];
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = const_cast<char*>(e.text.c_str());
        HTREEITEM item =
            reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
        lastAtLevel.resize(level);
        lastAtLevel.push_back(item);
        handles.push_back(item);
    }
    SetFocus(tree);
    // (A tree selects its first item when it gets the focus; nothing stays
    // selected when the field names no existing folder.)
    const int found = FindTreeItemByPath(38, WindowText(Control(22)));
    TreeView_SelectItem(tree, found >= 0 && static_cast<std::size_t>(found) < handles.size()
                                  ? handles[static_cast<std::size_t>(found)]
                                  : nullptr);

    std::string result;
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!IsDialogMessageA(w.chooser, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (w.chooserClosed) break;
        if (w.chooserPressed) {
            result = SelectedTreePath(38);
            if (result.empty()) {
                w.io->messageBox(w.io->context, " " + T(36), T(37), kBoxErrorOk);
                result = WindowText(Control(22));
            }
            break;
        }
    }
    if (w.window) EnableWindow(w.window, TRUE);
    DestroyWindow(w.chooser);
    w.chooser = nullptr;
    if (w.window) SetForegroundWindow(w.window);
    return result;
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
    SkinClearColors(w.controls[36]);
    SkinClearColors(w.controls[4]);
    DestroyWindow(w.window);
    w.window = nullptr;
    FreeWindowResources();
    return 1;
}
