// Numbered windows and controls of the chat client on Win32, the window
// event queue, the Control+S shortcut and the message boxes.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <uxtheme.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "assets.h"
#include "gui_win32.h"
#include "scoped_win32.h"
#include "text.h"

namespace {

// The window number is appended, so each numbered window gets its own registered class.
const char kWindowClassPrefix[] = "ParlinClientWindow";
const char kContainerClass[] = "ParlinClientContainer";

// One table entry per control number. An entry with a null hwnd is a free number.
struct ControlSlot {
    HWND hwnd = nullptr;
    int kind = 0;
    // Lets CloseClientWindow forget every control of a window, including controls placed in that
    // window's containers.
    int window = -1;  // top-level window number that holds it
    uint32_t back = kSystemColour;
    uint32_t fore = kSystemColour;
    // Created lazily by ColourReply and dropped whenever the colours change.
    ScopedBrush brush;              // background brush of coloured text controls
    HIMAGELIST images = nullptr;    // report lists: the item icons, the list's own
    // Position i holds the image number of image-list entry i, because entries are only ever
    // appended in the same order.
    std::vector<int> imageNumbers;  // image number of each image-list entry
};

struct GuiState {
    bool started = false;
    HMODULE richEdit = nullptr;
    bool richEdit2 = false;
    // Indexed by window number; a null entry means the window is closed.
    HWND windows[kWindowCount] = {};
    HWND statusBars[kWindowCount] = {};
    ControlSlot controls[kMaxControl + 1];
    // parent is the HWND that CreateControl uses. parentWindow is the top-level window number that
    // new controls are recorded under, even when parent is a container.
    HWND parent = nullptr;  // takes new controls
    int parentWindow = -1;
    std::deque<WindowEvent> events;
    // -1 means no Control+S shortcut. GuiStart fills the array with -1, because it has no
    // initializer here.
    int shortcutItem[kWindowCount];
    HWND lastFocus[kWindowCount] = {};  // the control that had the focus when the window was left
};
GuiState g_gui;

bool ValidWindow(int w) { return w >= 0 && w < kWindowCount; }
bool ValidControl(int c) { return c >= 0 && c <= kMaxControl; }

int WindowNumberOf(HWND hwnd)
{
    for (int w = 0; w < kWindowCount; ++w)
        if (hwnd && g_gui.windows[w] == hwnd) return w;
    return -1;
}

int ControlNumberOf(HWND hwnd)
{
    if (!hwnd) return -1;
    // Maps the control ID back to its number. The second test requires the table to hold this same
    // handle, so a stale or foreign window with a matching ID is rejected. The status bar, with ID
    // 999, gives -1 and is never a control.
    int id = GetDlgCtrlID(hwnd) - kControlIdBase;
    if (ValidControl(id) && g_gui.controls[id].hwnd == hwnd) return id;
    return -1;
}

void PushEvent(int kind, int number) { g_gui.events.push_back(WindowEvent{kind, number}); }

// Which notifications of which kind of control count as control events:
// clicks, changes of check state or selection, focus changes.
bool IsControlEventCode(int kind, int code)
{
    switch (kind) {
        case kKindButton:
        case kKindImageButton:
        case kKindCheckBox:
            return code == BN_CLICKED;
        case kKindDropDown:
            return code == CBN_SELCHANGE || code == CBN_SETFOCUS || code == CBN_KILLFOCUS;
        case kKindRichText:
        case kKindTextField:
        case kKindPasswordField:
        case kKindIpField:
            return code == EN_SETFOCUS || code == EN_KILLFOCUS;
        default:
            return false;
    }
}

LRESULT ColourReply(HDC dc, ControlSlot& s)
{
    // This is only reached when fore or back is set. A system foreground leaves the DC's text
    // colour untouched.
    if (s.fore != kSystemColour) SetTextColor(dc, s.fore);
    if (s.back == kSystemColour) {
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        // A system background answers with the shared button-face system brush, which is never
        // freed.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    SetBkColor(dc, s.back);
    // The brush is made on the first paint after a colour change and reused until
    // SetControlColours resets it.
    if (!s.brush) s.brush.Reset(CreateSolidBrush(s.back));
    return reinterpret_cast<LRESULT>(s.brush.Get());
}

// Shared by the top-level windows and the containers: both report their
// controls' events to the queue.
LRESULT HandleControlMessages(UINT message, WPARAM wp, LPARAM lp, bool* handled)
{
    *handled = false;
    switch (message) {
        // WM_COMMAND is always marked handled, whether or not it came from a numbered control, so
        // it never reaches DefWindowProc.
        case WM_COMMAND: {
            HWND from = reinterpret_cast<HWND>(lp);
            int n = ControlNumberOf(from);
            if (n >= 0 && IsControlEventCode(g_gui.controls[n].kind, HIWORD(wp))) PushEvent(kControlEvent, n);
            *handled = true;
            return 0;
        }
        case WM_NOTIFY: {
            const NMHDR* h = reinterpret_cast<const NMHDR*>(lp);
            int n = ControlNumberOf(h->hwndFrom);
            // LVN_ITEMCHANGED also reports focus and other state changes. Only a flip of the
            // selected bit counts, in either direction, so moving the selection from one item to
            // another can queue two events.
            if (n >= 0 && g_gui.controls[n].kind == kKindList && h->code == LVN_ITEMCHANGED) {
                const NMLISTVIEW* lv = reinterpret_cast<const NMLISTVIEW*>(lp);
                if ((lv->uChanged & LVIF_STATE) && ((lv->uOldState ^ lv->uNewState) & LVIS_SELECTED))
                    PushEvent(kControlEvent, n);
            }
            break;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX: {
            int n = ControlNumberOf(reinterpret_cast<HWND>(lp));
            // Controls with both colours at the system default fall through to the default
            // painting.
            if (n >= 0 && (g_gui.controls[n].back != kSystemColour || g_gui.controls[n].fore != kSystemColour)) {
                *handled = true;
                return ColourReply(reinterpret_cast<HDC>(wp), g_gui.controls[n]);
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

bool IsKeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Remembers the control of window w that has the keyboard focus, if any.
void RememberFocus(int w, HWND top)
{
    HWND f = GetFocus();
    // Only a focus inside this top-level window is stored, so a focus in another window never
    // overwrites the entry.
    if (f && IsChild(top, f)) g_gui.lastFocus[w] = f;
}

// When a window is activated again (also when a message box or another
// window it handed the activation to closes), the system gives the focus to
// the window itself: it goes back to the control that had it, when that
// control can still take it.
bool RestoreFocus(int w, HWND top)
{
    HWND f = g_gui.lastFocus[w];
    // Falls back to the default focus handling when the stored control has been destroyed, moved,
    // hidden or disabled.
    if (!f || !IsWindow(f) || !IsChild(top, f) || !IsWindowVisible(f) || !IsWindowEnabled(f)) return false;
    SetFocus(f);
    return true;
}

LRESULT CALLBACK ClientWindowProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp)
{
    bool handled;
    LRESULT r = HandleControlMessages(message, wp, lp, &handled);
    if (handled) return r;
    const int w = WindowNumberOf(hwnd);
    switch (message) {
        case WM_CLOSE:
            // Returning without DefWindowProc keeps the window open; the close only becomes a
            // queued event.
            if (w >= 0) PushEvent(kCloseEvent, w);
            return 0;
        case WM_ACTIVATE:
            // The focus is stored on deactivation, while it still sits in the window being left.
            if (w >= 0 && LOWORD(wp) == WA_INACTIVE) RememberFocus(w, hwnd);
            break;
        case WM_SETFOCUS:
            if (w >= 0 && RestoreFocus(w, hwnd)) return 0;
            break;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wp, lp);
}

LRESULT CALLBACK ContainerProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp)
{
    bool handled;
    LRESULT r = HandleControlMessages(message, wp, lp, &handled);
    if (handled) return r;
    return DefWindowProcA(hwnd, message, wp, lp);
}

std::string WindowClassName(int w) { return kWindowClassPrefix + std::to_string(w); }

// The control itself is destroyed already; a report list has destroyed its
// image list with it (it does not share it).
void ForgetControl(int n) { g_gui.controls[n] = ControlSlot(); }

// Forget every control of window w (DestroyWindow has destroyed them).
void ForgetControlsOf(int w)
{
    for (int n = 0; n <= kMaxControl; ++n)
        if (g_gui.controls[n].hwnd && g_gui.controls[n].window == w) ForgetControl(n);
    // The status bar is a child of the window and was destroyed with it, so only its handle is
    // cleared.
    g_gui.statusBars[w] = nullptr;
}

DWORD StyleOf(int titleButtons)
{
    // No sizing border or maximise box is added, so the windows keep a fixed size. Without
    // kTitleSystemMenu there is no close box.
    DWORD style = WS_OVERLAPPED | WS_CAPTION;
    if (titleButtons & kTitleSystemMenu) style |= WS_SYSMENU;
    if (titleButtons & kTitleMinimise) style |= WS_MINIMIZEBOX;
    return style;
}

void SetCharColour(HWND rich, uint32_t colour, DWORD which)
{
    CHARFORMAT2A cf = {};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_COLOR;
    cf.crTextColor = colour;
    // which is SCF_DEFAULT, SCF_ALL or another SCF flag, choosing whether new text, all text or
    // the selection gets the colour.
    SendMessageA(rich, EM_SETCHARFORMAT, which, reinterpret_cast<LPARAM>(&cf));
}

int ListImageIndex(ControlSlot& s, int image)
{
    HICON icon = ImageIcon(image);
    // -1 (an item without an icon) when the image has no icon or the list has no image list.
    if (!icon || !s.images) return -1;
    for (size_t i = 0; i < s.imageNumbers.size(); ++i)
        if (s.imageNumbers[i] == image) return static_cast<int>(i);
    // An image is added once; later items with the same image number reuse its entry.
    int index = ImageList_AddIcon(s.images, icon);
    if (index < 0) return -1;
    s.imageNumbers.push_back(image);
    return index;
}

// Text from outside goes into a rich edit control as plain text only: the
// control's own text setters read a text that begins with "{\rtf" as rich
// text. Stream-in with SF_TEXT never does; the text ends at its first NUL,
// as a window text would. selection: replace the selection, else everything.
struct PlainTextSource {
    const char* next;
    size_t left;
};

DWORD CALLBACK ReadPlainText(DWORD_PTR cookie, LPBYTE buf, LONG want, LONG* got)
{
    PlainTextSource* src = reinterpret_cast<PlainTextSource*>(cookie);
    // A negative request is treated as 0. Returning *got = 0 once the text is used up ends the
    // stream.
    size_t n = std::min(src->left, static_cast<size_t>(want > 0 ? want : 0));
    memcpy(buf, src->next, n);
    src->next += n;
    src->left -= n;
    *got = static_cast<LONG>(n);
    return 0;
}

void StreamPlainText(HWND rich, const std::string& text, bool selection)
{
    // strlen, not size(), so an embedded NUL ends the text. src lives on the stack, which works
    // because EM_STREAMIN runs the callback before SendMessageA returns.
    PlainTextSource src = {text.c_str(), strlen(text.c_str())};
    EDITSTREAM stream = {};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&src);
    stream.pfnCallback = ReadPlainText;
    SendMessageA(rich, EM_STREAMIN, SF_TEXT | (selection ? SFF_SELECTION : 0), reinterpret_cast<LPARAM>(&stream));
}

std::string RawText(HWND h)
{
    int len = GetWindowTextLengthA(h);
    // One extra byte for the terminator that GetWindowTextA writes. The string is then cut to the
    // count actually copied, or to empty when the call fails.
    std::string text(static_cast<size_t>(len) + 1, '\0');
    int got = GetWindowTextA(h, &text[0], len + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

}  // namespace

// ---- Start and end -------------------------------------------------------

int GuiStart()
{
    // A second call does nothing and reports success.
    if (g_gui.started) return 1;
    INITCOMMONCONTROLSEX icc = {sizeof icc,
                                ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    // The 2.0 library is tried first. richEdit2 records which one loaded, because CreateControl
    // picks the class name from it.
    g_gui.richEdit = LoadLibraryA("riched20.dll");
    g_gui.richEdit2 = g_gui.richEdit != nullptr;
    if (!g_gui.richEdit) g_gui.richEdit = LoadLibraryA("riched32.dll");
    HINSTANCE inst = GetModuleHandleA(nullptr);
    HICON icon = LoadIconA(inst, MAKEINTRESOURCEA(1));
    // Falls back to the standard application icon when the program has no icon resource 1.
    if (!icon) icon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512) /* IDI_APPLICATION */);
    // One class per window number: a background image removes the class's
    // brush, and the windows without one keep the button-face colour.
    for (int w = 0; w < kWindowCount; ++w) {
        std::string name = WindowClassName(w);
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ClientWindowProc;
        wc.hInstance = inst;
        wc.hIcon = icon;
        wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512) /* IDC_ARROW */);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = name.c_str();
        // An existing class is accepted, so a repeated registration does not count as failure.
        if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return 0;
    }
    WNDCLASSEXA cc = {};
    cc.cbSize = sizeof cc;
    cc.lpfnWndProc = ContainerProc;
    cc.hInstance = inst;
    cc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    cc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    cc.lpszClassName = kContainerClass;
    if (!RegisterClassExA(&cc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return 0;
    // Must happen before any window opens, because HandleWindowMessage treats values >= 0 as
    // active shortcuts.
    for (int& item : g_gui.shortcutItem) item = -1;
    g_gui.started = true;
    return 1;
}

void GuiEnd()
{
    // Closing goes through CloseClientWindow, which also clears each window's controls, shortcut
    // and stored focus.
    for (int w = kWindowCount - 1; w >= 0; --w) CloseClientWindow(w);
    // Also clears controls whose window was never recorded. started stays set, so a later GuiStart
    // returns 1 at once.
    for (int n = 0; n <= kMaxControl; ++n) ForgetControl(n);
    g_gui.events.clear();
    g_gui.parent = nullptr;
    g_gui.parentWindow = -1;
}

// ---- Events --------------------------------------------------------------

namespace {

// The next (or previous) control of a window that takes the focus by Tab.
void MoveFocusByTab(HWND top, bool previous)
{
    // From the numbered control that holds the focus, not from a part of it
    // (the IP field's number boxes).
    HWND from = GetFocus();
    // Climbs from the focused part to the nearest numbered control, so Tab from one of the IP
    // field's number boxes leaves the whole field.
    for (HWND h = from; h && h != top; h = GetParent(h))
        if (ControlNumberOf(h) >= 0) {
            from = h;
            break;
        }
    // A null start makes GetNextDlgTabItem pick the window's first tab stop. WS_EX_CONTROLPARENT
    // on windows and containers lets it reach controls inside containers.
    if (from && !IsChild(top, from)) from = nullptr;
    if (HWND next = GetNextDlgTabItem(top, from, previous ? TRUE : FALSE)) SetFocus(next);
}

}  // namespace

int TakeWindowEvent(WindowEvent* event)
{
    if (g_gui.events.empty()) return 0;
    *event = g_gui.events.front();
    g_gui.events.pop_front();
    return 1;
}

void HandleWindowMessage(void* m)
{
    MSG* msg = static_cast<MSG*>(m);
    // Message boxes and other non-numbered windows give w = -1 and are dispatched unchanged.
    HWND top = msg->hwnd ? GetAncestor(msg->hwnd, GA_ROOT) : nullptr;
    int w = WindowNumberOf(top);
    // Control+S alone: with Shift or Alt (AltGr is Control+Alt) it is another key.
    if (w >= 0 && msg->message == WM_KEYDOWN && msg->wParam == 'S' && IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_SHIFT) &&
        !IsKeyDown(VK_MENU) && g_gui.shortcutItem[w] >= 0) {
        // The key is swallowed only when the window has a shortcut; otherwise Control+S reaches
        // the control. Each auto-repeated WM_KEYDOWN queues another event.
        PushEvent(kMenuEvent, g_gui.shortcutItem[w]);
        return;
    }
    // Tab and Shift+Tab move the focus between the controls of a window. The
    // rich-text fields would take the key as text, so it never reaches them.
    if (w >= 0 && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && !IsKeyDown(VK_CONTROL) &&
        !IsKeyDown(VK_MENU)) {
        // Tab is taken before any control sees it, including in multi-line rich text.
        MoveFocusByTab(top, IsKeyDown(VK_SHIFT));
        return;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
}

int PollWindowEvent(WindowEvent* event)
{
    if (TakeWindowEvent(event)) return 1;
    MSG msg;
    // Stops at the first message that yields an event, so the messages still waiting are left for
    // the next call.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is dropped, so PostQuitMessage does not end this loop.
        if (msg.message == WM_QUIT) continue;  // the client ends by its own flags
        HandleWindowMessage(&msg);
        if (TakeWindowEvent(event)) return 1;
    }
    return 0;
}

int WaitWindowEvent(WindowEvent* event)
{
    for (;;) {
        if (PollWindowEvent(event)) return 1;
        // MWMO_INPUTAVAILABLE also wakes for input that was already in the queue before the call.
        // The function only returns with an event, never with 0.
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void AddShortcutCtrlS(int window, int item)
{
    // A new item replaces the old one. A negative item acts like removal, because only values >= 0
    // fire.
    if (ValidWindow(window)) g_gui.shortcutItem[window] = item;
}

void RemoveShortcutCtrlS(int window)
{
    if (ValidWindow(window)) g_gui.shortcutItem[window] = -1;
}

// ---- Windows -------------------------------------------------------------

int OpenClientWindow(int window, int width, int height, const std::string& title, int placement, int titleButtons,
                     int hidden)
{
    if (!ValidWindow(window) || !g_gui.started) return 0;
    // Any window already open under this number is closed first, with all its controls.
    CloseClientWindow(window);
    DWORD style = StyleOf(titleButtons);
    RECT r = {0, 0, width, height};
    // Turns the requested inner size into the outer size, so the client area is exactly width x
    // height.
    AdjustWindowRectEx(&r, style, FALSE, 0);
    int ow = r.right - r.left, oh = r.bottom - r.top;
    HWND owner = nullptr;
    int x, y;
    HWND chat = g_gui.windows[kChatWindow];
    // Centring over the chat window falls back to the screen centre when the chat window is closed
    // or is the window being opened.
    if (placement == kCentreOverChat && chat && window != kChatWindow) {
        RECT c;
        GetWindowRect(chat, &c);
        CentreRect(ow, oh, c.left, c.top, c.right - c.left, c.bottom - c.top, &x, &y);
        // An owned window stays above the chat window.
        owner = chat;
    } else {
        // Example: a 400-wide outer frame on a 1920-wide screen gets x = (1920 - 400) / 2 = 760.
        x = (GetSystemMetrics(SM_CXSCREEN) - ow) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - oh) / 2;
    }
    std::string cls = WindowClassName(window);
    HWND h = CreateWindowExA(WS_EX_CONTROLPARENT, cls.c_str(), title.c_str(), style, x, y, ow, oh, owner, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    if (!h) return 0;
    g_gui.windows[window] = h;
    // The new window immediately becomes the target for new controls.
    UseWindowForControls(window);
    if (!hidden) {
        ShowWindow(h, SW_SHOW);
        UpdateWindow(h);
    }
    return 1;
}

int OpenClientWindowFromSpec(int window, int hidden)
{
    const WindowSpec& s = ClientWindowSpec(window);
    return OpenClientWindow(window, s.width, s.height, s.title, s.placement, s.titleButtons, hidden);
}

void ShowClientWindow(int window)
{
    if (!IsClientWindowOpen(window)) return;
    ShowWindow(g_gui.windows[window], SW_SHOW);
    UpdateWindow(g_gui.windows[window]);
}

void CloseClientWindow(int window)
{
    if (!IsClientWindowOpen(window)) return;
    HWND h = g_gui.windows[window];
    bool owned = GetWindow(h, GW_OWNER) != nullptr;
    // The number is cleared before DestroyWindow, so messages sent during destruction map to -1
    // and store no focus.
    g_gui.windows[window] = nullptr;
    // A stale parent is cleared whether it is the window itself or one of its containers.
    if (g_gui.parentWindow == window) {
        g_gui.parent = nullptr;
        g_gui.parentWindow = -1;
    }
    DestroyWindow(h);
    ForgetControlsOf(window);
    g_gui.shortcutItem[window] = -1;
    g_gui.lastFocus[window] = nullptr;
    // The owner is read before destruction, because it can no longer be asked afterwards.
    if (owned && g_gui.windows[kChatWindow]) SetActiveWindow(g_gui.windows[kChatWindow]);
}

int IsClientWindowOpen(int window)
{
    // A handle destroyed by other means counts as closed because of the IsWindow test.
    return ValidWindow(window) && g_gui.windows[window] && IsWindow(g_gui.windows[window]) ? 1 : 0;
}

void ActivateClientWindow(int window)
{
    if (!IsClientWindowOpen(window)) return;
    // Both calls: SetForegroundWindow brings the window forward at system level, and
    // SetActiveWindow activates it within this thread.
    SetForegroundWindow(g_gui.windows[window]);
    SetActiveWindow(g_gui.windows[window]);
}

HWND ClientWindowHandle(int window) { return IsClientWindowOpen(window) ? g_gui.windows[window] : nullptr; }

void UseWindowForControls(int window)
{
    if (!IsClientWindowOpen(window)) return;
    g_gui.parent = g_gui.windows[window];
    g_gui.parentWindow = window;
}

void UseContainerForControls(int container)
{
    if (!ControlExists(container) || g_gui.controls[container].kind != kKindContainer) return;
    g_gui.parent = g_gui.controls[container].hwnd;
    // Controls made inside a container are recorded under the container's top-level window, so
    // they are forgotten when that window closes.
    g_gui.parentWindow = g_gui.controls[container].window;
}

// ---- Controls ------------------------------------------------------------

int CreateControl(const ControlSpec& spec, int image)
{
    int n = spec.number;
    if (!ValidControl(n) || !g_gui.parent || !IsWindow(g_gui.parent)) return 0;
    // Any control already using this number is destroyed first.
    FreeControl(n);
    // STATIC is the default class; kKindText and kKindImage keep it.
    const char* cls = "STATIC";
    const char* text = spec.text ? spec.text : "";
    DWORD style = WS_CHILD | ((spec.flags & kFlagHidden) ? 0 : WS_VISIBLE);
    DWORD ex = 0;
    switch (spec.kind) {
        case kKindRichText:
            cls = g_gui.richEdit2 ? "RichEdit20A" : "RICHEDIT";
            style |= ES_MULTILINE | WS_VSCROLL | ES_AUTOVSCROLL | WS_TABSTOP;
            if (spec.flags & kFlagReadOnly) style |= ES_READONLY;
            if (spec.flags & kFlagMultiInput) style |= ES_WANTRETURN;
            ex = WS_EX_CLIENTEDGE;
            break;
        case kKindTextField:
        case kKindPasswordField:
            cls = "EDIT";
            style |= ES_AUTOHSCROLL | WS_TABSTOP;
            if (spec.kind == kKindPasswordField) style |= ES_PASSWORD;
            if (spec.flags & kFlagUpperCase) style |= ES_UPPERCASE;
            ex = WS_EX_CLIENTEDGE;
            break;
        case kKindIpField:
            cls = WC_IPADDRESSA;
            style |= WS_TABSTOP;
            break;
        case kKindCheckBox:
            cls = "BUTTON";
            style |= BS_AUTOCHECKBOX | WS_TABSTOP;
            break;
        case kKindDropDown:
            cls = "COMBOBOX";
            style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
            break;
        case kKindList:
            cls = WC_LISTVIEWA;
            style |= LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP;
            ex = WS_EX_CLIENTEDGE;
            // A list's text becomes its column header below, not its window text.
            text = "";
            break;
        case kKindGroupFrame:
            cls = "BUTTON";
            style |= BS_GROUPBOX;
            break;
        case kKindText:
            style |= (spec.flags & kFlagCentred) ? SS_CENTER : SS_LEFT;
            break;
        case kKindImage:
            style |= SS_BITMAP | SS_CENTERIMAGE;
            if (spec.flags & kFlagSunken) ex = WS_EX_CLIENTEDGE;
            text = "";
            break;
        case kKindButton:
            cls = "BUTTON";
            style |= ((spec.flags & kFlagDefault) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP;
            break;
        case kKindImageButton:
            cls = "BUTTON";
            style |= BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP;
            text = "";
            break;
        case kKindContainer:
            cls = kContainerClass;
            ex = WS_EX_CONTROLPARENT | ((spec.flags & kFlagSunken) ? WS_EX_CLIENTEDGE : 0);
            text = "";
            break;
        default:
            return 0;
    }
    // The control ID 1000 + n is how ControlNumberOf later maps notifications back to n.
    HWND h = CreateWindowExA(ex, cls, text, style, spec.x, spec.y, spec.width, spec.height, g_gui.parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlIdBase + n)),
                             GetModuleHandleA(nullptr), nullptr);
    if (!h) return 0;
    ControlSlot& s = g_gui.controls[n];
    s.hwnd = h;
    s.kind = spec.kind;
    s.window = g_gui.parentWindow;
    SetControlFont(n, spec.font);
    switch (spec.kind) {
        case kKindRichText:
            // Words wrap at the control's own width.
            SendMessageA(h, EM_SETTARGETDEVICE, 0, 0);
            if (const FontSpec* f = FindFontSpec(spec.font)) {
                // Exact points for the character formats read back later.
                CHARFORMAT2A cf = {};
                cf.cbSize = sizeof cf;
                cf.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD;
                lstrcpynA(cf.szFaceName, f->face, LF_FACESIZE);
                cf.yHeight = f->points * 20;
                cf.dwEffects = f->bold ? CFE_BOLD : 0;
                SendMessageA(h, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
                // SCF_DEFAULT covers text typed or streamed later, and SCF_ALL covers text already
                // present.
                SendMessageA(h, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
            }
            break;
        case kKindList: {
            ListView_SetExtendedListViewStyle(h, (spec.flags & kFlagGridLines) ? LVS_EX_GRIDLINES : 0);
            LVCOLUMNA col = {};
            col.mask = LVCF_TEXT | LVCF_WIDTH;
            // A single column 120 pixels wide.
            col.cx = 120;
            col.pszText = const_cast<char*>(spec.text ? spec.text : "");
            SendMessageA(h, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
            // Sized for small icons, with a mask for transparency; the list owns it and destroys
            // it.
            s.images = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                        ILC_COLOR24 | ILC_MASK, 4, 4);
            ListView_SetImageList(h, s.images, LVSIL_SMALL);
            break;
        }
        case kKindImage:
            if (HBITMAP bmp = ImageBitmap(image)) {
                SendMessageA(h, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp));
                // Keep the control at its own size, the picture centred in it.
                SetWindowPos(h, nullptr, 0, 0, spec.width, spec.height, SWP_NOMOVE | SWP_NOZORDER);
            }
            break;
        case kKindImageButton:
            if (HBITMAP bmp = ImageBitmap(image))
                SendMessageA(h, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp));
            break;
        default:
            break;
    }
    // Always called, even with system colours, so the slot's colours are set and any old brush is
    // dropped.
    SetControlColours(n, spec.back, spec.fore);
    // EM_LIMITTEXT is sent whatever the control's kind.
    if (spec.maxLength > 0) SetControlMaxLength(n, spec.maxLength);
    if (spec.flags & kFlagDisabled) EnableWindow(h, FALSE);
    return 1;
}

int CreateStatusBar(int window)
{
    if (!IsClientWindowOpen(window)) return 0;
    // A second call replaces the old bar.
    if (g_gui.statusBars[window]) DestroyWindow(g_gui.statusBars[window]);
    // Zero size is enough, because a status bar positions itself along the bottom of its parent.
    HWND h = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, g_gui.windows[window],
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId)), GetModuleHandleA(nullptr),
                             nullptr);
    if (!h) return 0;
    // Without a theme of its own the bar takes the background colour.
    SetWindowTheme(h, L" ", L" ");
    int right = -1;
    // A single part whose right edge -1 reaches the window's right edge.
    SendMessageA(h, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&right));
    // The bar is kept apart from the control table and has no control number.
    g_gui.statusBars[window] = h;
    return 1;
}

