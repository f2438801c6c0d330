// What the platform halves of the file layer share with its portable part.
#pragma once
#include <cstddef>

// How many of the n bytes of a write reach the file: all of them, or as many
// as the write-failure seam still lets through (a full disk cuts a write
// short). What is let through counts against the seam.
std::size_t SysWriteAllowance(std::size_t n);
