/*
 * Checks root numbers against the four shared roots and turns value bytes into text.
 */
#include "registry.h"

bool IsKnownRootKey(uint32_t root) { return root >= kRootClasses && root <= kRootUsers; }

std::string RegTextFromData(const char* data, unsigned long size)
{
    if (size == 0) return "";
    // Only one trailing NUL is dropped.
    if (data[size - 1] == '\0') --size;
    return std::string(data, size);
}
