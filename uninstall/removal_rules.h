// Small rules that the removal steps share.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

#include "setup_io.h"

// Equal texts, ASCII letters compared without regard to case.
inline bool SameText(const std::string& a, const std::string& b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// RegRemoveKey only for a key that holds nothing any more (a key that others
// may share).
inline void RemoveKeyWhenEmpty(const SetupIo& io, uint32_t root, const std::string& key)
{
    if (io.regKeyEmpty(io.context, root, key)) io.regRemoveKey(io.context, root, key);
}
