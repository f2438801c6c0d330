// Small rules that the removal steps share.
#pragma once
#include <cstdint>
#include <string>

#include "setup_io.h"

// RegRemoveKey only for a key that holds nothing any more (a key that others
// may share).
inline void RemoveKeyWhenEmpty(const SetupIo& io, uint32_t root, const std::string& key)
{
    if (io.regKeyEmpty(io.context, root, key)) io.regRemoveKey(io.context, root, key);
}
