// windriver.exe: the test driver as a command for scripts.
//   windriver VERB TARGET [ARGS]
// TARGET is a top-level window's exact title, or @HEX for a window handle
// (as printed by "list"). Texts go to stdout as raw Windows-1252 bytes.
// Exit code 0 on success, 3 when the window, control or box was not found or
// the action failed, 2 on bad usage. Never 1: that is what Wine gives when it
// did not start the program at all, so callers may start it again.
//
//   list TITLE                   handles and process ids of all windows with that title
//   find TARGET [ms]             waits for the window
//   gone TARGET [ms]             waits until no such window exists
//   text TARGET ID               text of control ID (ID 0: the window's own title)
//   settext TARGET ID TEXT       sets a control's text
//   click TARGET ID              clicks button ID
//   close TARGET                 close box
//   state TARGET ID              "enabled visible checked" as 0/1 each
//   rect TARGET [ID]             screen position and size of the client area: x y w h
//   focus TARGET                 the control IDs of the window that has the keyboard focus in
//                                TARGET's thread and of its parents below TARGET, blank-separated
//                                ("0": TARGET itself); fails when the focus is not in TARGET
//   send TARGET ID MSG WP LP     SendMessage to a control (ID 0: the window), prints the result
//   post TARGET ID MSG WP LP     PostMessage likewise
//   msgbox TITLE [ms] [BUTTON]   waits for a message box, prints its text, presses BUTTON (default IDOK)
//   capture TARGET FILE.bmp      client area as a 24-bit BMP
//   cut TARGET ID:FONT...        of the controls named (static, button, check box, option),
//                                each visible one whose text does not fit it in FONT
//                                ("FACE:POINTS:WEIGHT" or "gui"), one line each:
//                                "ID needed-w needed-h room-w room-h TEXT"
#include "windriver.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kFailed = 3;  // not found, or the action failed

const int kDefaultWait = 10000;

HWND Target(const char* spec, int timeoutMs)
{
    if (spec[0] == '@') {
        HWND h = reinterpret_cast<HWND>(static_cast<INT_PTR>(_strtoui64(spec + 1, nullptr, 16)));
        return IsWindow(h) ? h : nullptr;
    }
    return DrvFindWindow(spec, timeoutMs);
}

HWND Control(HWND top, const char* id)
{
    int n = atoi(id);
    return n == 0 ? top : DrvFindControl(top, n);
}

LONG_PTR Num(const char* s) { return static_cast<LONG_PTR>(_strtoi64(s, nullptr, 0)); }

void Out(const std::string& s) { fwrite(s.data(), 1, s.size(), stdout); }

BOOL CALLBACK ListOne(HWND hwnd, LPARAM lp)
{
    const char* title = reinterpret_cast<const char*>(lp);
    char text[512];
    GetWindowTextA(hwnd, text, sizeof text);
    if (lstrcmpA(text, title) == 0) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        printf("@%llx %lu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)), pid);
    }
    return TRUE;
}

// The room a control's text gets: a push button keeps a margin on both
// sides, a check box or option loses its box and the gap after it.
struct TextRoom {
    int width = 0, height = 0;
    UINT format = 0;  // DrawText flags: one line, or wrapped at the width
};

bool RoomOf(HWND ctl, TextRoom* room)
{
    char cls[32] = {};
    GetClassNameA(ctl, cls, sizeof cls);
    const LONG style = GetWindowLongA(ctl, GWL_STYLE);
    RECT rc;
    GetClientRect(ctl, &rc);
    room->width = rc.right - rc.left;
    room->height = rc.bottom - rc.top;
    if (!lstrcmpiA(cls, "Static")) {
        const LONG kind = style & SS_TYPEMASK;
        room->format = (kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT) ? DT_WORDBREAK : DT_SINGLELINE;
        return kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT || kind == SS_SIMPLE ||
               kind == SS_LEFTNOWORDWRAP;
    }
    if (lstrcmpiA(cls, "Button")) return false;
    const LONG kind = style & BS_TYPEMASK;
    room->format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
        room->width -= 2 * 4;
        return true;
    }
    if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON ||
        kind == BS_3STATE || kind == BS_AUTO3STATE) {
        room->width -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
        return true;
    }
    return false;
}

// A font as "FACE:POINTS:WEIGHT" (points converted with the screen's pixels
// per inch, as the programs do), or "gui" for the default GUI font. A font
// handle of another process means nothing here, so the caller names the font.
HFONT FontOf(const std::string& spec, bool* own)
{
    *own = false;
    if (spec == "gui") return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const size_t a = spec.find(':'), b = spec.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) return nullptr;
    HDC screen = GetDC(nullptr);
    const int height = -MulDiv(atoi(spec.c_str() + a + 1), GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    *own = true;
    return CreateFontA(height, 0, 0, 0, atoi(spec.c_str() + b + 1), 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                       spec.substr(0, a).c_str());
}

