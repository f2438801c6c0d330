// Package paths made absolute: the folder placeholders of setup.ini and the
// user tasks, and paths relative to the Program Files folder.
#pragma once
#include <string>

struct SetupIo;

std::string ResolvePlaceholders(const SetupIo& io, const std::string& path, int relativeFlag);
