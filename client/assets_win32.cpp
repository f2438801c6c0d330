// Numbered images and fonts of the chat client, and the carried images.
#include <windows.h>

#include <cstring>

#include "assets.h"
#include "gui_win32.h"
#include "scoped_win32.h"

namespace {

// A slot holds a bitmap or an icon, never both; a default slot is empty with size 0 x 0, which is
// what FreeImage puts back.
struct ImageSlot {
    ScopedBitmap bitmap;
    ScopedIcon icon;
    int width = 0;
    int height = 0;
};

// fonts is indexed directly by font number (LookFontHandle serves only 1 to 3); images has one
// slot for each number from 0 to kMaxImage.
struct AssetsState {
    bool started = false;
    ScopedFont fonts[4];
    ImageSlot images[kMaxImage + 1];
};
AssetsState g_assets;

// Every public accessor passes its number through this check first, so out-of-range numbers read
// as empty.
bool ValidImage(int n) { return n >= 0 && n <= kMaxImage; }

// The point size becomes a pixel height through the screen's vertical resolution; a negative
// height asks for the character height. At 96 dpi, 10 points gives -MulDiv(10, 96, 72) = -13.
HFONT MakeFont(int font)
{
    const FontSpec* f = FindFontSpec(font);
    const char* face = f->face;
    int points = f->points;
    int weight = f->bold ? FW_BOLD : FW_NORMAL;
    int height;
    {
        // The screen DC lives only in this block, so it is released before the font is made.
        ScopedWindowDc screen(nullptr);
        height = -MulDiv(points, GetDeviceCaps(screen.Get(), LOGPIXELSY), 72);
    }
    return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// A 32x32 icon from an icon file image: the directory entry nearest 32x32.
HICON IconFromFile(const unsigned char* data, size_t size)
{
    // An icon file starts with a 6-byte header (reserved 0, type 1, entry count) followed by
    // 16-byte directory entries; the size check covers every entry before any is read.
    if (size < 6) return nullptr;
    WORD reserved, type, count;
    std::memcpy(&reserved, data, 2);
    std::memcpy(&type, data + 2, 2);
    std::memcpy(&count, data + 4, 2);
    if (reserved != 0 || type != 1 || count == 0 || size < 6 + 16u * count) return nullptr;
    int best = -1;
    for (int i = 0; i < count; ++i) {
        const unsigned char* e = data + 6 + 16 * i;
        // A width byte of 0 stands for 256 pixels.
        int w = e[0] ? e[0] : 256;
        // The first entry is taken unless a 32-wide entry comes; widths 16, 32, 48 pick the
        // second, and 16, 48 keep the first.
        if (best < 0 || w == 32) best = i;
        if (w == 32) break;
    }
    const unsigned char* e = data + 6 + 16 * best;
    DWORD bytes, offset;
    // Each entry holds its image's byte count at offset 8 and its file offset at 12.
    std::memcpy(&bytes, e + 8, 4);
    std::memcpy(&offset, e + 12, 4);
    // Written as bytes > size - offset so that offset + bytes cannot overflow; offset is checked
    // first so the subtraction cannot wrap.
    if (offset > size || bytes > size - offset) return nullptr;
    return CreateIconFromResourceEx(const_cast<PBYTE>(data + offset), bytes, TRUE, 0x00030000, 32, 32, LR_DEFAULTCOLOR);
}

// A bitmap from a bitmap file image, as a DIB section of its own (exact
// colours whatever the screen's depth).
HBITMAP BitmapFromFile(const unsigned char* data, size_t size, int* w, int* h)
{
    // Needs the "BM" signature and room for both headers before anything is copied out.
    if (size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || data[0] != 'B' || data[1] != 'M') return nullptr;
    BITMAPFILEHEADER fh;
    std::memcpy(&fh, data, sizeof fh);
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(data + sizeof fh);
    BITMAPINFOHEADER ih;
    std::memcpy(&ih, info, sizeof ih);
    // A negative height marks rows stored top-down, so the row count is its absolute value.
    if (ih.biWidth <= 0 || ih.biHeight == 0 || fh.bfOffBits >= size) return nullptr;
    int height = ih.biHeight < 0 ? -ih.biHeight : ih.biHeight;
    // Rows are padded to whole 4-byte words: 3 pixels at 24 bits is 72 bits, (72 + 31) / 32 = 3
    // words, 12 bytes.
    size_t stride = ((static_cast<size_t>(ih.biWidth) * ih.biBitCount + 31) / 32) * 4;
    if (stride * height > size - fh.bfOffBits) return nullptr;
    void* bits = nullptr;
    // The header in the file image itself describes the DIB section, so its depth and colours are
    // kept.
    HBITMAP bmp = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp && bits) {
        // Pixels are copied and the size reported only when the section and its memory both exist.
        std::memcpy(bits, data + fh.bfOffBits, stride * height);
        *w = ih.biWidth;
        *h = height;
    }
    return bmp;
}

}  // namespace

