// Test driver for GUI tests under Wine: finds windows and controls, reads
// their texts, clicks, closes, answers message boxes and grabs pixels.
// Works across processes of the same Wine prefix. Every wait has a timeout,
// so no test can hang on a window that never comes.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Top-level window with exactly this title (any class), or nullptr after
// timeoutMs. Polls every 50 ms.
HWND DrvFindWindow(const char* title, int timeoutMs);

// Same, restricted to a window class ("#32770" for message boxes).
HWND DrvFindWindowOfClass(const char* className, const char* title, int timeoutMs);

// Descendant window of top with the control ID id, or nullptr.
HWND DrvFindControl(HWND top, int id);

// Window text of any window, including one of another process.
std::string DrvGetText(HWND hwnd);
bool DrvSetText(HWND hwnd, const char* text);

// BM_CLICK on a button (sent: returns after the click was handled).
void DrvClick(HWND button);

// A left mouse click as the user makes it (SendInput), in the middle of a
// place on the screen: it goes to whatever window lies there when the
// program that owns it takes the click from its queue.
void DrvMouseClick(const RECT& screenPlace);

// A window's place on the screen (GetWindowRect).
RECT DrvScreenRect(HWND hwnd);

// Asks a top-level window to close as its close box would (WM_SYSCOMMAND SC_CLOSE, posted).
void DrvClose(HWND top);

// Waits for a message box with this title; returns it (and its text in *text
// when not null), or nullptr after timeoutMs.
HWND DrvWaitMessageBox(const char* title, int timeoutMs, std::string* text);

// Presses button id (IDOK, IDYES...) of a dialog or message box.
bool DrvPressButton(HWND box, int id);

// Waits until the window is gone (or timeoutMs passes).
bool DrvWaitGone(HWND hwnd, int timeoutMs);

// A window of this process and its descendants as text, one line each
// (each parent before its children, siblings from the top of the Z order):
// the window's place on the screen, size, styles and title; each control's
// number, class, place in its parent's client area, size, styles, text and
// font (face, height, weight; "-" without one). For checking that a window's
// layout stays as it was.
std::vector<std::string> DrvLayout(HWND top);

// Client-area pixels of a window, grabbed with BitBlt from its DC.
struct DrvPixels {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;  // row-major, RGB() values
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
bool DrvCapture(HWND hwnd, DrvPixels* out);

// Writes pixels as a 24-bit BMP file.
bool DrvWriteBmp(const DrvPixels& px, const char* path);
