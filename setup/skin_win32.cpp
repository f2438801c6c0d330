#include "skin_win32.h"

#include <vector>

namespace {

struct SkinEntry {
    HWND control;
    COLORREF text;
    long background;
    HBRUSH brush;  // solid brush of the background, or the hollow brush
};

struct SkinState {
    std::vector<SkinEntry> entries;
};

SkinState& Skin()
{
    static SkinState state;
    return state;
}

void Free(SkinEntry& e)
{
    if (e.background >= 0 && e.brush) DeleteObject(e.brush);
    e.brush = nullptr;
}

}  // namespace

void SkinStart() { Skin().entries.clear(); }

void SkinEnd()
{
    for (auto& e : Skin().entries) Free(e);
    Skin().entries.clear();
}

void SkinClearColors(HWND control)
{
    auto& v = Skin().entries;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->control == control) {
            Free(*it);
            v.erase(it);
            return;
        }
}

void SkinSetColors(HWND control, COLORREF text, long background)
{
    SkinClearColors(control);
    SkinEntry e{control, text, background, nullptr};
    e.brush = background >= 0 ? CreateSolidBrush(static_cast<COLORREF>(background))
                              : static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    Skin().entries.push_back(e);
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
