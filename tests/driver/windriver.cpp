/*
 * Implements the Win32 test driver: polling lookups of top-level windows by exact title and
 * optional class, lookups of descendants by control ID, text reads and writes through timed
 * messages, synthetic clicks, waits for message boxes and for windows to vanish, client-area
 * capture to a 24-bit BMP, and a text dump of a window tree. The enumeration callbacks get a small
 * result struct through LPARAM and stop the enumeration by returning FALSE at the first match.
 * Messages go through SendMessageTimeoutA with SMTO_ABORTIFHUNG, so a hung target gives an empty
 * or failed result instead of blocking. Waits cast the DWORD difference of GetTickCount values to
 * int, so they still end when the counter wraps.
 */
#include "windriver.h"

#include <string>

namespace {

// Carries the search key into FindTop and the match back out; a null className accepts any class.
struct FindData {
    const char* className;
    const char* title;
    HWND found;
};

BOOL CALLBACK FindTop(HWND hwnd, LPARAM lp)
{
    FindData* d = reinterpret_cast<FindData*>(lp);
    if (d->className) {
        char cls[64];
        // A window of another class is skipped by returning TRUE, which lets EnumWindows go on to
        // the next window.
        if (!GetClassNameA(hwnd, cls, sizeof cls) || lstrcmpA(cls, d->className) != 0) return TRUE;
    }
    // The whole title, however long: a cut one could match a shorter title.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(hwnd)) + 1, '\0');
    // GetWindowTextA returns the count copied without the terminator, so the resize drops the
    // terminator slot and any shortfall if the title shrank meanwhile.
    text.resize(static_cast<size_t>(GetWindowTextA(hwnd, &text[0], static_cast<int>(text.size()))));
    // The match is exact and case-sensitive; EnumWindows goes from the top of the Z order, so the
    // topmost matching window wins.
    if (text == d->title) {
        d->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

struct ControlData {
    int id;
    HWND found;
};

BOOL CALLBACK FindChild(HWND hwnd, LPARAM lp)
{
    ControlData* d = reinterpret_cast<ControlData*>(lp);
    // EnumChildWindows visits grandchildren too, so the first descendant with this ID is returned
    // even if it is nested.
    if (GetDlgCtrlID(hwnd) == d->id) {
        d->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND DrvFindWindowOfClass(const char* className, const char* title, int timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        FindData d{className, title, nullptr};
        EnumWindows(FindTop, reinterpret_cast<LPARAM>(&d));
        if (d.found) return d.found;
        // With timeoutMs 0 the windows are searched once, and nullptr comes back at once when none
        // matches.
        if (static_cast<int>(GetTickCount() - start) >= timeoutMs) return nullptr;
        Sleep(50);
    }
}

HWND DrvFindWindow(const char* title, int timeoutMs) { return DrvFindWindowOfClass(nullptr, title, timeoutMs); }

HWND DrvFindControl(HWND top, int id)
{
    ControlData d{id, nullptr};
    EnumChildWindows(top, FindChild, reinterpret_cast<LPARAM>(&d));
    return d.found;
}

std::string DrvGetText(HWND hwnd)
{
    // WM_GETTEXT works across processes for every window class (GetWindowText
    // does not read controls of other processes).
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutA(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &len)) return std::string();
    // One extra byte leaves room for the terminator that WM_GETTEXT writes; got excludes it, so
    // the resize trims the string to the real text.
    std::string text(len + 1, '\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG, 5000,
                             &got))
        return std::string();
    text.resize(got);
    return text;
}

bool DrvSetText(HWND hwnd, const char* text)
{
    DWORD_PTR r = 0;
    return SendMessageTimeoutA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &r) != 0;
}

void DrvClick(HWND button)
{
    DWORD_PTR r = 0;
    SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
}

void DrvMouseClick(const RECT& screenPlace)
{
    // Centre of the place: left 100 and right 201 give x 150.
    const int x = (screenPlace.left + screenPlace.right) / 2, y = (screenPlace.top + screenPlace.bottom) / 2;
    SetCursorPos(x, y);
    INPUT in[3] = {};
    for (INPUT& i : in) i.type = INPUT_MOUSE;
    // Absolute input coordinates are scaled to 0..65535 over the primary screen, so pixel 0 maps
    // to 0 and the last pixel column maps to 65535.
    in[0].mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    in[0].mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(3, in, sizeof(INPUT));
}

RECT DrvScreenRect(HWND hwnd)
{
    RECT r = {};
    GetWindowRect(hwnd, &r);
    return r;
}

void DrvClose(HWND top) { PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0); }

HWND DrvWaitMessageBox(const char* title, int timeoutMs, std::string* text)
{
    DWORD start = GetTickCount();
    HWND box = DrvFindWindowOfClass("#32770", title, timeoutMs);
    if (box && text) {
        // The box window exists a moment before its text control is filled:
        // wait for the text too (a box with an empty text shows it in time).
        for (;;) {
            HWND label = GetDlgItem(box, 0xFFFF);
            *text = label ? DrvGetText(label) : std::string();
            // The timeout is counted from before the window search, so a box found late leaves
            // little time for its text.
            if (!text->empty() || static_cast<int>(GetTickCount() - start) >= timeoutMs) break;
            Sleep(20);
        }
    }
    return box;
}

