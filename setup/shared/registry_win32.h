// Root key numbers as the registry calls want them.
#pragma once
#include <windows.h>

#include <cstdint>

// The predefined handle of a root number (sign-extended on 64-bit systems).
inline HKEY RootKeyHandle(uint32_t root)
{
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(root))));
}