HWND StatusBarHandle(int window) { return ValidWindow(window) ? g_gui.statusBars[window] : nullptr; }

void SetStatusBarText(int window, const std::string& text, int centred)
{
    HWND h = StatusBarHandle(window);
    if (!h) return;
    // A leading tab centres the text of a status bar field.
    std::string t = centred ? "\t" + text : text;
    SendMessageA(h, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(t.c_str()));
}

void SetStatusBarColour(int window, uint32_t colour)
{
    if (HWND h = StatusBarHandle(window)) {
        SendMessageA(h, SB_SETBKCOLOR, 0, static_cast<LPARAM>(colour));
        InvalidateRect(h, nullptr, TRUE);
    }
}

std::string GetStatusBarText(int window)
{
    HWND h = StatusBarHandle(window);
    if (!h) return "";
    // The low word is the length; the high word holds the text's drawing type.
    LRESULT len = LOWORD(SendMessageA(h, SB_GETTEXTLENGTHA, 0, 0));
    std::string t(static_cast<size_t>(len) + 1, '\0');
    SendMessageA(h, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(&t[0]));
    t.resize(static_cast<size_t>(len));
    // Only one leading tab is removed, which undoes SetStatusBarText's centring, so text read back
    // matches text written.
    if (!t.empty() && t[0] == '\t') t.erase(0, 1);
    return t;
}

