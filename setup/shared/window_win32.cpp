/*
 * Builds windows from tables. CreateTopWindow grows a client size to a full frame and centres it.
 * CreateControls walks ControlRow entries, looking up each kind in kKinds for its class and styles
 * and finding each row's parent among numbered controls made earlier, while FontSet hands out
 * fonts by slot and falls back to the system's dialog font. RunModalLoop pumps messages for one
 * window while its owner is disabled; EndModalLoop sets the flag the loop checks and posts WM_NULL
 * so the waiting GetMessage returns. StreamInFile fills a rich edit control through ReadFileChunk.
 * The only shared state is function statics made on first use: the white brush and the rich edit
 * class name.
 */
#include "window_win32.h"

#include <commctrl.h>
#include <richedit.h>

#include <utility>

namespace {

HINSTANCE Module() { return GetModuleHandleA(nullptr); }

// What each kind of control is made of.
struct KindInfo {
    ControlType type;
    const char* className;  // nullptr: the row names it (panels)
    DWORD style;
    DWORD exStyle;
};

constexpr DWORD kEditStyle = ES_AUTOHSCROLL | WS_TABSTOP;
constexpr DWORD kReadOnlyStyle = ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL | WS_TABSTOP;

// KindOf searches this table in order, so a ControlType missing from it makes CreateControl fail.
// Rows with a null class take their class from the row, or, for rich text, from RichEditClass.
const KindInfo kKinds[] = {
    {ControlType::kText, "Static", SS_LEFT, 0},
    {ControlType::kTextCentred, "Static", SS_CENTER, 0},
    {ControlType::kTextRight, "Static", SS_RIGHT, 0},
    {ControlType::kLink, "Static", SS_LEFT | SS_NOTIFY, 0},
    {ControlType::kFrame, "Static", 0, WS_EX_STATICEDGE},
    {ControlType::kEtchedLine, "Static", SS_ETCHEDHORZ, 0},
    {ControlType::kIcon, "Static", SS_ICON, 0},
    {ControlType::kBitmap, "Static", SS_BITMAP, 0},
    {ControlType::kGroupBox, "Button", BS_GROUPBOX, 0},
    {ControlType::kButton, "Button", BS_PUSHBUTTON | WS_TABSTOP, 0},
    {ControlType::kDefaultButton, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {ControlType::kCheck, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {ControlType::kRadioFirst, "Button", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0},
    {ControlType::kRadio, "Button", BS_AUTORADIOBUTTON, 0},
    {ControlType::kField, "Edit", kEditStyle, WS_EX_CLIENTEDGE},
    {ControlType::kPasswordField, "Edit", kEditStyle | ES_PASSWORD, WS_EX_CLIENTEDGE},
    {ControlType::kReadOnlyText, "Edit", kReadOnlyStyle, WS_EX_CLIENTEDGE},
    {ControlType::kRichText, nullptr, kReadOnlyStyle, WS_EX_CLIENTEDGE},
    {ControlType::kDropList, "ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0},
    {ControlType::kList, "ListBox", WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE},
    {ControlType::kTree, WC_TREEVIEWA, WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
     WS_EX_CLIENTEDGE},
    {ControlType::kProgress, PROGRESS_CLASSA, 0, 0},
    {ControlType::kStatusBar, STATUSCLASSNAMEA, 0, 0},
    {ControlType::kPanel, nullptr, 0, 0},
    {ControlType::kControlPanel, nullptr, 0, WS_EX_CONTROLPARENT},
    {ControlType::kFramedControlPanel, nullptr, 0, WS_EX_CONTROLPARENT | WS_EX_STATICEDGE},
};

const KindInfo* KindOf(ControlType type)
{
    for (const KindInfo& k : kKinds)
        if (k.type == type) return &k;
    return nullptr;
}

// ---- rich-edit stream-in ----

DWORD CALLBACK ReadFileChunk(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* got)
{
    DWORD read = 0;
    // EM_STREAMIN calls this repeatedly with the file handle as cookie. A read of 0 bytes at end
    // of file ends the stream, and a nonzero return reports a read error.
    const BOOL ok = ReadFile(reinterpret_cast<HANDLE>(cookie), buffer, static_cast<DWORD>(wanted), &read, nullptr);
    *got = static_cast<LONG>(read);
    return ok ? 0 : 1;
}

bool EndsInRtf(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    // The dot must come after the last backslash, so "C:\docs.rtf\readme" is not taken as RTF. The
    // comparison is locale-invariant and ignores case, so ".Rtf" matches.
    return dot != std::string::npos && path.find('\\', dot) == std::string::npos &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str() + dot + 1, -1, "RTF", -1) == CSTR_EQUAL;
}

}  // namespace

// ---- Classes and top-level windows ----

bool RegisterWindowClass(const char* name, WNDPROC procedure, HBRUSH background, HICON icon)
{
    WNDCLASSA wc = {};
    // An existing class of this module is reused as it is: a later call with another procedure,
    // brush or icon changes nothing.
    if (GetClassInfoA(Module(), name, &wc)) return true;
    wc.lpfnWndProc = procedure;
    wc.hInstance = Module();
    wc.hIcon = icon;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    // A class registered between the check and this call still counts as success.
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CreateTopWindow(const TopWindowSpec& spec)
{
    RECT r = {0, 0, spec.innerWidth, spec.innerHeight};
    AdjustWindowRectEx(&r, spec.style, FALSE, spec.exStyle);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // The rectangle the window is centred over: the owner's, a rectangle
    // of the window's size at the given place, or the screen.
    RECT over = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // An owner's rectangle is used first. Without an owner, or when its rectangle cannot be read,
    // ownerlessAt gives a window-sized rectangle, so centring yields x + (width - width) / 2 = x,
    // exactly that corner. Otherwise the screen is used.
    if ((!spec.owner || !GetWindowRect(spec.owner, &over)) && spec.ownerlessAt)
        over = {spec.ownerlessAt->x, spec.ownerlessAt->y, spec.ownerlessAt->x + width, spec.ownerlessAt->y + height};
    // For example, a 600-wide window over a 1920-wide screen gets x = (1920 - 600) / 2 = 660. A
    // window larger than the rectangle gets a negative offset.
    const int x = over.left + (over.right - over.left - width) / 2;
    const int y = over.top + (over.bottom - over.top - height) / 2;
    return CreateWindowExA(spec.exStyle, spec.className, spec.title.c_str(), spec.style, x, y, width, height,
                           spec.owner, nullptr, Module(), spec.param);
}

// ---- Header panels and the program's icon ----

HBRUSH WhitePanelBrush()
{
    // Made on the first call and kept until program exit, so classes registered with it as
    // background never see it deleted.
    static const ScopedBrush white(CreateSolidBrush(RGB(255, 255, 255)));
    return white.Get();
}

LRESULT WhitePanelTextColour(WPARAM wp)
{
    // Only the text background is set here; the returned brush paints the rest of the static
    // control.
    SetBkColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 255));
    return reinterpret_cast<LRESULT>(WhitePanelBrush());
}

LRESULT CALLBACK WhitePanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_CTLCOLORSTATIC) return WhitePanelTextColour(wp);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

