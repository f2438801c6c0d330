// The chat client's numbered images and fonts, and the carried assets.
//
// Images are numbered objects (0..kMaxImage): the icons and bitmaps that the
// program carries as resources, registered at start under their numbers, and
// the images drawn at run time. Creating or registering an image under a
// number in use frees the old one first. Module state: one AssetsState.
#pragma once
#include <string>

#include "look.h"

// Resource numbers (type RCDATA) of the carried files, see client.rc.
constexpr int kImageResourceBase = 200;
constexpr int kSoundResourceBase = 300;

// Start: load the caption font and the title font (the sidebar captions are
// the constant table kSidebarCaptions). Returns 1; safe to call once.
int AssetsStart();
// End: free every image and both fonts.
void AssetsEnd();

// Register the twelve carried images 14, 15, 16, 17, 22, 27, 28, 29, 18, 19,
// 20, 21 from the program's resources. Returns how many were registered.
int RegisterClientImages();
// Register one carried image from a complete file image in memory (an icon
// file or a bitmap file) under its number. Returns 1, or 0 when the data is
// not a usable icon or bitmap (the number is then free).
int RegisterImageData(int image, const void* data, size_t size);

// The carried file with resource number id (type RCDATA) of the program, or
// nullptr; *size gets its length.
const void* CarriedFile(int id, size_t* size);

// Make image n: a colour bitmap of w x h, black. Returns 1, or 0 on failure.
int CreateImage(int image, int width, int height);
void FreeImage(int image);
// 1 when image n exists.
int ImageExists(int image);
int ImageWidth(int image);
int ImageHeight(int image);
// 1 when image n is an icon (drawn through its mask), 0 for a bitmap.
int ImageIsIcon(int image);

// Colour of pixel (x, y) of a bitmap image (0x00BBGGRR), or -1.
long ImagePixel(int image, int x, int y);
