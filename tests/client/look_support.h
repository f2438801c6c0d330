// Helpers of the Windows tests of the client's look: one start of the
// client's modules per test program, pixel reads, PNG screenshots into the
// build tree (<build>/screenshots/, next to bin/).
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "assets.h"
#include "gui.h"
#include "gui_win32.h"
#include "windriver.h"

// Starts the windows, images and fonts once and registers the carried images.
inline void StartLook()
{
    static bool started = false;
    if (started) return;
    GuiStart();
    AssetsStart();
    RegisterClientImages();
    started = true;
}

// Lets the windows handle their waiting messages (painting) without taking
// events away from the queue of the client.
inline void PumpMessages()
{
    MSG msg;
    for (int round = 0; round < 3; ++round) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) HandleWindowMessage(&msg);
        Sleep(1);
    }
}

inline void DropEvents()
{
    WindowEvent e;
    while (PollWindowEvent(&e)) {}
}

inline COLORREF ImageRgb(int image, int x, int y) { return static_cast<COLORREF>(ImagePixel(image, x, y)); }

// Runs draw(dc) on a memory DC that holds the image.
template <class Draw>
void DrawOnImage(int image, Draw draw)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ImageBitmap(image));
    draw(dc);
    SelectObject(dc, old);
    DeleteDC(dc);
}

inline void FillImage(int image, COLORREF colour)
{
    DrawOnImage(image, [&](HDC dc) {
        HBRUSH b = CreateSolidBrush(colour);
        RECT r = {0, 0, ImageWidth(image), ImageHeight(image)};
        FillRect(dc, &r, b);
        DeleteObject(b);
    });
}

// Every pixel of an image at once (0x00BBGGRR values, top row first).
inline DrvPixels ReadImage(int image)
{
    DrvPixels px;
    int w = ImageWidth(image), h = ImageHeight(image);
    if (!ImageBitmap(image) || w <= 0 || h <= 0) return px;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> raw(static_cast<size_t>(w) * h);
    HDC dc = GetDC(nullptr);
    int got = GetDIBits(dc, ImageBitmap(image), 0, h, raw.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (got != h) return px;
    px.width = w;
    px.height = h;
    for (DWORD v : raw) px.pixels.push_back(RGB((v >> 16) & 255, (v >> 8) & 255, v & 255));
    return px;
}

// Paints every pixel of an image with colourAt(x, y).
template <class ColourAt>
void PaintImage(int image, ColourAt colourAt)
{
    DrawOnImage(image, [&](HDC dc) {
        for (int y = 0; y < ImageHeight(image); ++y)
            for (int x = 0; x < ImageWidth(image); ++x) SetPixelV(dc, x, y, colourAt(x, y));
    });
}

inline void SetImagePixel(int image, int x, int y, COLORREF colour)
{
    DrawOnImage(image, [&](HDC dc) { SetPixelV(dc, x, y, colour); });
}

// ---- PNG screenshots -------------------------------------------------------

namespace look_png {
inline uint32_t Crc(const unsigned char* p, size_t n, uint32_t c = 0xFFFFFFFFu)
{
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c;
}
inline void Be32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}
inline void Chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    Be32(out, static_cast<uint32_t>(data.size()));
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Be32(out, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}
}  // namespace look_png

// Writes the pixels as an RGB PNG (deflate in stored blocks).
inline bool WritePng(const DrvPixels& px, const std::string& path)
{
    using namespace look_png;
    std::vector<unsigned char> raw;
    for (int y = 0; y < px.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < px.width; ++x) {
            COLORREF c = px.At(x, y);
            raw.push_back(GetRValue(c));
            raw.push_back(GetGValue(c));
            raw.push_back(GetBValue(c));
        }
    }
    std::vector<unsigned char> z = {0x78, 0x01};
    for (size_t at = 0; at < raw.size() || at == 0;) {
        size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<unsigned char>(n & 255));
        z.push_back(static_cast<unsigned char>(n >> 8));
        z.push_back(static_cast<unsigned char>(~n & 255));
        z.push_back(static_cast<unsigned char>((~n >> 8) & 255));
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
        if (n == 0) break;
    }
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Be32(z, (b << 16) | a);
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> ihdr;
    Be32(ihdr, static_cast<uint32_t>(px.width));
    Be32(ihdr, static_cast<uint32_t>(px.height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

// <build>/screenshots/, where <build>/bin holds the test program.
inline std::string ScreenshotFolder()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    for (int i = 0; i < 2; ++i) p = p.substr(0, p.find_last_of("\\/"));
    p += "\\screenshots";
    CreateDirectoryA(p.c_str(), nullptr);
    return p + "\\";
}

// Screenshot of a window's inner area; returns the pixels too.
inline DrvPixels Screenshot(HWND hwnd, const char* name)
{
    PumpMessages();
    DrvPixels px;
    if (DrvCapture(hwnd, &px)) WritePng(px, ScreenshotFolder() + name + ".png");
    return px;
}

// ---- Message boxes answered from inside their own loop ---------------------

struct BoxAnswer {
    const char* title = nullptr;
    int button = IDOK;
    std::string text;
    bool seen = false;
    bool ownerDisabled = false;
    HWND watch = nullptr;  // a window whose enabled state is read while the box is open
    bool watchEnabled = true;
};
inline BoxAnswer*& CurrentBoxAnswer()
{
    static BoxAnswer* a = nullptr;
    return a;
}
inline void CALLBACK AnswerBoxTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    BoxAnswer* a = CurrentBoxAnswer();
    if (!a || a->seen) return;
    HWND box = FindWindowA("#32770", a->title);
    if (!box) return;
    char text[1024] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    a->text = text;
    a->seen = true;
    if (a->watch) a->watchEnabled = IsWindowEnabled(a->watch) != 0;
    KillTimer(nullptr, id);
    SendMessageA(GetDlgItem(box, a->button), BM_CLICK, 0, 0);
}
// Runs show() while a timer answers the box titled title with button.
template <class Show>
void AnswerBox(BoxAnswer* answer, Show show)
{
    CurrentBoxAnswer() = answer;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerBoxTimer);
    show();
    KillTimer(nullptr, timer);
    CurrentBoxAnswer() = nullptr;
}
