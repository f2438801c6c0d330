// The window kit that the installer's and the uninstaller's windows are built
// with: window classes, top-level windows centred over an owner or the
// screen, controls made from a table of rows through one kind table,
// point-size fonts, one modal loop, message boxes, rich-edit stream-in and
// window-text readers. A window of the setup half is its control table, its
// window procedure and its events; the plumbing is here.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "scoped_win32.h"

// ---- Classes and top-level windows -------------------------------------------------

// Registers a window class of this module once: arrow cursor, the given
// background brush (a system colour as COLOR_x + 1, or a brush that outlives
// the class) and icon (may be null). A class already registered counts as
// success; false only when registration failed.
bool RegisterWindowClass(const char* name, WNDPROC procedure, HBRUSH background, HICON icon = nullptr);

// A top-level window as CreateTopWindow makes it.
struct TopWindowSpec {
    const char* className = nullptr;
    std::string title;
    DWORD style = 0, exStyle = 0;
    int innerWidth = 0, innerHeight = 0;  // the client area; the frame is added (AdjustWindowRectEx)
    HWND owner = nullptr;                 // the window is owned by it and centred over it
    // Without an owner the window is centred over the screen, or put with
    // its top-left corner here when given.
    const POINT* ownerlessAt = nullptr;
    void* param = nullptr;  // lpCreateParams of WM_NCCREATE and WM_CREATE
};

// Creates the window hidden (show it once its controls are made); nullptr on
// failure.
HWND CreateTopWindow(const TopWindowSpec& spec);