bool DrvPressButton(HWND box, int id)
{
    HWND button = GetDlgItem(box, id);
    if (!button) return false;
    DWORD_PTR r = 0;
    // A message box's BM_CLICK may not return until the box is gone; don't wait for it.
    SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 200, &r);
    return true;
}

bool DrvWaitGone(HWND hwnd, int timeoutMs)
{
    DWORD start = GetTickCount();
    // IsWindow is also false for a handle that was never valid, so such a handle counts as gone at
    // once.
    while (IsWindow(hwnd)) {
        if (static_cast<int>(GetTickCount() - start) >= timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

bool DrvCapture(HWND hwnd, DrvPixels* out)
{
    RECT rc;
    if (!GetClientRect(hwnd, &rc)) return false;
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // A zero-sized client area fails before any GDI object is made.
    if (w <= 0 || h <= 0) return false;
    HDC dc = GetDC(hwnd);
    HDC mem = CreateCompatibleDC(dc);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height gives top-down rows, so bits index i is row i / w from the top, the layout
    // DrvPixels::At expects.
    bi.bmiHeader.biHeight = -h;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bmp) {
        HGDIOBJ old = SelectObject(mem, bmp);
        ok = BitBlt(mem, 0, 0, w, h, dc, 0, 0, SRCCOPY) != 0;
        // Flushes pending GDI work so the BitBlt has finished writing the section before its bits
        // are read.
        GdiFlush();
        if (ok) {
            out->width = w;
            out->height = h;
            out->pixels.resize(static_cast<size_t>(w) * h);
            const DWORD* p = static_cast<const DWORD*>(bits);
            for (size_t i = 0; i < out->pixels.size(); ++i) {
                DWORD v = p[i];  // 0x00RRGGBB
                // Read as a DWORD, each pixel is 0x00RRGGBB; RGB() rebuilds it in COLORREF order
                // 0x00BBGGRR.
                out->pixels[i] = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
            }
        }
        // The bitmap is deselected before DeleteObject, since GDI does not delete a bitmap that is
        // still selected into a DC.
        SelectObject(mem, old);
        DeleteObject(bmp);
    }
    DeleteDC(mem);
    ReleaseDC(hwnd, dc);
    return ok;
}

bool DrvWriteBmp(const DrvPixels& px, const char* path)
{
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, stored as 16.
    const int rowBytes = (px.width * 3 + 3) & ~3;
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    ih.biSize = sizeof ih;
    ih.biWidth = px.width;
    ih.biHeight = px.height;  // bottom-up
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biCompression = BI_RGB;
    ih.biSizeImage = static_cast<DWORD>(rowBytes) * px.height;
    // The BMP file signature.
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + ih.biSizeImage;
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    bool ok = WriteFile(f, &fh, sizeof fh, &done, nullptr) && WriteFile(f, &ih, sizeof ih, &done, nullptr);
    std::vector<BYTE> row(rowBytes, 0);
    // The file is bottom-up, so the last pixel row is written first; the loop stops at the first
    // failed write.
    for (int y = px.height - 1; ok && y >= 0; --y) {
        for (int x = 0; x < px.width; ++x) {
            COLORREF c = px.At(x, y);
            row[x * 3] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
        ok = WriteFile(f, row.data(), rowBytes, &done, nullptr) != 0;
    }
    CloseHandle(f);
    return ok;
}

namespace {

std::string Hex(LONG_PTR v)
{
    char text[16];
    wsprintfA(text, "%08X", static_cast<unsigned>(v));
    return text;
}

void LayoutOf(HWND parent, std::vector<std::string>& lines)
{
    // Depth-first: each control's line is followed by all its descendants' lines before its next
    // sibling.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[64] = {};
        GetClassNameA(c, cls, sizeof cls);
        RECT r = DrvScreenRect(c);
        // With a null source, MapWindowPoints converts the two corners from screen coordinates
        // into the parent's client coordinates.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        std::string font = "-";
        // WM_GETFONT returns null when the control draws with the system font, which leaves "-".
        if (HFONT f = reinterpret_cast<HFONT>(SendMessageA(c, WM_GETFONT, 0, 0))) {
            LOGFONTA lf = {};
            GetObjectA(f, sizeof lf, &lf);
            font = std::string(lf.lfFaceName) + " " + std::to_string(lf.lfHeight) + " " + std::to_string(lf.lfWeight);
        }
        lines.push_back(std::to_string(GetDlgCtrlID(c)) + " " + cls + " " + std::to_string(r.left) + "," +
                        std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
                        std::to_string(r.bottom - r.top) + " " + Hex(GetWindowLongPtrA(c, GWL_STYLE)) + " " +
                        Hex(GetWindowLongPtrA(c, GWL_EXSTYLE)) + " '" + DrvGetText(c) + "' " + font);
        LayoutOf(c, lines);
    }
}

}  // namespace

std::vector<std::string> DrvLayout(HWND top)
{
    std::vector<std::string> lines;
    const RECT r = DrvScreenRect(top);
    RECT client = {};
    GetClientRect(top, &client);
    // The client rectangle always starts at 0,0, so its right and bottom are the inner width and
    // height.
    lines.push_back("window " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                    std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + " inner " +
                    std::to_string(client.right) + "x" + std::to_string(client.bottom) + " " +
                    Hex(GetWindowLongPtrA(top, GWL_STYLE)) + " " + Hex(GetWindowLongPtrA(top, GWL_EXSTYLE)) + " '" +
                    DrvGetText(top) + "'");
    LayoutOf(top, lines);
    return lines;
}