int AssetsStart()
{
    // A repeated call returns at once without remaking the fonts.
    if (g_assets.started) return 1;
    for (int font = kCaptionFont; font <= kChatFont; ++font) g_assets.fonts[font].Reset(MakeFont(font));
    g_assets.started = true;
    return 1;
}

void AssetsEnd()
{
    // Every slot is emptied and every font released; started is cleared so AssetsStart can load
    // the fonts again.
    for (int n = 0; n <= kMaxImage; ++n) FreeImage(n);
    for (ScopedFont& f : g_assets.fonts) f.Reset();
    g_assets.started = false;
}

HFONT LookFontHandle(int font)
{
    // Numbers outside 1 to 3, or fonts that failed to load, fall back to the stock GUI font.
    if (font > 0 && font < 4 && g_assets.fonts[font]) return g_assets.fonts[font].Get();
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void FreeImage(int image)
{
    if (!ValidImage(image)) return;
    // Putting a default slot in place gives up the old bitmap or icon and sets the size back to 0
    // x 0.
    g_assets.images[image] = ImageSlot();
}

HBITMAP CreateDib32(int width, int height, bool topDown, void** bits)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A negative height makes a top-down DIB, with row 0 at the top.
    bi.bmiHeader.biHeight = topDown ? -height : height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    *bits = nullptr;
    // Held in a scoped bitmap so that a section that came back without memory is freed; Release
    // hands a good one to the caller.
    ScopedBitmap bmp(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0));
    if (!*bits) return nullptr;
    return bmp.Release();
}

const void* CarriedFile(int id, size_t* size)
{
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC res = FindResourceA(self, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    HGLOBAL loaded = res ? LoadResource(self, res) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    *size = data ? SizeofResource(self, res) : 0;
    return data;
}

int CreateImage(int image, int width, int height)
{
    if (!ValidImage(image) || width <= 0 || height <= 0) return 0;
    // The old image is freed even if creation fails, so the number is then empty.
    FreeImage(image);
    // A 32-bit DIB section keeps every colour exactly, whatever the screen's
    // depth; its memory starts zeroed: a new image is black.
    void* bits = nullptr;
    HBITMAP bmp = CreateDib32(width, height, false, &bits);
    if (!bmp) return 0;
    ImageSlot& s = g_assets.images[image];
    s.bitmap.Reset(bmp);
    s.width = width;
    s.height = height;
    return 1;
}

int RegisterImageData(int image, const void* data, size_t size)
{
    if (!ValidImage(image) || !data) return 0;
    FreeImage(image);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    ImageSlot& s = g_assets.images[image];
    // Data starting with "BM" is read as a bitmap; anything else is tried as an icon file.
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        s.bitmap.Reset(BitmapFromFile(bytes, size, &s.width, &s.height));
        return s.bitmap ? 1 : 0;
    }
    s.icon.Reset(IconFromFile(bytes, size));
    if (!s.icon) return 0;
    // Icons are always recorded as 32 x 32 because IconFromFile asks for that size.
    s.width = s.height = 32;
    return 1;
}

int RegisterClientImages()
{
    int count = 0;
    for (const ImageAsset& a : kImageAssets) {
        size_t size = 0;
        // The resource number is the base plus the image number: image 14 comes from resource 214.
        const void* data = CarriedFile(kImageResourceBase + a.number, &size);
        if (data) count += RegisterImageData(a.number, data, size);
    }
    return count;
}

int ImageExists(int image)
{
    return ValidImage(image) && (g_assets.images[image].bitmap || g_assets.images[image].icon);
}
int ImageWidth(int image) { return ValidImage(image) ? g_assets.images[image].width : 0; }
int ImageHeight(int image) { return ValidImage(image) ? g_assets.images[image].height : 0; }
int ImageIsIcon(int image) { return ValidImage(image) && g_assets.images[image].icon ? 1 : 0; }
HBITMAP ImageBitmap(int image) { return ValidImage(image) ? g_assets.images[image].bitmap.Get() : nullptr; }
HICON ImageIcon(int image) { return ValidImage(image) ? g_assets.images[image].icon.Get() : nullptr; }

long ImagePixel(int image, int x, int y)
{
    HBITMAP bmp = ImageBitmap(image);
    // Icons have no bitmap and give -1, like coordinates outside the recorded size.
    if (!bmp || x < 0 || y < 0 || x >= ImageWidth(image) || y >= ImageHeight(image)) return -1;
    // A temporary memory DC is needed because GetPixel reads through a DC that has the bitmap
    // selected.
    ScopedMemoryDc dc(CreateCompatibleDC(nullptr));
    ScopedSelection selected(dc.Get(), bmp);
    COLORREF c = GetPixel(dc.Get(), x, y);
    // GetPixel's CLR_INVALID becomes the documented -1.
    return c == CLR_INVALID ? -1 : static_cast<long>(c);
}
