// Window background component: gives a window a bitmap that is tiled over its
// inner area whenever it erases its background, by subclassing the window.
// Module state: one BackgroundState (record table and shared memory DC);
// BackgroundEnd releases the DC. The bitmaps stay the property of their images.
#pragma once
#include <windows.h>

struct BackgroundRecord {
    HWND window;
    WNDPROC previous;
    HBITMAP bitmap;
    LONG width;
    LONG height;
};

// As AttachBackground with redraw = 1.
int SetBackgroundBitmap(HWND window, HBITMAP bitmap);
// Record index + 1 (1 for the first record), or 0 on failure.
int AttachBackground(HWND window, HBITMAP bitmap, int redraw);
// Index of the window's record, or -1; add = 1 appends an empty record.
int FindBackgroundRecord(HWND window, int add);
LRESULT CALLBACK BackgroundWindowProc(HWND window, UINT message, WPARAM p1, LPARAM p2);
void BackgroundEnd();

// For tests: the number of records and one record.
int BackgroundRecordCount();
const BackgroundRecord* BackgroundRecordAt(int index);
