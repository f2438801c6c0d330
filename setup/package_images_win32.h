// The package images decoded for the wizard's window (see package_images.h
// for the checks they pass first).
#pragma once
#include <windows.h>

#include <string>

// The bitmap of the file at path; nullptr when the file cannot be read, is
// larger than an image file may be, or fails CheckBitmapFile.
HBITMAP LoadPackageBitmap(const std::string& path);
// The 32x32 image of the icon file at path (else its first image); nullptr
// when the file cannot be read, is too large, or fails CheckIconFile.
HICON LoadPackageIcon(const std::string& path);
