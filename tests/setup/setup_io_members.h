// Walks the members of a SetupIo table: the positions of those that are
// null (1 = the first function after context). The table holds nothing but
// pointers, so every member is one pointer-sized slot; a member added to it
// is walked without a change here.
#pragma once
#include <cstddef>
#include <cstring>
#include <vector>

#include "setup_io.h"

using SetupIoSlot = void (*)();
static_assert(sizeof(SetupIoSlot) == sizeof(void*) && sizeof(SetupIo) % sizeof(SetupIoSlot) == 0,
              "SetupIo holds pointers only");

inline std::vector<std::size_t> NullSetupIoMembers(const SetupIo& io)
{
    std::vector<std::size_t> nulls;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&io);
    for (std::size_t i = 1; i < sizeof(SetupIo) / sizeof(SetupIoSlot); ++i) {
        SetupIoSlot member = nullptr;
        std::memcpy(&member, bytes + i * sizeof member, sizeof member);
        if (!member) nulls.push_back(i);
    }
    return nulls;
}
