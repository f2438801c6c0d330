// Window background component: tiles a bitmap over a window's inner area on
// every erase, through a replacement message handler (subclassing).
#include "background.h"

#include <cstdlib>

#include "scoped_win32.h"

namespace {

struct BackgroundState {
    BackgroundRecord* records = nullptr;  // contiguous, grows by one record
    int count = 0;
    ScopedMemoryDc shared;  // one memory DC for every erase of every window
};
BackgroundState g_background;

}  // namespace

int FindBackgroundRecord(HWND window, int add)
{
    for (int i = 0; i < g_background.count; ++i)
        if (g_background.records[i].window == window) return i;
    if (!add) return -1;
    void* grown =
        std::realloc(g_background.records, sizeof(BackgroundRecord) * static_cast<size_t>(g_background.count + 1));
    if (!grown) return -1;
    g_background.records = static_cast<BackgroundRecord*>(grown);
    g_background.records[g_background.count] = BackgroundRecord{nullptr, nullptr, nullptr, 0, 0};
    return g_background.count++;
}

int AttachBackground(HWND window, HBITMAP bitmap, int redraw)
{
    if (!window || !bitmap) return 0;
    int i = FindBackgroundRecord(window, 1);
    if (i < 0) return 0;
    BITMAP info;
    // A bitmap without pixels cannot be tiled: refused like one that cannot
    // be inspected.
    if (GetObjectA(bitmap, sizeof info, &info) != sizeof info || info.bmWidth <= 0 || info.bmHeight <= 0) return 0;
    BackgroundRecord& r = g_background.records[i];
    r.width = info.bmWidth;
    r.height = info.bmHeight;
    r.window = window;
    if (!r.previous) {
        r.previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BackgroundWindowProc)));
    }
    {
        HBRUSH brush = reinterpret_cast<HBRUSH>(SetClassLongPtrA(window, GCLP_HBRBACKGROUND, 0));
        // The class brush is freed here; system colour indexes (COLOR_x + 1)
        // are no objects of their own.
        ScopedBrush replaced(reinterpret_cast<ULONG_PTR>(brush) > COLOR_MENUBAR + 1 ? brush : nullptr);
    }
    r.bitmap = bitmap;
    if (redraw) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return i + 1;
}

int SetBackgroundBitmap(HWND window, HBITMAP bitmap) { return AttachBackground(window, bitmap, 1); }

LRESULT CALLBACK BackgroundWindowProc(HWND window, UINT message, WPARAM p1, LPARAM p2)
{
    if (!g_background.shared) {
        ScopedWindowDc screen(nullptr);
        g_background.shared.Reset(CreateCompatibleDC(screen.Get()));
    }
    int i = FindBackgroundRecord(window, 0);
    if (i < 0) return DefWindowProcA(window, message, p1, p2);
    BackgroundRecord r = g_background.records[i];
    if (message == WM_ERASEBKGND) {
        HDC target = reinterpret_cast<HDC>(p1);
        ScopedSelection selected(g_background.shared.Get(), r.bitmap);
        RECT inner;
        GetClientRect(window, &inner);
        for (LONG x = 0; x < inner.right; x += r.width)
            for (LONG y = 0; y < inner.bottom; y += r.height)
                BitBlt(target, x, y, r.width, r.height, g_background.shared.Get(), 0, 0, SRCCOPY);
        return 1;
    }
    if (message == WM_NCDESTROY) {
        // The handle may come back for a later window: that one must be
        // subclassed afresh, so the record lets go of this window (it keeps
        // its place in the table).
        g_background.records[i] = BackgroundRecord{nullptr, nullptr, nullptr, 0, 0};
        if (r.previous) {
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(r.previous));
            return CallWindowProcA(r.previous, window, message, p1, p2);
        }
        return DefWindowProcA(window, message, p1, p2);
    }
    if (r.previous) return CallWindowProcA(r.previous, window, message, p1, p2);
    return DefWindowProcA(window, message, p1, p2);
}

void BackgroundEnd() { g_background.shared.Reset(); }

int BackgroundRecordCount() { return g_background.count; }

const BackgroundRecord* BackgroundRecordAt(int index)
{
    return index >= 0 && index < g_background.count ? &g_background.records[index] : nullptr;
}
