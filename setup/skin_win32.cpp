/*
 * Keeps the text and background colours of single controls in a process-wide list and answers
 * colour requests from it. SkinSetColors replaces any earlier entry for the control and makes a
 * solid brush for a background of 0 or more. SkinColorHandler finds the control's entry, sets the
 * device context's colours and background mode, and returns the entry's brush. The entry owns that
 * brush until it is cleared or until SkinStart or SkinEnd empties the list.
 */
#include "skin_win32.h"

#include <utility>
#include <vector>

#include "scoped_win32.h"

namespace {

struct SkinEntry {
    HWND control;
    COLORREF text;
    long background;
    ScopedBrush solid;  // the brush of a background colour
    HBRUSH brush;       // solid, or the hollow brush
};

struct SkinState {
    std::vector<SkinEntry> entries;
};

SkinState& Skin()
{
    static SkinState state;
    return state;
}

}  // namespace

void SkinStart() { Skin().entries.clear(); }

void SkinEnd() { Skin().entries.clear(); }

void SkinClearColors(HWND control)
{
    auto& v = Skin().entries;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->control == control) {
            // Only the first match is erased; SkinSetColors clears before adding, so it keeps one
            // entry per control.
            v.erase(it);
            return;
        }
}

void SkinSetColors(HWND control, COLORREF text, long background)
{
    SkinClearColors(control);
    SkinEntry e{control, text, background, ScopedBrush(), nullptr};
    if (background >= 0) e.solid.Reset(CreateSolidBrush(static_cast<COLORREF>(background)));
    e.brush = background >= 0 ? e.solid.Get() : static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    Skin().entries.push_back(std::move(e));
}

LRESULT SkinColorHandler(HWND control, HDC dc)
{
    for (const auto& e : Skin().entries) {
        if (e.control != control) continue;
        SetTextColor(dc, e.text);
        if (e.background >= 0) {
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, static_cast<COLORREF>(e.background));
        } else {
            SetBkMode(dc, TRANSPARENT);
        }
        return reinterpret_cast<LRESULT>(e.brush);
    }
    return 0;
}