// The pointer a window was created with (TopWindowSpec::param): kept in
// GWLP_USERDATA at WM_NCCREATE. Called first in a window procedure with the
// message; nullptr before WM_NCCREATE.
template <class T>
T* WindowCreationData(HWND window, UINT msg, LPARAM lp)
{
    if (msg == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
    return reinterpret_cast<T*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// A window destroyed at the end of its scope.
struct DestroyWindowCloser {
    void operator()(HWND h) const { DestroyWindow(h); }
};
using ScopedWindow = Scoped<NullTraits<HWND, DestroyWindowCloser>>;

// ---- Header panels and the program's icon ------------------------------------------

// The white of the windows' header panels: one brush for the program's life.
HBRUSH WhitePanelBrush();
// A white panel's answer to WM_CTLCOLORSTATIC (wp: the control's DC): its
// texts are drawn on white.
LRESULT WhitePanelTextColour(WPARAM wp);
// The window procedure of a plain white header panel: its texts on white.
LRESULT CALLBACK WhitePanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Registers a white header panel class (see RegisterWindowClass) with the
// given procedure, which answers WM_CTLCOLORSTATIC through
// WhitePanelTextColour.
bool RegisterWhitePanelClass(const char* name, WNDPROC procedure = WhitePanelProc);

// The program's own icon (icon resource 1 of module; null: the program's
// file) at 32x32, for a header panel; nullptr when it has none. The caller
// destroys it (ScopedIcon).
HICON LoadProgramIcon(HINSTANCE module = nullptr);

// ---- Controls from a table ---------------------------------------------------------------

// The kinds of control: each one system class, base style and extended
// style (WS_CHILD | WS_VISIBLE is added to all).
enum class ControlType {
    kText,                // Static, left-aligned
    kTextCentred,         // Static, centred
    kTextRight,           // Static, right-aligned (labels)
    kLink,                // Static, left-aligned, reports clicks (STN_CLICKED)
    kFrame,               // Static with a sunken edge
    kEtchedLine,          // Static, etched horizontal line
    kIcon,                // Static showing an icon (STM_SETICON / STM_SETIMAGE)
    kBitmap,              // Static showing a bitmap (STM_SETIMAGE)
    kGroupBox,            // Button, group frame with a caption
    kButton,              // Button, push button, tab stop
    kDefaultButton,       // Button, default push button, tab stop
    kCheck,               // Button, automatic check box, tab stop
    kRadioFirst,          // Button, automatic radio button opening a group, tab stop
    kRadio,               // Button, automatic radio button of the group before
    kField,               // Edit, one line, scrolls sideways, sunken, tab stop
    kPasswordField,       // kField showing the characters as bullets
    kReadOnlyText,        // Edit, several lines, read-only, vertical scroll bar, sunken, tab stop
    kRichText,            // rich edit (RichEditClass()), as kReadOnlyText
    kDropList,            // ComboBox, drop-down list, vertical scroll bar, tab stop
    kList,                // ListBox, both scroll bars, any height, sunken
    kTree,                // tree view with lines and buttons, selection always shown, sunken, tab stop
    kProgress,            // progress bar
    kStatusBar,           // status bar
    kPanel,               // a panel of the row's class
    kControlPanel,        // a panel of the row's class whose children take part in Tab
    kFramedControlPanel,  // kControlPanel with a sunken edge
};

// Font slots of a row besides the caller's own fonts (1, 2, ...).
constexpr int kDialogFont = 0;  // the system's dialog font (DEFAULT_GUI_FONT)
constexpr int kOwnFont = -1;    // no font is set: the control keeps its own

// One row of a control table.
struct ControlRow {
    int id;  // control number (GWLP_ID); 0 for a control nobody asks for
    ControlType type;
    int parent;      // 0 = the window, else the number of a panel made earlier in the table
    int x, y, w, h;  // in the parent's client area
    std::string text;
    int font = kDialogFont;           // kDialogFont, kOwnFont or a slot of the caller's FontSet
    DWORD style = 0;                  // added to the kind's style
    const char* className = nullptr;  // the class of a panel; for other kinds it replaces the kind's class
};

// Point-size fonts of one window, in slots 1, 2, ... in the order added;
// slot 0 is the system's dialog font. The set must outlive the controls
// that use its fonts.
class FontSet {
public:
    // Adds a font (see PointFont) and returns its slot; a font that could not
    // be made lends the dialog font.
    int Add(const char* face, int points, bool bold, BYTE charset = DEFAULT_CHARSET);
    // The font of a slot; the dialog font for slot 0 and unknown slots.
    HFONT Get(int slot) const;
    void Clear() { fonts_.clear(); }

private:
    std::vector<ScopedFont> fonts_;
};

// A font of the given face, size in points (the height is
// -MulDiv(points, LOGPIXELSY of the screen, 72) pixels) and weight; nullptr on
// failure. The caller deletes it.
HFONT PointFont(const char* face, int points, bool bold, BYTE charset = DEFAULT_CHARSET);

// Makes one control in parent: the kind's class (or the row's), styles,
// text, number and font (fonts may be null when the row uses no slot of
// its own); nullptr on failure.
HWND CreateControl(HWND parent, const ControlRow& row, const FontSet* fonts);

// Makes the table's controls in order (the order is the Tab order and the
// order under one parent, first on top); made[i] receives row i's control
// (or nullptr) when made is given. A control that cannot be made, or whose
// parent is missing, leaves a gap and the rest are made: false then (the
// caller decides whether the window is of use).
bool CreateControls(HWND window, const ControlRow* rows, std::size_t count, const FontSet* fonts,
                    std::vector<HWND>* made = nullptr);
template <std::size_t N>
bool CreateControls(HWND window, const ControlRow (&rows)[N], const FontSet* fonts, std::vector<HWND>* made = nullptr)
{
    return CreateControls(window, rows, N, fonts, made);
}

// The rich edit class of the newest rich edit library that loads (Riched20
// or else Riched32; loaded once and kept for the program's life).
const char* RichEditClass();

// ---- The modal loop ----------------------------------------------------------------

// One modal window's loop as RunModalLoop runs it.
struct ModalLoop {
    HWND window = nullptr;        // the modal window: Tab, Enter and the like work in it (IsDialogMessage)
    HWND owner = nullptr;         // disabled while the loop runs (when it was enabled), then enabled and activated
    const bool* done = nullptr;   // the loop ends once it is true
    bool dropOtherInput = false;  // keyboard and mouse input aimed at other windows is dropped
    // Called once the owner is disabled, before the first message: the
    // window is shown here, so that no click on the owner slips in while it
    // comes up.
    void (*start)(void* context) = nullptr;
    // Called after each message; work that must not run inside the window
    // procedure (a message box, say) goes here and sets *done when it ends
    // the window.
    void (*afterMessage)(void* context) = nullptr;
    void* context = nullptr;
};

// Pumps messages until *done, the window is gone or WM_QUIT came; a WM_QUIT
// is posted again once the owner is enabled, so the caller's own loop still
// sees it. False when WM_QUIT (or a GetMessage failure) ended the loop. The
// window itself is left to the caller.
bool RunModalLoop(const ModalLoop& loop);

// From a window procedure: wakes the loop that runs the window, a modal loop
// or a program's main loop (a sent message, such as a click another thread
// makes with BM_CLICK, does not return GetMessage); and ends a modal loop by
// setting its done flag.
void WakeLoop(HWND window);
void EndModalLoop(HWND window, bool& done);

// Keyboard and mouse messages, client and non-client: what a window that
// waits for something else drops.
bool IsUserInputMessage(UINT msg);

// ---- Boxes, texts, rich-edit stream-in ---------------------------------------------------

// A message box with the caller's title: MessageBox's answer.
int ShowMessageBox(HWND owner, const std::string& title, const std::string& text, UINT flags);

// The whole text of a window ("" for none).
std::string WindowTextOf(HWND window);
// A field's text; the buffer it passed through is wiped (for passwords).
std::string WipedFieldText(HWND window, int id);

// Fills a rich edit control with a file's text: rich text when the name ends
// in ".rtf" (any case), else plain text; the control's size limit is lifted
// first. False when the file cannot be opened.
bool StreamInFile(HWND editor, const std::string& path);
