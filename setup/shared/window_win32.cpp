#include "window_win32.h"

#include <vector>

std::string WipedFieldText(HWND window, int id)
{
    HWND field = GetDlgItem(window, id);
    std::vector<char> area(static_cast<size_t>(GetWindowTextLengthA(field)) + 1, '\0');
    const int n = GetWindowTextA(field, area.data(), static_cast<int>(area.size()));
    std::string text(area.data(), n > 0 ? static_cast<size_t>(n) : 0);
    SecureZeroMemory(area.data(), area.size());
    return text;
}

bool IsUserInputMessage(UINT msg)
{
    return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) ||
           (msg >= WM_NCMOUSEMOVE && msg <= WM_NCXBUTTONDBLCLK);
}