int ControlExists(int control)
{
    return ValidControl(control) && g_gui.controls[control].hwnd && IsWindow(g_gui.controls[control].hwnd) ? 1 : 0;
}

HWND ControlHandle(int control) { return ControlExists(control) ? g_gui.controls[control].hwnd : nullptr; }

void FreeControl(int control)
{
    if (!ValidControl(control)) return;
    // The slot is also cleared when the window is already gone, so the number becomes free.
    if (g_gui.controls[control].hwnd && IsWindow(g_gui.controls[control].hwnd))
        DestroyWindow(g_gui.controls[control].hwnd);
    ForgetControl(control);
}

void SetControlText(int control, const std::string& text)
{
    HWND h = ControlHandle(control);
    if (!h) return;
    if (g_gui.controls[control].kind == kKindIpField) {
        // Four dot-separated decimal numbers; a missing or non-numeric part is 0.
        int part[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            for (char c : TextField(text, i + 1, '.')) {
                if (c < '0' || c > '9') {
                    part[i] = 0;
                    break;
                }
                // Each digit is clamped as it arrives: "300" gives 3, then 30, then min(255, 300)
                // = 255. A non-digit anywhere sets the whole part to 0, even after digits.
                part[i] = std::min(255, part[i] * 10 + (c - '0'));
            }
        SendMessageA(h, IPM_SETADDRESS, 0, MAKEIPADDRESS(part[0], part[1], part[2], part[3]));
        return;
    }
    if (g_gui.controls[control].kind == kKindRichText) {
        StreamPlainText(h, text, false);
        return;
    }
    // Every other kind takes the text as its window text.
    SetWindowTextA(h, text.c_str());
}

std::string GetControlText(int control)
{
    HWND h = ControlHandle(control);
    if (!h) return "";
    if (g_gui.controls[control].kind == kKindIpField) {
        DWORD a = 0;
        SendMessageA(h, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&a));
        return std::to_string(FIRST_IPADDRESS(a)) + "." + std::to_string(SECOND_IPADDRESS(a)) + "." +
               std::to_string(THIRD_IPADDRESS(a)) + "." + std::to_string(FOURTH_IPADDRESS(a));
    }
    return RawText(h);
}