bool RegisterWhitePanelClass(const char* name, WNDPROC procedure)
{
    return RegisterWindowClass(name, procedure, WhitePanelBrush());
}

HICON LoadProgramIcon(HINSTANCE module)
{
    return static_cast<HICON>(LoadImageA(module ? module : Module(), MAKEINTRESOURCEA(1), IMAGE_ICON, 32, 32, 0));
}

// ---- Controls ----

HFONT PointFont(const char* face, int points, bool bold, BYTE charset)
{
    const ScopedWindowDc screen(nullptr);
    // Falls back to 96 dpi when the screen DC cannot be had. The negative height asks for
    // character height rather than cell height: 9 points at 96 dpi is MulDiv(9, 96, 72) = 12,
    // passed as -12.
    const int dpi = screen.Get() ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 96;
    return CreateFontA(-MulDiv(points, dpi, 72), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, charset,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

int FontSet::Add(const char* face, int points, bool bold, BYTE charset)
{
    // A null font is still stored so that later slots keep their numbers; Get falls back for that
    // slot.
    fonts_.emplace_back(PointFont(face, points, bold, charset));
    // Slots count from 1: the first Add returns 1.
    return static_cast<int>(fonts_.size());
}

HFONT FontSet::Get(int slot) const
{
    // Slot 0, negative slots, slots past the end and slots whose font failed all get
    // DEFAULT_GUI_FONT.
    if (slot >= 1 && static_cast<std::size_t>(slot) <= fonts_.size() && fonts_[slot - 1]) return fonts_[slot - 1].Get();
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HWND CreateControl(HWND parent, const ControlRow& row, const FontSet* fonts)
{
    const KindInfo* kind = KindOf(row.type);
    if (!kind) return nullptr;
    const char* cls = row.className ? row.className : kind->className;
    if (!cls && row.type == ControlType::kRichText) cls = RichEditClass();
    if (!cls) return nullptr;
    // The row's id becomes the child's control number through the HMENU argument.
    HWND control = CreateWindowExA(kind->exStyle, cls, row.text.c_str(),
                                   WS_CHILD | WS_VISIBLE | kind->style | row.style, row.x, row.y, row.w, row.h, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), Module(), nullptr);
    // kOwnFont skips WM_SETFONT. Without a FontSet, every slot gets the dialog font. FALSE means
    // no redraw, since the control is new.
    if (control && row.font != kOwnFont) {
        HFONT font = fonts ? fonts->Get(row.font) : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return control;
}

bool CreateControls(HWND window, const ControlRow* rows, std::size_t count, const FontSet* fonts,
                    std::vector<HWND>* made)
{
    // Only controls with a nonzero id are recorded, so a row's parent must be a numbered control
    // made in an earlier row. A later or failed one leaves parent null and the row fails.
    std::vector<std::pair<int, HWND>> parents;  // the numbered controls made so far
    if (made) made->assign(count, nullptr);
    bool all = true;
    for (std::size_t i = 0; i < count; ++i) {
        const ControlRow& row = rows[i];
        HWND parent = row.parent == 0 ? window : nullptr;
        for (const auto& p : parents)
            if (row.parent != 0 && p.first == row.parent) parent = p.second;
        HWND control = parent ? CreateControl(parent, row, fonts) : nullptr;
        if (!control) {
            all = false;
            // A failed row is skipped rather than ending the walk. Its children then fail too,
            // since it was never recorded.
            continue;
        }
        if (row.id != 0) parents.emplace_back(row.id, control);
        if (made) (*made)[i] = control;
    }
    return all;
}

const char* RichEditClass()
{
    // The lambda runs once, so the class name is fixed for the program's life and the loaded
    // library stays loaded. When neither library loads, "RICHEDIT" is still returned.
    static const char* const cls = [] {
        if (LoadLibraryA("riched20.dll")) return "RichEdit20A";
        LoadLibraryA("riched32.dll");
        return "RICHEDIT";
    }();
    return cls;
}

// ---- The modal loop ----

bool RunModalLoop(const ModalLoop& loop)
{
    // The owner is disabled, and later re-enabled, only when it was enabled and is not the window
    // itself. An owner that an outer loop already disabled is therefore left for that loop to
    // enable.
    const bool disabled = loop.owner && loop.owner != loop.window && IsWindowEnabled(loop.owner);
    if (disabled) EnableWindow(loop.owner, FALSE);
    if (loop.start) loop.start(loop.context);
    MSG msg = {};
    bool ended = true;
    // The flag is checked only between messages: a done set inside a handler ends the loop once
    // GetMessage returns, which is why EndModalLoop posts WM_NULL.
    while (!(loop.done && *loop.done) && IsWindow(loop.window)) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        // GetMessage returns 0 for WM_QUIT and -1 on failure; both end the loop with ended set to
        // false.
        if (got <= 0) {
            ended = false;
            break;
        }
        const bool ours = msg.hwnd == loop.window || IsChild(loop.window, msg.hwnd);
        // Messages for the modal window or its children go through IsDialogMessage for keyboard
        // navigation and are dispatched only when it did not handle them. Other windows' messages
        // are dispatched unless they are user input and dropOtherInput is set.
        if (ours ? !IsDialogMessageA(loop.window, &msg) : !(loop.dropOtherInput && IsUserInputMessage(msg.message))) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (loop.afterMessage) loop.afterMessage(loop.context);
    }
    if (disabled) {
        EnableWindow(loop.owner, TRUE);
        SetForegroundWindow(loop.owner);
    }
    if (!ended && msg.message == WM_QUIT) PostQuitMessage(static_cast<int>(msg.wParam));
    return ended;
}

void WakeLoop(HWND window) { PostMessageA(window, WM_NULL, 0, 0); }

void EndModalLoop(HWND window, bool& done)
{
    done = true;
    WakeLoop(window);
}

bool IsUserInputMessage(UINT msg)
{
    // Three ranges: keyboard, client-area mouse and non-client mouse. For example,
    // WM_NCLBUTTONDOWN falls in the third.
    return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) ||
           (msg >= WM_NCMOUSEMOVE && msg <= WM_NCXBUTTONDBLCLK);
}

// ---- Boxes, texts, stream-in ----

int ShowMessageBox(HWND owner, const std::string& title, const std::string& text, UINT flags)
{
    return MessageBoxA(owner, text.c_str(), title.c_str(), flags);
}

std::string WindowTextOf(HWND window)
{
    if (!window) return std::string();
    int n = GetWindowTextLengthA(window);
    // One extra char holds the terminator GetWindowText writes. The string is then cut to the
    // count actually copied, which can be shorter than the length first reported.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    n = GetWindowTextA(window, &text[0], n + 1);
    text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return text;
}

std::string WipedFieldText(HWND window, int id)
{
    HWND field = GetDlgItem(window, id);
    // For a missing field, GetDlgItem gives null and the length is 0, so an empty string comes
    // back. Only the vector is zeroed; the returned string keeps the text.
    std::vector<char> area(static_cast<size_t>(GetWindowTextLengthA(field)) + 1, '\0');
    const int n = GetWindowTextA(field, area.data(), static_cast<int>(area.size()));
    std::string text(area.data(), n > 0 ? static_cast<size_t>(n) : 0);
    SecureZeroMemory(area.data(), area.size());
    return text;
}

bool StreamInFile(HWND editor, const std::string& path)
{
    ScopedFile f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!f) return false;
    // The control's own limit (32,767 characters) would cut long texts.
    SendMessageA(editor, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    EDITSTREAM stream = {};
    // The handle stays open only until f leaves scope at return; EM_STREAMIN is sent and completes
    // before that.
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(f.Get());
    stream.pfnCallback = ReadFileChunk;
    // The format is chosen by extension only. The true returned says the file opened, not that the
    // stream succeeded.
    SendMessageA(editor, EM_STREAMIN, EndsInRtf(path) ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    return true;
}
