// Win32 handles behind the client's numbered windows, controls and images,
// for the drawing code and the tests.
#pragma once
#include <windows.h>

#include "gui.h"

HWND ClientWindowHandle(int window);
HWND ControlHandle(int control);
HWND StatusBarHandle(int window);
HBITMAP ImageBitmap(int image);
HICON ImageIcon(int image);
HFONT LookFontHandle(int font);
// A 32-bit DIB section of width x height (top-down when topDown), zeroed;
// *bits points at its pixels (0x00RRGGBB).
HBITMAP CreateDib32(int width, int height, bool topDown, void** bits);
