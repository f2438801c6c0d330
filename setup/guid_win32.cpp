// New GUIDs from the system's generator.
#include <objbase.h>
#include <windows.h>

#include "guid.h"

std::string NewGuidString()
{
    GUID guid;
    if (FAILED(CoCreateGuid(&guid))) return std::string();
    // 39 wide characters hold the 38-character braced form plus its terminator; StringFromGUID2
    // returns 0 if the buffer were smaller.
    wchar_t wide[39];
    if (StringFromGUID2(guid, wide, 39) == 0) return std::string();
    char text[64];
    int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, text, static_cast<int>(sizeof(text)), nullptr, nullptr);
    return n > 0 ? std::string(text) : std::string();
}
