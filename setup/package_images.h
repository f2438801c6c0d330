// The package's own images, splash.bmp (the welcome and install pages' left
// side) and header.ico (the page header's icon): the checks their bytes pass
// before the system decodes them.
#pragma once
#include <string>

// Whether bytes are a bitmap file the wizard may load: known header size,
// 1-32 bits per pixel, no compression other than bit fields, a palette that
// fits, positive sizes whose pixel area cannot overflow, data inside the file.
bool CheckBitmapFile(const std::string& bytes);
// Whether bytes are an icon file with at least one image, every image entry's
// data inside the file and each image a PNG or a bitmap header whose sizes
// and bit depth are sane.
bool CheckIconFile(const std::string& bytes);
