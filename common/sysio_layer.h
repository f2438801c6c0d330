// What the platform halves of the file layer share with its portable part.
#pragma once
#include <cstddef>

// False when the write-failure seam fails a write of n bytes; otherwise the
// bytes count against it and true.
bool SysWriteAllowed(std::size_t n);
