// Package paths made absolute: the folder placeholders of setup.ini and the
// user tasks ("%ProgramFiles%", "%Windows%" ...), and paths relative to the
// Program Files folder.
#pragma once
#include <string>

struct SetupIo;

// A drive path or a network path ("\\\\...") stays as it is. A path with fewer than two "%"
// is put behind the Program Files folder when relativeFlag is set. Otherwise
// every placeholder (exact case) is replaced by its folder, which ends in "\"
// ("" when the folder cannot be found).
std::string ResolvePlaceholders(const SetupIo& io, const std::string& path, int relativeFlag);
