// Control colours of the installer's windows: a control can be given its own
// text colour and an opaque background; the colour handler answers the
// WM_CTLCOLOR* messages for those controls and leaves every other control to
// the system.
#pragma once
#include <windows.h>

void SkinStart();
void SkinEnd();
// background < 0: text colour only, transparent background.
void SkinSetColors(HWND control, COLORREF text, long background);
void SkinClearColors(HWND control);
// The brush (as LRESULT) for a coloured control, else 0 (default processing).
LRESULT SkinColorHandler(HWND control, HDC dc);
