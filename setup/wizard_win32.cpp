// The wizard window (window 1): its classes and control table, the
// preparation, the event loop with page navigation and the folder rules, the
// licence and information texts, the package's images in its controls, the
// folder browser, and WhileAK.exe.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <deque>
#include <string>
#include <vector>

#include "display_throttle.h"
#include "folders.h"
#include "install_sequence.h"
#include "installer.h"
#include "package_images_win32.h"
#include "scoped_win32.h"
#include "setup_io.h"
#include "skin_win32.h"
#include "start_menu_chooser_win32.h"
#include "window_win32.h"
#include "wizard_rules.h"
#include "wizard_win32.h"

namespace {

constexpr char kWizardClass[] = "ParlinSetupWizard";
constexpr char kWhitePanelClass[] = "ParlinSetupWhitePanel";
constexpr char kPagePanelClass[] = "ParlinSetupPagePanel";
// The control table's fonts: their slots in the window's FontSet, made in
// this order.
enum WizardFont {
    kFontDialog = kDialogFont,
    kFontArial8,
    kFontArial8Bold,
    kFontArial9,
    kFontArial9Bold,
    kFontArial12Bold,
    kFontSansSerif8Bold,
};
// The window that is no control: the parent of the top-level rows, and the
// number that its close request comes with.
constexpr int kOnWindow = 0;
// The close event carries kWizardWindow as its control, but HandleEvent checks the event kind
// first, so a close never reaches the per-control switch and this number cannot be confused with a
// control id.
constexpr int kWizardWindow = 1;
// The window's inner size.
constexpr int kWizardWidth = 480, kWizardHeight = 335;
// Background for the Start program check box, which sits on a white install page; OpenWizardWindow
// pairs it with black text.
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Text colour of the web link while the mouse is over it; the background stays the button face
// colour.
constexpr COLORREF kLinkHover = RGB(0, 64, 128);

// Events queued by WizardProc and handled by EventLoop in arrival order.
enum EventKind { kEventControl, kEventClose };
// For a control event, control is the command's id (LOWORD of wParam) and code its notification
// (HIWORD), e.g. BN_CLICKED, EN_KILLFOCUS or STN_CLICKED.
struct WizardEvent {
    EventKind kind;
    int control;
    int code;
};

// All wizard state lives in one static object, so the window procedures, which get no per-window
// data, reach it through Wizard(); state and io are set by RunWizard and point at the caller's
// objects, so they are valid only while RunWizard runs.
struct WizardWindowState {
    HWND window = nullptr;
    // Indexed by control id and filled by OpenWizardWindow from the handles CreateControls
    // returns; slot 0 is never filled, and FreeWindowResources nulls every slot once the window is
    // gone.
    HWND controls[kWizardControlCount] = {};
    FontSet fonts;
    ScopedBitmap splash;  // image 2
    ScopedIcon header;    // image 1
    // Cleared by Install, by the start menu chooser's case, by DrainUserInput and at the end of
    // EventLoop, so clicks made while other work ran are never acted on later.
    std::deque<WizardEvent> events;
    WizardPages pages;
    // Whether the web link currently shows its hover colours; WM_SETCURSOR repaints only when this
    // changes, not on every mouse move.
    bool linkHover = false;
    InstallState* state = nullptr;
    const SetupIo* io = nullptr;
};

WizardWindowState& Wizard()
{
    // Built on first use and kept until the program ends, so a second RunWizard reuses the same
    // object.
    static WizardWindowState state;
    return state;
}

// Reads the text table through state, so it may only be called after RunWizard has set state;
// WizardRows depends on this.
const std::string& T(SetupText slot) { return Wizard().state->texts.slot[slot]; }

// Ids outside 1 to kWizardControlCount - 1, and controls not yet made, give nullptr; the helpers
// below then act on no window.
HWND Control(int id) { return id > 0 && id < kWizardControlCount ? Wizard().controls[id] : nullptr; }

void SetText(int id, const std::string& text) { SetWindowTextA(Control(id), text.c_str()); }
void ShowControl(int id, bool visible) { ShowWindow(Control(id), visible ? SW_SHOW : SW_HIDE); }
// Returns 1 or 0 rather than a BOOL so the result fits settings fields directly, as Finish does
// with startProg.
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
    // The skin handler answers first; a zero answer means the control has no skin colours, and
    // DefWindowProc supplies the default brush.
    if (IsColourMessage(msg)) {
        LRESULT r = WizardWindowCallback(hwnd, msg, wp, lp);
        return r ? r : DefWindowProcA(hwnd, msg, wp, lp);
    }
    switch (msg) {
        // Events are handled by the loop once the message that caused them is
        // done; WakeLoop wakes the loop when they came with a sent message
        // (which GetMessage handles without returning).
        case WM_COMMAND:
            // Only recorded here; the work of the click, which may open modal dialogs or run the
            // install, happens in HandleEvent once this message has returned.
            w.events.push_back({kEventControl, LOWORD(wp), HIWORD(wp)});
            WakeLoop(hwnd);
            return 0;
        case WM_CLOSE:
            // Handled instead of passed to DefWindowProc, which would destroy the window; here
            // close becomes an event that sets the quit flag, and RunWizard destroys the window
            // afterwards.
            w.events.push_back({kEventClose, kWizardWindow, 0});
            WakeLoop(hwnd);
            return 0;
        case WM_SETCURSOR: {
            // wParam is the window under the cursor; this is true only when that window is the web
            // link and the link exists.
            const bool overLink = reinterpret_cast<HWND>(wp) == Control(kCtlWebLink) && Control(kCtlWebLink);
            if (overLink != w.linkHover) {
                w.linkHover = overLink;
                if (overLink)
                    SkinSetColors(Control(kCtlWebLink), kLinkHover, static_cast<long>(GetSysColor(COLOR_BTNFACE)));
                else
                    SkinClearColors(Control(kCtlWebLink));
                // Erasing and repainting at once makes the new colours visible without waiting for
                // the next paint.
                InvalidateRect(Control(kCtlWebLink), nullptr, TRUE);
            }
            if (overLink) {
                SetCursor(LoadCursor(nullptr, IDC_HAND));
                // Returning TRUE keeps DefWindowProc from putting back the class cursor over the
                // hand.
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
    // The root is the wizard window even when panels are nested, so every command reaches
    // WizardProc with the child's own id.
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (msg == WM_COMMAND || msg == WM_NOTIFY) return SendMessageA(top, msg, wp, lp);
    if (IsColourMessage(msg)) {
        // Skin colours win; the white panel's own text colour applies only to static controls that
        // have none.
        LRESULT r = WizardWindowCallback(top, msg, wp, lp);
        if (r) return r;
        // A white panel is recognised by its class background brush.
        if (msg == WM_CTLCOLORSTATIC &&
            GetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND) == reinterpret_cast<ULONG_PTR>(WhitePanelBrush()))
            return WhitePanelTextColour(wp);
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

bool RegisterClasses()
{
    // A system colour index plus one is how Win32 lets a class background follow that system
    // colour.
    const HBRUSH face = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    // Stops at the first failed registration; OpenWizardWindow then returns nullptr with no window
    // made.
    return RegisterWindowClass(kWizardClass, WizardProc, face) &&
           RegisterWhitePanelClass(kWhitePanelClass, PanelProc) &&
           RegisterWindowClass(kPagePanelClass, PanelProc, face);
}

// ---- The control table ----------------------------------------------------------

// The wizard's controls in the order they are made (the Tab order; each
// panel before what it holds), with their texts from the text table.
std::vector<ControlRow> WizardRows()
{
    using CT = ControlType;
    // Empty text for controls that have no caption or get their text later, such as the folder
    // fields and the web link.
    const std::string none;
    const char* white = kWhitePanelClass;
    const char* page = kPagePanelClass;
    // The welcome page's three message slots, separated by blank lines.
    const std::string welcome =
        T(kTextWelcomeMessage) + "\n\n" + T(kTextWelcomeNext) + "\n\n" + T(kTextWelcomeCloseOthers);
    // Some rows share a place and are never shown together: the welcome and install pages both sit
    // right of the splash at x 130; the licence, settings and information pages all fill 0,50 to
    // 480x250; Start program and the progress bar share the line at y 245; and Cancel and Finish
    // share 415,307.
    return {
        {kCtlWelcomePage, CT::kControlPanel, kOnWindow, 130, 0, 350, 300, none, kFontDialog, 0, white},
        {kCtlWelcomeTitle, CT::kTextCentred, kCtlWelcomePage, 10, 10, 330, 60, T(kTextWelcomeTitle), kFontArial12Bold},
        {kCtlWelcomeText, CT::kText, kCtlWelcomePage, 10, 80, 330, 120, welcome, kFontArial9},
        {kCtlWelcomeNote, CT::kText, kCtlWelcomePage, 10, 245, 330, 45, T(kTextWelcomeNote), kFontArial9},
        {kCtlSplash, CT::kBitmap, kOnWindow, 0, 0, 130, 300, none, kFontDialog, SS_CENTERIMAGE},
        {kCtlHeader, CT::kControlPanel, kOnWindow, 0, 0, 480, 48, none, kFontDialog, 0, white},
        {kCtlHeaderTitle, CT::kText, kCtlHeader, 10, 10, 415, 15, T(kTextLicenceTitle), kFontArial8Bold},
        {kCtlHeaderSubtitle, CT::kText, kCtlHeader, 20, 25, 405, 15, T(kTextLicenceMessage), kFontArial8},
        {kCtlHeaderIcon, CT::kIcon, kCtlHeader, 440, 9, 32, 32, none, kFontDialog, SS_CENTERIMAGE},
        {kCtlLicencePage, CT::kFramedControlPanel, kOnWindow, 0, 50, 480, 250, none, kFontDialog, 0, page},
        {kCtlLicenceText, CT::kRichText, kCtlLicencePage, 10, 10, 455, 190, none},
        {kCtlAccept, CT::kRadioFirst, kCtlLicencePage, 10, 208, 455, 15, T(kTextAccept), kFontArial9},
        {kCtlDecline, CT::kRadio, kCtlLicencePage, 10, 227, 455, 15, T(kTextDecline), kFontArial9},
        {kCtlSettingsPage, CT::kFramedControlPanel, kOnWindow, 0, 50, 480, 250, none, kFontDialog, 0, page},
        {kCtlInstallFolderLabel, CT::kText, kCtlSettingsPage, 10, 30, 375, 15, T(kTextInstallFolderLabel),
         kFontArial9Bold},
        {kCtlInstallFolder, CT::kField, kCtlSettingsPage, 10, 55, 300, 20, none},
        {kCtlChangeInstallFolder, CT::kButton, kCtlSettingsPage, 315, 55, 65, 20, T(kTextChangeButton)},
        {kCtlStartMenuLabel, CT::kText, kCtlSettingsPage, 10, 115, 375, 15, T(kTextStartMenuLabel), kFontArial9Bold},
        {kCtlStartMenuFolder, CT::kField, kCtlSettingsPage, 10, 140, 175, 20, none},
        {kCtlChangeStartMenu, CT::kButton, kCtlSettingsPage, 190, 140, 65, 20, T(kTextChangeButton)},
        {kCtlNoStartMenu, CT::kCheck, kCtlSettingsPage, 10, 165, 370, 15, T(kTextNoStartMenu), kFontArial8},
        {kCtlDesktop, CT::kCheck, kCtlSettingsPage, 10, 225, 370, 15, T(kTextDesktopIcon), kFontArial9},
        {kCtlInformationPage, CT::kFramedControlPanel, kOnWindow, 0, 50, 480, 250, none, kFontDialog, 0, page},
        {kCtlInformationText, CT::kRichText, kCtlInformationPage, 10, 10, 455, 225, none},
        {kCtlInstallPage, CT::kControlPanel, kOnWindow, 130, 0, 350, 300, none, kFontDialog, 0, white},
        {kCtlInstallTitle, CT::kTextCentred, kCtlInstallPage, 10, 15, 330, 50, T(kTextInstallTitle), kFontArial12Bold},
        {kCtlPrompt, CT::kTextCentred, kCtlInstallPage, 10, 260, 330, 40, T(kTextInstallPrompt), kFontArial9},
        {kCtlStatus, CT::kText, kCtlInstallPage, 10, 75, 330, 15, T(kTextInstallStatus), kFontArial9Bold},
        {kCtlStartProgram, CT::kCheck, kCtlInstallPage, 10, 245, 330, 15, T(kTextStartProgram), kFontArial9},
        {kCtlLog, CT::kList, kCtlInstallPage, 10, 100, 330, 130, none, kFontDialog, LBS_NOSEL},
        {kCtlProgress, CT::kProgress, kCtlInstallPage, 10, 245, 330, 20, none},
        {kCtlWebLink, CT::kLink, kOnWindow, 10, 310, 240, 15, none, kFontArial8Bold},
        {kCtlBack, CT::kButton, kOnWindow, 250, 307, 65, 22, "< " + T(kTextBackButton)},
        {kCtlNext, CT::kButton, kOnWindow, 320, 307, 65, 22, T(kTextNextButton) + " >"},
        {kCtlInstall, CT::kButton, kOnWindow, 325, 307, 80, 22, T(kTextInstallButton), kFontSansSerif8Bold},
        {kCtlCancel, CT::kButton, kOnWindow, 415, 307, 60, 22, T(kTextCancelButton)},
        {kCtlFinish, CT::kButton, kOnWindow, 415, 307, 60, 22, T(kTextFinishButton)},
    };
}

// Hidden until their page shows.
constexpr WizardControl kHiddenAtStart[] = {kCtlHeader,      kCtlInformationPage, kCtlLicencePage, kCtlSettingsPage,
                                            kCtlInstallPage, kCtlStartProgram,    kCtlBack,        kCtlInstall,
                                            kCtlProgress,    kCtlFinish};
// The install log's width for its sideways scroll bar.
constexpr int kLogExtent = 600;

// Called only when the window is gone or was never made: controls die with their window, so their
// handles are nulled here to keep Control() from returning stale ones.
void FreeWindowResources()
{
    WizardWindowState& w = Wizard();
    w.fonts.Clear();
    w.splash.Reset();
    w.header.Reset();
    for (HWND& h : w.controls) h = nullptr;
}

// Replaces the default images with splash.bmp and header.ico from the setup folder; a missing or
// empty file keeps the default.
void LoadPackageImages()
{
    WizardWindowState& w = Wizard();
    const InstallState& s = *w.state;
    const std::string splash = AddBackslash(s.setupFolder) + "splash.bmp";
    if (w.io->fileExistsNonEmpty(w.io->context, splash)) {
        w.splash.Reset(LoadPackageBitmap(splash));
        // A file that exists but does not load leaves the splash control without an image.
        if (w.splash)
            SendMessageA(Control(kCtlSplash), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(w.splash.Get()));
    }
    const std::string header = s.setupFolder + "header.ico";
    if (w.io->fileExistsNonEmpty(w.io->context, header))
        if (HICON icon = LoadPackageIcon(header)) w.header.Reset(icon);
    // Runs even without header.ico: w.header then holds the program icon OpenWizardWindow loaded,
    // if that load succeeded.
    if (w.header)
        SendMessageA(Control(kCtlHeaderIcon), STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(w.header.Get()));
}

// ---- Pages ---------------------------------------------------------------------------------

void ApplyPages()
{
    WizardWindowState& w = Wizard();
    // Shows or hides each page control as the page model says, then copies its Next state and
    // header texts to the window.
    for (int id : kPageControls) ShowControl(id, w.pages.visible[id]);
    EnableWindow(Control(kCtlNext), w.pages.nextEnabled ? TRUE : FALSE);
    SetText(kCtlHeaderTitle, T(w.pages.titleSlot));
    SetText(kCtlHeaderSubtitle, T(w.pages.subtitleSlot));
    // Keeps the install state's page number in step with the page shown.
    w.state->wizardPage = w.pages.page;
}

// ---- The folder browser (the install folder's Change button) --------------------------

int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data)
{
    // data is the start path from lParam; TRUE tells the dialog it is a path string rather than an
    // item id list, so the browser opens with that folder selected.
    if (msg == BFFM_INITIALIZED) SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

// The folder browser: the chosen folder ending in "\", or "" on cancel.
std::string BrowseForFolder(const std::string& title, const std::string& start)
{
    // COM stays initialised until the browser has returned.
    ScopedComInit com;
    BROWSEINFOA bi = {};
    bi.hwndOwner = Wizard().window;
    bi.lpszTitle = title.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = BrowseCallback;
    // start.c_str() is read only while SHBrowseForFolderA runs, which is modal, so the string
    // outlives its use.
    bi.lParam = reinterpret_cast<LPARAM>(start.c_str());
    std::string result;
    const ScopedCoTaskMemory<LPITEMIDLIST> list(SHBrowseForFolderA(&bi));
    if (list) {
        char path[MAX_PATH] = {};
        // A chosen item that is not a file system folder gives "" as cancel does.
        if (SHGetPathFromIDListA(list.Get(), path) && path[0]) result = AddBackslash(path);
    }
    return result;
}

// ---- WhileAK.exe: started with the wizard, stopped by Cancel and Finish ---------------

void StopWhileAK()
{
    WizardWindowState& w = Wizard();
    const SetupIo& io = *w.io;
    // Acts only when the wizard started WhileAK.exe and it is still running; it is ended, its hold
    // released, and the wizard pauses before returning.
    if (!w.state->whileAKStarted || !io.heldProgramRunning(io.context)) return;
    io.endHeldProgram(io.context);
    io.releaseHeldProgram(io.context);
    io.pause(io.context, 500);
}

// ---- Events ------------------------------------------------------------------------------

// Cancel and Finish stop WhileAK.exe; closing the window, which acts as one
// of them, only when StartAK.exe says so.
void Cancel(bool stopWhileAK)
{
    InstallState& s = *Wizard().state;
    if (stopWhileAK) StopWhileAK();
    // Clearing startProg and reboot means nothing is started or restarted after a cancel; quit
    // ends EventLoop once this event is handled.
    s.settings.startProg = 0;
    s.settings.reboot = 0;
    s.cancelled = 1;
    s.quit = 1;
}

void Finish(bool stopWhileAK)
{
    InstallState& s = *Wizard().state;
    if (stopWhileAK) StopWhileAK();
    // The check box is read only now, so the last state the user left it in counts; the reboot
    // setting is left as it is.
    s.settings.startProg = static_cast<uint8_t>(Checked(kCtlStartProgram));
    s.quit = 1;
}

// The progress bar gets a position for every entry of setup.zip; it is
// redrawn at most every few tens of milliseconds; the drain that follows
// the program files, and every box or login window before it
// (ShowWaitingProgress), shows the last position.
DisplayThrottle<int>& ProgressBar()
{
    // Made on first use; Update passes positions through the throttle, Flush sends one still held
    // back, and this lambda is what finally moves the bar.
    static DisplayThrottle<int> bar([](void*, const int& percent) {
        SendMessageA(Control(kCtlProgress), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    });
    return bar;
}

// The install page as the install sequence sees it.
InstallPageUi PageUi()
{
    // Each callback is a lambda without captures that reaches the controls through Wizard(), so
    // the void* context is not used.
    InstallPageUi ui;
    ui.show = [](void*, int id, int visible) { ShowControl(id, visible != 0); };
    ui.setText = [](void*, int id, const std::string& text) { SetText(id, text); };
    ui.text = [](void*, int id) { return WindowTextOf(Control(id)); };
    ui.checked = [](void*, int id) { return Checked(id); };
    ui.setChecked = [](void*, int id, int on) { SetChecked(id, on); };
    ui.appendLog = [](void*, const std::string& line) {
        SendMessageA(Control(kCtlLog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    };
    // Deleting and then inserting at the same index replaces one line while every other line keeps
    // its index.
    ui.setLogLine = [](void*, int index, const std::string& line) {
        SendMessageA(Control(kCtlLog), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
        SendMessageA(Control(kCtlLog), LB_INSERTSTRING, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(line.c_str()));
    };
    // Flushing first lets the bar show its last position before pending paints run.
    ui.drain = [](void*) {
        ProgressBar().Flush();
        DrainUserInput();
    };
    ui.progress = [](void*, int percent) { ProgressBar().Update(percent); };
    return ui;
}

// When InstallFolderAccepted says no, nothing is installed and the wizard stays where it is; after
// the run, installed makes a later close act as Finish.
void Install()
{
    WizardWindowState& w = Wizard();
    const InstallPageUi ui = PageUi();
    if (!InstallFolderAccepted(*w.state, *w.io, RealInstallSteps(), ui)) return;
    RunInstallSequence(*w.state, *w.io, RealInstallSteps(), ui);
    w.state->installed = 1;
    // Clicks and close requests that arrived during the install are dropped.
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
    // Buttons and radios act only on BN_CLICKED; the folder fields act on EN_KILLFOCUS and the web
    // link on STN_CLICKED, and every other notification is ignored.
    const bool clicked = e.code == BN_CLICKED;
    switch (e.control) {
        case kCtlAccept:
            if (clicked) {
                // accepted and nextEnabled are kept in the page model, so ApplyPages restores this
                // Next state when the licence page is shown again.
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
                const std::string field = WindowTextOf(Control(kCtlInstallFolder));
                // The folder rule runs when the field loses focus; the field is rewritten only
                // when the rule changed the text.
                const std::string next = InstallFolderRule(field, s.settings.programFolderName);
                if (next != field) SetText(kCtlInstallFolder, next);
            }
            break;
        case kCtlChangeInstallFolder:
            if (clicked) {
                // The browser starts at settings.installFolder, not at the text now in the field;
                // an empty result, e.g. after cancel, leaves the field as it was.
                const std::string p = InstallFolderChangeRule(
                    BrowseForFolder(T(kTextBrowseTitle), s.settings.installFolder), s.settings.programFolderName);
                if (!p.empty()) SetText(kCtlInstallFolder, p);
            }
            break;
        case kCtlStartMenuFolder:
            if (e.code == EN_KILLFOCUS) {
                const std::string field = WindowTextOf(Control(kCtlStartMenuFolder));
                const std::string next = StartMenuFolderRule(field, s.settings.startMenuFolder);
                if (next != field) SetText(kCtlStartMenuFolder, next);
            }
            break;
        case kCtlChangeStartMenu:
            if (clicked) {
                // Unlike the install folder browser, the chooser starts from the text now in the
                // field.
                const std::string chosen =
                    ChooseStartMenuFolder(w.window, WindowTextOf(Control(kCtlStartMenuFolder)), s.texts, *w.io);
                const std::string c = StartMenuChangeRule(chosen, s.settings.startMenuFolder);
                if (!c.empty()) SetText(kCtlStartMenuFolder, c);
                w.events.clear();  // what came while the chooser was open is ignored
            }
            break;
        case kCtlNoStartMenu:
            if (clicked) {
                // While No start menu is checked, the folder field and its Change button are
                // disabled.
                const BOOL enable = Checked(kCtlNoStartMenu) ? FALSE : TRUE;
                EnableWindow(Control(kCtlStartMenuFolder), enable);
                EnableWindow(Control(kCtlChangeStartMenu), enable);
            }
            break;
        case kCtlWebLink:
            // Opens the link's own text with RunDll32's URL handler and does not wait for it.
            if (e.code == STN_CLICKED)
                w.io->startProgram(w.io->context, "RunDll32.exe",
                                   "Url.dll,FileProtocolHandler " + WindowTextOf(Control(kCtlWebLink)), "",
                                   kProgramNoWait, nullptr);
            break;
        case kCtlNext:
            if (clicked) {
                // The page model moves first; ApplyPages then makes the window match it.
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

// True once the control holds text, e.g. after LoadPageText streamed a file into it.
bool HoldsText(int id) { return GetWindowTextLengthA(Control(id)) > 0; }

// A .rtf file takes precedence over a .txt of the same name; with neither, the control stays empty
// and HoldsText reports false for it.
void LoadPageText(int control, const std::string& name)
{
    const WizardWindowState& w = Wizard();
    const std::string base = w.state->setupFolder + name;
    if (w.io->fileExistsNonEmpty(w.io->context, base + ".rtf"))
        StreamInFile(Control(control), base + ".rtf");
    else if (w.io->fileExistsNonEmpty(w.io->context, base + ".txt"))
        StreamInFile(Control(control), base + ".txt");
}

// Order matters here: both page texts are loaded before WizardPagesStart reads HoldsText, and
// ReadSettings runs before any field is filled from the settings.
void PrepareWizard()
{
    WizardWindowState& w = Wizard();
    InstallState& s = *w.state;
    const SetupIo& io = *w.io;
    s.cancelled = 0;
    s.quit = 0;
    s.installed = 0;
    LoadPageText(kCtlLicenceText, "licence");
    // The licence starts declined, so accepting is always an explicit click.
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
    // A reboot setting wins over starting the program.
    if (s.settings.reboot) s.settings.startProg = 0;
    SetText(kCtlInstallFolder, s.settings.installFolder);
    SetText(kCtlStartMenuFolder, s.settings.startMenuFolder);
    SetChecked(kCtlDesktop, s.settings.desktop != 0);
    // Without a program to start, the program is not started and the desktop check box is hidden.
    if (!ProgExeIsProgram(s.progExe)) {
        s.settings.startProg = 0;
        ShowControl(kCtlDesktop, false);
    }
    SetText(kCtlStatus, T(kTextDiskSpace) + " " + s.prgSize);
    LoadPackageImages();
    CreateControl(w.window, {0, ControlType::kEtchedLine, kOnWindow, 0, 300, 483, 2, "", kOwnFont}, nullptr);
    WizardPagesStart(w.pages, HoldsText(kCtlLicenceText), HoldsText(kCtlInformationText));
    s.wizardPage = w.pages.page;
    const std::string whileAK = s.setupFolder + "WhileAK.exe";
    s.whileAKStarted = 0;
    // s.whileAKStarted takes startProgram's result, which is what later decides whether
    // StopWhileAK does anything.
    if (io.fileExistsNonEmpty(io.context, whileAK))
        s.whileAKStarted = io.startProgram(io.context, whileAK, "", s.setupFolder, kProgramHold, nullptr);
}

void EventLoop()
{
    WizardWindowState& w = Wizard();
    MSG msg;
    while (!w.state->quit) {
        // GetMessage gives 0 on WM_QUIT and -1 on failure; both end the loop as a quit.
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            w.state->quit = 1;
            break;
        }
        // IsDialogMessage gives Tab and arrow key movement among the controls, reaching into
        // panels through WS_EX_CONTROLPARENT.
        if (!IsDialogMessageA(w.window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Events are handled after each message; once one sets quit, the rest are not handled and
        // are dropped below.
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
    // For colour messages, lParam is the control and wParam its device context.
    if (IsColourMessage(msg)) return SkinColorHandler(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp));
    return 0;
}

HWND OpenWizardWindow(const std::string& title)
{
    WizardWindowState& w = Wizard();
    if (!RegisterClasses()) return nullptr;
    const struct {
        WizardFont font;
        const char* face;
        int points;
        bool bold;
    } fonts[] = {{kFontArial8, "Arial", 8, false},      {kFontArial8Bold, "Arial", 8, true},
                 {kFontArial9, "Arial", 9, false},      {kFontArial9Bold, "Arial", 9, true},
                 {kFontArial12Bold, "Arial", 12, true}, {kFontSansSerif8Bold, "MS Sans Serif", 8, true}};
    w.fonts.Clear();
    // Added in the table's order after Clear, which puts each font in the slot its WizardFont
    // names.
    for (const auto& f : fonts) w.fonts.Add(f.face, f.points, f.bold, ANSI_CHARSET);
    // The program icon is the header image until LoadPackageImages finds header.ico.
    if (!w.header) w.header.Reset(LoadProgramIcon());

    TopWindowSpec spec;
    spec.className = kWizardClass;
    spec.title = " " + title;
    // A caption with no system menu and no sizing border: the window has no close box and cannot
    // be resized.
    spec.style = WS_OVERLAPPED | WS_CAPTION;
    // Lets dialog navigation enter the panels' child controls.
    spec.exStyle = WS_EX_CONTROLPARENT;
    spec.innerWidth = kWizardWidth;
    spec.innerHeight = kWizardHeight;
    w.window = CreateTopWindow(spec);
    if (!w.window) {
        FreeWindowResources();
        return nullptr;
    }
    const std::vector<ControlRow> rows = WizardRows();
    std::vector<HWND> made;
    // On failure the window is destroyed and the fonts and icon freed, so no window is left
    // behind.
    if (!CreateControls(w.window, rows.data(), rows.size(), &w.fonts, &made)) {
        DestroyWindow(w.window);
        w.window = nullptr;
        FreeWindowResources();
        return nullptr;
    }
    // made[i] is the handle for rows[i], stored under that row's id.
    for (std::size_t i = 0; i < rows.size(); ++i) w.controls[rows[i].id] = made[i];
    // A range of 0 to 100 lets the install sequence pass percentages straight through.
    SendMessageA(Control(kCtlProgress), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendMessageA(Control(kCtlLog), LB_SETHORIZONTALEXTENT, kLogExtent, 0);
    // Black on white, matching the white install page the check box sits on.
    SkinSetColors(w.controls[kCtlStartProgram], RGB(0, 0, 0), static_cast<long>(kWhite));
    // Hidden only after every control exists, since ShowControl finds controls through the table
    // filled above.
    for (int id : kHiddenAtStart) ShowControl(id, false);
    ShowWindow(w.window, SW_SHOW);
    UpdateWindow(w.window);
    return w.window;
}

// Sends a progress position the throttle still holds back.
void ShowWaitingProgress() { ProgressBar().Flush(); }

void DrainUserInput()
{
    WizardWindowState& w = Wizard();
    MSG msg;
    // Bounded: a window that does not validate its area would send WM_PAINT
    // for ever.
    for (int budget = 1000; budget > 0 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); --budget) {
        // Keys and mouse input are removed but not dispatched, so they are lost.
        if (IsUserInputMessage(msg.message)) continue;
        if (msg.message == WM_QUIT) {
            // Posting WM_QUIT again keeps it for EventLoop's GetMessage, which then ends the
            // wizard.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        DispatchMessageA(&msg);
    }
    // Paints now what still waits to be painted.
    if (w.window) UpdateWindow(w.window);
    // Button commands and close requests made meanwhile are dropped.
    w.events.clear();
}

int RunWizard(InstallState& state, const SetupIo& io)
{
    WizardWindowState& w = Wizard();
    w.state = &state;
    w.io = &io;
    // Example: a titel "App" with version "2" gives "App 2"; an empty version gives just "App".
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