// "ID needed-w needed-h room-w room-h TEXT" when the visible control's text
// does not fit it in the font named; "" when it fits or is not shown.
std::string CutText(HWND ctl, const std::string& fontSpec)
{
    TextRoom room;
    if (!ctl || !IsWindowVisible(ctl) || !RoomOf(ctl, &room)) return std::string();
    std::string text = DrvGetText(ctl);
    if (text.empty()) return std::string();
    bool own = false;
    HFONT font = FontOf(fontSpec, &own);
    if (!font) return "bad font " + fontSpec + "\n";
    HDC dc = GetDC(ctl);
    HGDIOBJ old = SelectObject(dc, font);
    RECT need = {0, 0, room.width, 0};
    DrawTextA(dc, text.c_str(), -1, &need, room.format | DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(ctl, dc);
    if (own) DeleteObject(font);
    const int w = need.right - need.left, h = need.bottom - need.top;
    if (w <= room.width && h <= room.height) return std::string();
    for (char& c : text)
        if (c == '\n' || c == '\r') c = '|';  // one line per control
    char numbers[64];
    snprintf(numbers, sizeof numbers, "%d %d %d %d %d ", GetDlgCtrlID(ctl), w, h, room.width, room.height);
    return numbers + text + "\n";
}

int Run(int argc, char** argv)
{
    if (argc < 3) return 2;
    const char* verb = argv[1];
    const char* target = argv[2];
    int wait = argc > 3 ? atoi(argv[3]) : kDefaultWait;

    if (!strcmp(verb, "list")) {
        EnumWindows(ListOne, reinterpret_cast<LPARAM>(target));
        return 0;
    }
    if (!strcmp(verb, "msgbox")) {
        std::string text;
        HWND box = DrvWaitMessageBox(target, wait, &text);
        if (!box) return kFailed;
        Out(text);
        DrvPressButton(box, argc > 4 ? atoi(argv[4]) : IDOK);
        return 0;
    }
    if (!strcmp(verb, "gone")) {
        HWND h = Target(target, 0);
        return (!h || DrvWaitGone(h, wait)) ? 0 : kFailed;
    }
    HWND top = Target(target, !strcmp(verb, "find") ? wait : kDefaultWait);
    if (!top) return kFailed;
    if (!strcmp(verb, "find")) return 0;
    if (!strcmp(verb, "close")) {
        DrvClose(top);
        return 0;
    }
    if (!strcmp(verb, "capture") && argc > 3) {
        DrvPixels px;
        return DrvCapture(top, &px) && DrvWriteBmp(px, argv[3]) ? 0 : kFailed;
    }
    if (!strcmp(verb, "cut")) {
        std::string report;
        for (int i = 3; i < argc; ++i) {
            const char* colon = strchr(argv[i], ':');
            if (!colon) return 2;
            report += CutText(DrvFindControl(top, atoi(argv[i])), colon + 1);
        }
        Out(report);
        return 0;
    }
    if (!strcmp(verb, "focus")) {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info)) return kFailed;
        HWND f = info.hwndFocus;
        if (!f || (f != top && !IsChild(top, f))) return kFailed;
        if (f == top) {
            Out("0\n");
            return 0;
        }
        std::string ids;
        for (; f && f != top; f = GetParent(f)) ids += (ids.empty() ? "" : " ") + std::to_string(GetDlgCtrlID(f));
        Out(ids + "\n");
        return 0;
    }
    HWND ctl = argc > 3 ? Control(top, argv[3]) : top;
    if (!ctl) return kFailed;
    if (!strcmp(verb, "text")) {
        Out(DrvGetText(ctl));
        return 0;
    }
    if (!strcmp(verb, "settext") && argc > 4) return DrvSetText(ctl, argv[4]) ? 0 : kFailed;
    if (!strcmp(verb, "click")) {
        DrvClick(ctl);
        return 0;
    }
    if (!strcmp(verb, "state")) {
        DWORD_PTR checked = 0;
        SendMessageTimeoutA(ctl, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &checked);
        printf("%d %d %d\n", IsWindowEnabled(ctl) ? 1 : 0, IsWindowVisible(ctl) ? 1 : 0,
               checked == BST_CHECKED ? 1 : 0);
        return 0;
    }
    if (!strcmp(verb, "rect")) {
        RECT rc;
        GetClientRect(ctl, &rc);
        POINT origin = {0, 0};
        ClientToScreen(ctl, &origin);
        printf("%ld %ld %ld %ld\n", origin.x, origin.y, rc.right - rc.left, rc.bottom - rc.top);
        return 0;
    }
    if ((!strcmp(verb, "send") || !strcmp(verb, "post")) && argc > 6) {
        UINT msg = static_cast<UINT>(Num(argv[4]));
        WPARAM wp = static_cast<WPARAM>(Num(argv[5]));
        LPARAM lp = static_cast<LPARAM>(Num(argv[6]));
        if (!strcmp(verb, "post")) return PostMessageA(ctl, msg, wp, lp) ? 0 : kFailed;
        DWORD_PTR r = 0;
        if (!SendMessageTimeoutA(ctl, msg, wp, lp, SMTO_ABORTIFHUNG, 5000, &r)) return kFailed;
        printf("%lld\n", static_cast<long long>(r));
        return 0;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    _setmode(_fileno(stdout), _O_BINARY);
    int rc = Run(argc, argv);
    if (rc == 2) fputs("windriver: bad usage; see the head of windriver_main.cpp\n", stderr);
    fflush(stdout);
    return rc;
}