void AppendControlText(int control, const std::string& text)
{
    HWND h = ControlHandle(control);
    if (!h) return;
    if (g_gui.controls[control].kind == kKindRichText) {
        // Inside the control a line break is one character.
        GETTEXTLENGTHEX q = {GTL_NUMCHARS, CP_ACP};
        LONG end = static_cast<LONG>(SendMessageA(h, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&q), 0));
        // Moves the selection to the end. It stays there after the insert, so the caret ends after
        // the appended text.
        CHARRANGE at = {end, end};
        SendMessageA(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
        StreamPlainText(h, text, true);
        return;
    }
    LRESULT end = SendMessageA(h, WM_GETTEXTLENGTH, 0, 0);
    SendMessageA(h, EM_SETSEL, static_cast<WPARAM>(end), end);
    // FALSE: the insert is not kept for undo.
    SendMessageA(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

int GetControlLineCount(int control)
{
    HWND h = ControlHandle(control);
    return h ? static_cast<int>(SendMessageA(h, EM_GETLINECOUNT, 0, 0)) : 0;
}

std::string GetControlLine(int control, int line)
{
    HWND h = ControlHandle(control);
    // An out-of-range line gives an empty string without sending EM_GETLINE.
    if (!h || line < 0 || line >= GetControlLineCount(control)) return "";
    LRESULT start = SendMessageA(h, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    LRESULT len = SendMessageA(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
    // EM_GETLINE: the first word of the buffer holds its size.
    std::string buf(static_cast<size_t>(len) + 4, '\0');
    WORD size = static_cast<WORD>(buf.size());
    memcpy(&buf[0], &size, sizeof size);
    LRESULT got = SendMessageA(h, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&buf[0]));
    buf.resize(static_cast<size_t>(got > len ? len : got));
    while (!buf.empty() && (buf.back() == '\r' || buf.back() == '\n')) buf.pop_back();
    return buf;
}

void SetControlFont(int control, int font)
{
    HWND h = ControlHandle(control);
    if (!h) return;
    WPARAM f = reinterpret_cast<WPARAM>(LookFontHandle(font));
    // TRUE redraws the control with the new font at once.
    SendMessageA(h, WM_SETFONT, f, TRUE);
    // The IP field keeps its four number boxes' fonts apart.
    if (g_gui.controls[control].kind == kKindIpField)
        for (HWND part = GetWindow(h, GW_CHILD); part; part = GetWindow(part, GW_HWNDNEXT))
            SendMessageA(part, WM_SETFONT, f, TRUE);
}

void SetControlColours(int control, uint32_t back, uint32_t fore)
{
    HWND h = ControlHandle(control);
    if (!h) return;
    ControlSlot& s = g_gui.controls[control];
    s.back = back;
    s.fore = fore;
    // The old brush is dropped, so the next WM_CTLCOLOR paint builds one in the new background
    // colour.
    s.brush.Reset();
    switch (s.kind) {
        case kKindRichText:
            // Rich text and report lists do not use WM_CTLCOLOR, so they are told their colours
            // directly; other kinds are painted through ColourReply.
            if (back != kSystemColour) SendMessageA(h, EM_SETBKGNDCOLOR, 0, back);
            if (fore != kSystemColour) {
                SetCharColour(h, fore, SCF_DEFAULT);
                SetCharColour(h, fore, SCF_ALL);
            }
            break;
        case kKindList:
            if (back != kSystemColour) {
                SendMessageA(h, LVM_SETBKCOLOR, 0, back);
                // The text background matches the list background, so item text does not show
                // boxes of another colour.
                SendMessageA(h, LVM_SETTEXTBKCOLOR, 0, back);
            }
            if (fore != kSystemColour) SendMessageA(h, LVM_SETTEXTCOLOR, 0, fore);
            break;
        default:
            break;
    }
    InvalidateRect(h, nullptr, TRUE);
}

void SetControlMaxLength(int control, int length)
{
    if (HWND h = ControlHandle(control)) SendMessageA(h, EM_LIMITTEXT, static_cast<WPARAM>(length), 0);
}

int GetControlState(int control)
{
    HWND h = ControlHandle(control);
    if (!h) return 0;
    switch (g_gui.controls[control].kind) {
        case kKindCheckBox:
            return SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
        case kKindDropDown:
            return static_cast<int>(SendMessageA(h, CB_GETCURSEL, 0, 0));
        case kKindList:
            // Searching from -1 starts at the first item, so this is the selected item or -1.
            // Setting a list's state does nothing.
            return static_cast<int>(SendMessageA(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        default:
            return 0;
    }
}

void SetControlState(int control, int state)
{
    HWND h = ControlHandle(control);
    if (!h) return;
    switch (g_gui.controls[control].kind) {
        case kKindCheckBox:
            SendMessageA(h, BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        case kKindDropDown:
            // -1 clears the drop-down's selection.
            SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(state), 0);
            break;
        default:
            break;
    }
}

void EnableControl(int control, int enabled)
{
    if (HWND h = ControlHandle(control)) EnableWindow(h, enabled ? TRUE : FALSE);
}

int IsControlEnabled(int control)
{
    HWND h = ControlHandle(control);
    return h && IsWindowEnabled(h) ? 1 : 0;
}

void ShowControl(int control, int visible)
{
    if (HWND h = ControlHandle(control)) ShowWindow(h, visible ? SW_SHOW : SW_HIDE);
}

int IsControlVisible(int control)
{
    HWND h = ControlHandle(control);
    // Reads the control's own style, so a shown control in a hidden window still counts as
    // visible.
    return h && (GetWindowLongPtrA(h, GWL_STYLE) & WS_VISIBLE) ? 1 : 0;
}

void SetControlFocus(int control)
{
    if (HWND h = ControlHandle(control)) SetFocus(h);
}

int GetFocusedControl()
{
    HWND f = GetFocus();
    // The focus may sit in a part of a control (the IP field's number boxes).
    while (f) {
        int n = ControlNumberOf(f);
        if (n >= 0) return n;
        f = GetParent(f);
    }
    return -1;
}

void AddControlItem(int control, const std::string& text, int image)
{
    HWND h = ControlHandle(control);
    if (!h) return;
    ControlSlot& s = g_gui.controls[control];
    if (s.kind == kKindDropDown) {
        SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    } else if (s.kind == kKindList) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        // New items always go at the end.
        item.iItem = static_cast<int>(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0));
        item.pszText = const_cast<char*>(text.c_str());
        // When this gives -1, the item has no icon.
        int index = ListImageIndex(s, image);
        if (index >= 0) {
            item.mask |= LVIF_IMAGE;
            item.iImage = index;
        }
        SendMessageA(h, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
}

void ClearControlItems(int control)
{
    HWND h = ControlHandle(control);
    if (!h) return;
    if (g_gui.controls[control].kind == kKindDropDown) SendMessageA(h, CB_RESETCONTENT, 0, 0);
    // The list's image list and its image numbers stay, so icons already added are reused by later
    // items.
    if (g_gui.controls[control].kind == kKindList) SendMessageA(h, LVM_DELETEALLITEMS, 0, 0);
}

void DeleteControlItem(int control, int item)
{
    HWND h = ControlHandle(control);
    // Out-of-range items are ignored here rather than left to the control.
    if (!h || item < 0 || item >= CountControlItems(control)) return;
    if (g_gui.controls[control].kind == kKindDropDown) SendMessageA(h, CB_DELETESTRING, static_cast<WPARAM>(item), 0);
    if (g_gui.controls[control].kind == kKindList) SendMessageA(h, LVM_DELETEITEM, static_cast<WPARAM>(item), 0);
}

int CountControlItems(int control)
{
    HWND h = ControlHandle(control);
    if (!h) return 0;
    if (g_gui.controls[control].kind == kKindDropDown) return static_cast<int>(SendMessageA(h, CB_GETCOUNT, 0, 0));
    if (g_gui.controls[control].kind == kKindList) return static_cast<int>(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0));
    return 0;
}

std::string GetControlItemText(int control, int item)
{
    HWND h = ControlHandle(control);
    if (!h || item < 0 || item >= CountControlItems(control)) return "";
    if (g_gui.controls[control].kind == kKindDropDown) {
        LRESULT len = SendMessageA(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
        std::string t(static_cast<size_t>(len) + 1, '\0');
        SendMessageA(h, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&t[0]));
        t.resize(static_cast<size_t>(len));
        return t;
    }
    // List text longer than 511 characters is cut to fit the buffer.
    char buf[512] = {};
    LVITEMA li = {};
    li.iSubItem = 0;
    li.pszText = buf;
    li.cchTextMax = sizeof buf;
    SendMessageA(h, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&li));
    return buf;
}

// ---- Message boxes -------------------------------------------------------

namespace {

// The windows this call disabled, so only those are enabled again.
struct DisabledWindows {
    HWND owner;
    std::vector<HWND> list;
};

BOOL CALLBACK DisableOne(HWND h, LPARAM p)
{
    DisabledWindows* d = reinterpret_cast<DisabledWindows*>(p);
    // Only top-level windows of this thread are enumerated. The owner is left to MessageBoxA, and
    // windows that were already hidden or disabled are left untouched.
    if (h != d->owner && IsWindowVisible(h) && IsWindowEnabled(h)) {
        EnableWindow(h, FALSE);
        d->list.push_back(h);
    }
    return TRUE;
}

// A box owned by the foreground window when that window is the program's;
// the program's other visible windows are disabled while it is open.
int ClientMessageBox(const std::string& text, const char* title, UINT flags)
{
    HWND fg = GetForegroundWindow();
    DWORD pid = 0;
    // pid stays 0 when there is no foreground window, so the box then has no owner.
    if (fg) GetWindowThreadProcessId(fg, &pid);
    // The control that has the focus now gets it back when the box closes,
    // also when the focus leaves it before the box takes the activation.
    if (HWND f = GetFocus()) {
        HWND top = GetAncestor(f, GA_ROOT);
        int w = WindowNumberOf(top);
        if (w >= 0) RememberFocus(w, top);
    }
    DisabledWindows d;
    // The box gets an owner only when the foreground window belongs to this process; otherwise it
    // has none, and all visible windows of the thread are disabled.
    d.owner = pid == GetCurrentProcessId() ? fg : nullptr;
    EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&d));
    int r = MessageBoxA(d.owner, text.c_str(), title, flags);
    for (HWND h : d.list)
        if (IsWindow(h)) EnableWindow(h, TRUE);
    return r;
}

}  // namespace

void ShowError(const std::string& text) { ClientMessageBox(text, "Fehler!", MB_OK | MB_ICONERROR); }
void ShowNotice(const std::string& text) { ClientMessageBox(text, "Hinweis!", MB_OK | MB_ICONINFORMATION); }
void ShowWarning(const std::string& text) { ClientMessageBox(text, "Warnung", MB_OK | MB_ICONWARNING); }

int AskYesNo(const std::string& title, const std::string& text)
{
    // No, or any other result, gives 0.
    return ClientMessageBox(text, title.c_str(), MB_YESNO | MB_ICONINFORMATION) == IDYES ? 1 : 0;
}
