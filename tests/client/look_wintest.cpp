// The client's carried assets, event sounds, tiled backgrounds and drawn
// images, checked pixel by pixel under Wine.
#include <gtest/gtest.h>
#include <windows.h>
#include <richedit.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "background.h"
#include "chat_windows.h"
#include "drawn.h"
#include "look_support.h"
#include "sound.h"

namespace {

// Fixture for every test here: StartLook runs once for the whole suite, and after each test every
// client window is closed and queued events are dropped, so no test sees another's windows or
// events. Windows close from the highest number down to 0.
class LookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartLook(); }
    void TearDown() override
    {
        for (int w = kWindowCount - 1; w >= 0; --w) CloseClientWindow(w);
        DropEvents();
    }
};

// ---- Carried assets ----------------------------------------------------------

std::string Resource(int id)
{
    size_t size = 0;
    const char* p = static_cast<const char*>(CarriedFile(id, &size));
    return p ? std::string(p, size) : std::string();
}

// Reads a little-endian field of type T at byte offset `at`. A field running past the end reads as
// zero, so a short or damaged file fails the comparison instead of reading out of bounds.
template <class T>
T Read(const std::string& s, size_t at)
{
    T v{};
    if (at + sizeof v <= s.size()) std::memcpy(&v, s.data() + at, sizeof v);
    return v;
}

// Registering the client images must report 12. Each asset is then checked against both the
// registered image and the raw resource bytes.
TEST_F(LookTest, CarriedImagesHaveTheirKindsShapesAndFormats)
{
    EXPECT_EQ(12, RegisterClientImages());
    for (const ImageAsset& a : kImageAssets) {
        SCOPED_TRACE(a.number);
        std::string file = Resource(kImageResourceBase + a.number);
        ASSERT_FALSE(file.empty());
        ASSERT_TRUE(ImageExists(a.number));
        EXPECT_EQ(a.width, ImageWidth(a.number));
        EXPECT_EQ(a.height, ImageHeight(a.number));
        if (a.kind == kAssetIcon) {
            // One 32x32 image, 24-bit colour followed by its 1-bit mask.
            EXPECT_EQ(1, ImageIsIcon(a.number));
            // ICO header: type 1 at offset 2, one image at offset 4, width and height bytes at 6
            // and 7, and the offset of the image's bitmap header at 18.
            EXPECT_EQ(1, Read<uint16_t>(file, 2));
            EXPECT_EQ(1, Read<uint16_t>(file, 4));
            EXPECT_EQ(32, static_cast<unsigned char>(file[6]));
            EXPECT_EQ(32, static_cast<unsigned char>(file[7]));
            uint32_t offset = Read<uint32_t>(file, 18);
            EXPECT_EQ(24, Read<uint16_t>(file, offset + 14));
            // An icon's bitmap header stores twice the image height, here 2 * 32 = 64, because the
            // colour rows and the mask rows are counted together.
            EXPECT_EQ(64, Read<int32_t>(file, offset + 8));  // colour and mask
            // Image data size is 40 header bytes + 32 * 32 * 3 colour bytes + 32 mask rows of 4
            // bytes (32 one-bit pixels each) = 3240.
            EXPECT_EQ(40u + 32 * 32 * 3 + 32 * 4, Read<uint32_t>(file, 14));
        } else {
            EXPECT_EQ(0, ImageIsIcon(a.number));
            // BMP file: 'B' starts the file header, which is 14 bytes long. The info header
            // follows, so width is at 18, height at 22 and bits per pixel at 28.
            EXPECT_EQ('B', file[0]);
            EXPECT_EQ(24, Read<uint16_t>(file, 28));
            EXPECT_EQ(a.width, Read<int32_t>(file, 18));
            EXPECT_EQ(a.height, Read<int32_t>(file, 22));
            if (a.magentaGround) {
                // The drawing lies on magenta: all four corners are magenta.
                int w = a.width - 1, h = a.height - 1;
                for (auto p : {std::make_pair(0, 0), std::make_pair(w, 0), std::make_pair(0, h), std::make_pair(w, h)})
                    EXPECT_EQ(RGB(255, 0, 255), ImageRgb(a.number, p.first, p.second));
            }
        }
    }
    // The drawings are no plain areas.
    std::set<COLORREF> colours;
    // One column of 96 pixels through the logo must hold more than two colours, which a plain fill
    // or a two-colour fill would not.
    for (int y = 0; y < 96; ++y) colours.insert(ImageRgb(kBitmapLogo, 77, y));
    EXPECT_GT(colours.size(), 2u);
}

// Assumes the canonical 44-byte WAV layout: "RIFF" at 0, "WAVEfmt " at 8, format tag, channels,
// rate and bits at 20, 22, 24 and 34, then "data" at 36 and its byte count at 40.
TEST_F(LookTest, CarriedSoundsArePcmWavesOfTheirFormatsAndDurations)
{
    for (const SoundAsset& s : kSoundAssets) {
        SCOPED_TRACE(s.number);
        std::string file = Resource(kSoundResourceBase + s.number);
        ASSERT_GT(file.size(), 44u);
        EXPECT_EQ(0, file.compare(0, 4, "RIFF"));
        EXPECT_EQ(0, file.compare(8, 8, "WAVEfmt "));
        EXPECT_EQ(1, Read<uint16_t>(file, 20));  // PCM
        EXPECT_EQ(s.channels, Read<uint16_t>(file, 22));
        EXPECT_EQ(static_cast<uint32_t>(s.rate), Read<uint32_t>(file, 24));
        EXPECT_EQ(s.bits, Read<uint16_t>(file, 34));
        EXPECT_EQ(0, file.compare(36, 4, "data"));
        uint32_t bytes = Read<uint32_t>(file, 40);
        uint32_t frame = static_cast<uint32_t>(s.channels * s.bits / 8);
        // Data size is whole frames for the duration, with the division done before the multiply.
        // For example, 22050 Hz over 4750 ms gives 22050 * 4750 / 1000 = 104737 frames, which is
        // 209474 bytes at 2 bytes per frame.
        EXPECT_EQ(static_cast<uint32_t>(s.rate) * s.milliseconds / 1000 * frame, bytes);
    }
}

// A failed registration must not occupy the image number. Creating an image there afterwards must
// work, and registering valid icon data over it replaces the existing bitmap.
TEST_F(LookTest, RegisteringBrokenImageDataLeavesTheNumberFree)
{
    const char junk[] = "not a picture";
    EXPECT_EQ(0, RegisterImageData(240, junk, sizeof junk));
    EXPECT_EQ(0, ImageExists(240));
    EXPECT_EQ(1, CreateImage(240, 3, 2));
    EXPECT_EQ(RGB(0, 0, 0), ImageRgb(240, 2, 1));  // new images are black
    std::string ico = Resource(kImageResourceBase + kIconOk);
    EXPECT_EQ(1, RegisterImageData(240, ico.data(), ico.size()));  // replaces the bitmap
    EXPECT_EQ(1, ImageIsIcon(240));
    FreeImage(240);
    EXPECT_EQ(0, ImageExists(240));
}

// ---- Sounds ----------------------------------------------------------------

TEST_F(LookTest, WithoutRegisteredSoundsNothingPlays)
{
    // This test runs only when PARLIN_SOUND_DEVICE is unset; the device case is covered by the
    // next test.
    if (std::getenv("PARLIN_SOUND_DEVICE")) GTEST_SKIP() << "a sound device is there";
    SoundEnd();
    EXPECT_EQ(0, RegisterClientSounds());
    PlayEventSound(1, 2);
    // The range from -1 to 10 covers numbers on both sides of the valid sounds. None of them may
    // play or report a length while nothing is registered.
    for (int n = -1; n <= 10; ++n) {
        EXPECT_EQ(0, IsSoundPlaying(n)) << n;
        EXPECT_EQ(0u, SoundLengthMs(n)) << n;
    }
    // With no sound service here the start fails and the client stays silent.
    if (!SoundStart()) {
        EXPECT_EQ(0, SoundAvailable());
        EXPECT_EQ(0, RegisterClientSounds());
        PlayEventSound(0, 0);
        EXPECT_EQ(0, IsSoundPlaying(0));
    }
    SoundEnd();
}

// Runs only with a sound device (look_sound_e2e.py starts a private null sink).
TEST_F(LookTest, SoundsPlayAndRestartOnTheDevice)
{
    if (!std::getenv("PARLIN_SOUND_DEVICE")) GTEST_SKIP() << "no sound device";
    ASSERT_EQ(1, SoundStart());
    ASSERT_EQ(10, RegisterClientSounds());
    const char junk[] = "RIFF....WAVE";
    // Junk that starts like a WAV header must be rejected, and it must leave sound 3 unregistered
    // rather than half-registered.
    EXPECT_EQ(0, RegisterSoundData(3, junk, sizeof junk));
    EXPECT_EQ(0, IsSoundPlaying(3));  // the failed registration freed it
    EXPECT_EQ(0u, SoundLengthMs(3));
    PlayEventSound(0, 3);
    EXPECT_EQ(0, IsSoundPlaying(3));
    // The exit's wait for the offline sound is bounded by its length.
    for (const SoundAsset& a : kSoundAssets) {
        if (a.number != 3) {
            EXPECT_EQ(static_cast<uint32_t>(a.milliseconds), SoundLengthMs(a.number)) << a.number;
        }
    }

    // "Fun" and "going offline" is sound 7, 4.75 s long.
    PlayEventSound(1, 2);
    DWORD t0 = GetTickCount();
    while (!IsSoundPlaying(7) && GetTickCount() - t0 < 3000) Sleep(10);
    ASSERT_EQ(1, IsSoundPlaying(7));
    EXPECT_EQ(0, IsSoundPlaying(6));
    while (GetTickCount() - t0 < 1500) Sleep(10);
    // At 1.5 s after t0 the sound has played at most 1.5 s of its 4.75 s, so it must still be
    // running when it is triggered again.
    ASSERT_EQ(1, IsSoundPlaying(7));
    PlayEventSound(1, 2);  // starts again from the beginning
    DWORD t1 = GetTickCount();
    while (IsSoundPlaying(7) && GetTickCount() - t1 < 10000) Sleep(10);
    DWORD played = GetTickCount() - t1;
    // If the first play had started promptly and were continued rather than restarted, it would
    // end about 3.25 s after t1. Only a restart from the beginning lasts past 4300 ms, while the
    // upper bound of 7000 ms allows for device latency.
    EXPECT_GE(played, 4300u) << "the second play did not start from the beginning";
    EXPECT_LE(played, 7000u);
    EXPECT_EQ(0, IsSoundPlaying(7));
    SoundEnd();
    EXPECT_EQ(0, IsSoundPlaying(7));
}

// ---- Background component ----------------------------------------------------

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Creates a topmost popup of a class registered once per process. The class's green background
// brush marks any pixel the background component fails to paint, since no tile colour is pure
// green.
HWND PlainWindow(int width, int height)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "LookPlainWindow";
        wc.hbrBackground = CreateSolidBrush(RGB(0, 255, 0));
        RegisterClassA(&wc);
        registered = true;
    }
    HWND h = CreateWindowExA(WS_EX_TOPMOST, "LookPlainWindow", "plain", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Lets the window's creation and first paint messages be handled before the caller screenshots
    // it.
    PumpMessages();
    return h;
}

// Image 250: 100x50, every pixel telling its place in the tile.
COLORREF TileColour(int x, int y) { return RGB(x * 2, y * 4, 200); }
// Repeats the 100x50 pattern across an image of any size by taking coordinates modulo the tile
// size. This is why pixel (149, 99) of a larger image equals TileColour(49, 49).
void MakeTile(int image, int w, int h)
{
    CreateImage(image, w, h);
    PaintImage(image, [](int x, int y) { return TileColour(x % 100, y % 50); });
}

// The second pass checks the repaint after the window is hidden and shown again, not just the
// first paint.
TEST_F(LookTest, BackgroundIsTiledOverTheWholeInnerArea)
{
    MakeTile(250, 100, 50);
    HWND w = PlainWindow(250, 120);
    ASSERT_TRUE(w);
    int index = SetBackgroundBitmap(w, ImageBitmap(250));
    // SetBackgroundBitmap returns a 1-based record number; 0 means failure.
    ASSERT_GT(index, 0);
    for (int pass = 0; pass < 2; ++pass) {
        PumpMessages();
        DrvPixels px = Screenshot(w, "background_tiles");
        ASSERT_EQ(250, px.width);
        ASSERT_EQ(120, px.height);
        // Columns at 0, 100, 200 with tiles at 0, 50, 100, cut at the edges.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 250; ++x)
                ASSERT_EQ(TileColour(x % 100, y % 50), px.At(x, y)) << "pass " << pass << " at " << x << "," << y;
        // Hidden and shown again it is painted from its bitmap again.
        ShowWindow(w, SW_HIDE);
        PumpMessages();
        ShowWindow(w, SW_SHOW);
    }
    DestroyWindow(w);
    FreeImage(250);
}

// Record indices are 0-based in FindBackgroundRecord and BackgroundRecordAt, but 1-based in the
// return values of SetBackgroundBitmap and AttachBackground.
TEST_F(LookTest, BackgroundRecordsAreFoundAddedAndReplaced)
{
    MakeTile(250, 100, 50);
    MakeTile(251, 250, 120);
    HWND a = PlainWindow(250, 120);
    HWND b = PlainWindow(250, 120);
    EXPECT_EQ(-1, FindBackgroundRecord(a, 0));
    int first = SetBackgroundBitmap(a, ImageBitmap(250));
    ASSERT_GT(first, 0);
    // The second argument 0 is passed as given here and in the chat background test below.
    EXPECT_EQ(first - 1, FindBackgroundRecord(a, 0));
    EXPECT_EQ(first + 1, SetBackgroundBitmap(b, ImageBitmap(250)));
    WNDPROC subclassed = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(a, GWLP_WNDPROC));
    EXPECT_EQ(BackgroundWindowProc, subclassed);
    // The record keeps the window procedure that was replaced, so messages can be passed on to it.
    EXPECT_EQ(PlainProc, BackgroundRecordAt(first - 1)->previous);

    // A new bitmap for the same window: same record, not subclassed twice.
    EXPECT_EQ(first, AttachBackground(a, ImageBitmap(251), 1));
    const BackgroundRecord* r = BackgroundRecordAt(first - 1);
    EXPECT_EQ(ImageBitmap(251), r->bitmap);
    EXPECT_EQ(250, r->width);
    EXPECT_EQ(120, r->height);
    EXPECT_EQ(PlainProc, r->previous);
    // A bitmap as large as the window is drawn once, unshifted.
    DrvPixels px = Screenshot(a, "background_single");
    ASSERT_EQ(250, px.width);
    // Image 251 is exactly the window's size, so each screen pixel maps one to one onto the image.
    // Through MakeTile's modulo, (149, 99) shows tile pixel (49, 49) and (199, 119) shows tile
    // pixel (99, 19).
    EXPECT_EQ(TileColour(49, 49), px.At(149, 99));
    EXPECT_EQ(TileColour(99, 19), px.At(199, 119));

    // Failures: missing window or bitmap, a bitmap that cannot be inspected.
    int count = BackgroundRecordCount();
    // A null window or null bitmap is rejected before any record is added.
    EXPECT_EQ(0, AttachBackground(nullptr, ImageBitmap(250), 1));
    EXPECT_EQ(0, AttachBackground(a, nullptr, 1));
    EXPECT_EQ(count, BackgroundRecordCount());
    HWND c = PlainWindow(50, 50);
    // A brush handle is not a bitmap, so inspecting it fails. The record added for window c stays,
    // but the window's procedure is left unreplaced.
    EXPECT_EQ(0, AttachBackground(c, reinterpret_cast<HBITMAP>(GetStockObject(WHITE_BRUSH)), 1));
    EXPECT_EQ(count + 1, BackgroundRecordCount());  // the added record stays
    EXPECT_EQ(PlainProc, reinterpret_cast<WNDPROC>(GetWindowLongPtrA(c, GWLP_WNDPROC)));

    // A destroyed window lets go of its record: its handle can come back.
    DestroyWindow(a);
    // After WM_DESTROY the record no longer matches the handle, so a new window that reuses that
    // handle value cannot inherit a stale background.
    EXPECT_EQ(-1, FindBackgroundRecord(a, 0));
    DestroyWindow(b);
    DestroyWindow(c);
    FreeImage(250);
    FreeImage(251);
}

// ---- Drawn backgrounds and buttons ---------------------------------------------

void ExpectGradient(int image, int w, int h, RECT skip)
{
    ASSERT_EQ(w, ImageWidth(image));
    ASSERT_EQ(h, ImageHeight(image));
    DrvPixels px = ReadImage(image);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            POINT p = {x, y};
            if (PtInRect(&skip, p)) continue;
            ASSERT_EQ(RGB(0, 0, BackgroundBlueAt(x, y, w, h)), px.At(x, y)) << x << "," << y;
        }
}

// Measures text in the caption font on a memory DC. The previous font is selected back before the
// DC is deleted, so the font handle remains selected into no DC.
SIZE CaptionExtent(const char* text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, LookFontHandle(kCaptionFont));
    SIZE s = {};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &s);
    SelectObject(dc, old);
    DeleteDC(dc);
    return s;
}

TEST_F(LookTest, WindowBackgroundIsTheGradientAndBecomesTheWindowsBackground)
{
    // The history reader is 480x500, so its centre is (240, 250).
    ASSERT_TRUE(OpenClientWindowFromSpec(kHistoryReader, 1));
    BuildWindowBackground(kHistoryReader, kHistoryBackground);
    ExpectGradient(kHistoryBackground, 480, 500, RECT{0, 0, 0, 0});
    // Edge, 10 pixels in, centre.
    EXPECT_EQ(RGB(0, 0, 0), ImageRgb(kHistoryBackground, 0, 250));
    EXPECT_EQ(RGB(0, 0, 10), ImageRgb(kHistoryBackground, 10, 250));
    EXPECT_EQ(RGB(0, 0, 127), ImageRgb(kHistoryBackground, 240, 250));
    ShowClientWindow(kHistoryReader);
    // Once shown, the window must display the gradient image itself, including near the
    // bottom-right corner at (476, 399).
    DrvPixels px = Screenshot(ClientWindowHandle(kHistoryReader), "window_background");
    ASSERT_EQ(480, px.width);
    EXPECT_EQ(RGB(0, 0, 10), px.At(10, 250));
    EXPECT_EQ(RGB(0, 0, 127), px.At(240, 250));
    EXPECT_EQ(RGB(0, 0, 3), px.At(479 - 3, 499 - 100));
}

TEST_F(LookTest, PasswordPromptBackgroundTurnsUpwardsAndCarriesItsYellowCaption)
{
    ASSERT_TRUE(OpenClientWindowFromSpec(kPasswordPrompt, 1));
    BuildWindowBackground(kPasswordPrompt, kPasswordBackground);
    SIZE s = CaptionExtent("Geben Sie Ihr Kennwort ein:");
    // The caption rect starts at (30, 10) and is widened by 2 pixels beyond the measured extent.
    // Pixels inside it are exempt from the gradient check and must instead contain yellow.
    RECT caption = {30, 10, 30 + s.cx + 2, 10 + s.cy + 2};
    ExpectGradient(kPasswordBackground, 275, 210, caption);
    EXPECT_EQ(RGB(0, 0, 127), ImageRgb(kPasswordBackground, 137, 105));
    int yellow = 0;
    DrvPixels px = ReadImage(kPasswordBackground);
    for (int y = caption.top; y < caption.bottom; ++y)
        for (int x = caption.left; x < caption.right; ++x)
            if (px.At(x, y) == RGB(255, 255, 0)) ++yellow;
    EXPECT_GT(yellow, 20);
}

// The button face is the 110x40 piece of the 730x472 chat gradient starting at (606, 355). The
// icon and caption are drawn over it, so that region is skipped.
TEST_F(LookTest, SendButtonFaceIsCutAboveAndRightOfTheButton)
{
    OpenChatWindow();
    ASSERT_TRUE(IsClientWindowOpen(kChatWindow));
    int face = ButtonFaceImage(kSendButton);
    ASSERT_GE(face, 0);
    EXPECT_EQ(110, ImageWidth(face));
    EXPECT_EQ(40, ImageHeight(face));
    EXPECT_EQ(reinterpret_cast<LRESULT>(ImageBitmap(face)),
              SendMessageA(ControlHandle(kSendButton), BM_GETIMAGE, IMAGE_BITMAP, 0));
    int differs = 0;
    DrvPixels px = ReadImage(face);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 110; ++x) {
            if (x >= 7 && y < 36) continue;  // icon and caption
            // The face must match the gradient at its exact offset.
            ASSERT_EQ(RGB(0, 0, BackgroundBlueAt(606 + x, 355 + y, 730, 472)), px.At(x, y)) << x << "," << y;
            // Counts pixels where the cut at (606, 355) differs from a cut at (604, 360). More
            // than 100 such pixels means a face taken from the wrong place would fail the check
            // above.
            if (BackgroundBlueAt(606 + x, 355 + y, 730, 472) != BackgroundBlueAt(604 + x, 360 + y, 730, 472)) ++differs;
        }
    EXPECT_GT(differs, 100);
    // The icon and the white caption are on the face.
    EXPECT_NE(ImageRgb(face, 20, 20), RGB(0, 0, BackgroundBlueAt(626, 375, 730, 472)));
    int white = 0;
    for (int y = 10; y < 36; ++y)
        for (int x = 45; x < 110; ++x)
            if (px.At(x, y) == RGB(255, 255, 255)) ++white;
    EXPECT_GT(white, 20);
}

// Two change buttons open in different windows must each get their own face image and bitmap
// rather than sharing one.
TEST_F(LookTest, EachChangeButtonKeepsItsOwnFace)
{
    WindowValues v;
    OpenConnectionWindow(v);
    OpenOptionsWindow(v);
    int f14 = ButtonFaceImage(kServerChangeButton), f37 = ButtonFaceImage(kPasswordChangeButton);
    ASSERT_NE(f14, f37);
    HBITMAP b14 =
        reinterpret_cast<HBITMAP>(SendMessageA(ControlHandle(kServerChangeButton), BM_GETIMAGE, IMAGE_BITMAP, 0));
    HBITMAP b37 =
        reinterpret_cast<HBITMAP>(SendMessageA(ControlHandle(kPasswordChangeButton), BM_GETIMAGE, IMAGE_BITMAP, 0));
    EXPECT_EQ(ImageBitmap(f14), b14);
    EXPECT_EQ(ImageBitmap(f37), b37);
    EXPECT_EQ(175, ImageWidth(f14));
    EXPECT_EQ(145, ImageWidth(f37));
    // Both cut from where their buttons lie in their own backgrounds.
    EXPECT_EQ(ImageRgb(kConnectionBackground, 375 + 2, 300 + 38), ImageRgb(f14, 2, 38));
    EXPECT_EQ(ImageRgb(kOptionsBackground, 420 + 2, 205 + 38), ImageRgb(f37, 2, 38));
}

// The target pattern's red and green channels encode x and y, so any pixel overwritten by the
// drawing is easy to spot.
TEST_F(LookTest, DrawTransparentKeepsTheTargetUnderTheKeyColour)
{
    const COLORREF magenta = RGB(255, 0, 255), red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    auto pattern = [](int x, int y) { return RGB(x * 10, y * 20, 50); };
    auto makeTarget = [&](int image) {
        CreateImage(image, 20, 10);
        PaintImage(image, pattern);
    };
    // A drawing on magenta with a magenta pixel inside it.
    CreateImage(241, 4, 3);
    FillImage(241, magenta);
    SetImagePixel(241, 1, 1, red);
    SetImagePixel(241, 2, 1, magenta);
    SetImagePixel(241, 3, 1, red);
    SetImagePixel(241, 1, 2, blue);
    makeTarget(240);
    // Draws all 4x3 source pixels at (5, 2) with no stretch. Key -1 takes the top-right pixel (3,
    // 0), which is magenta, so only source pixels (1, 1), (3, 1) and (1, 2) land, at (6, 3), (8,
    // 3) and (6, 4). Magenta pixel (2, 1) leaves the target unchanged.
    DrawTransparent(241, 240, 5, 2, 4, 3, 0, 0, 4, 3, -1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            COLORREF expect = pattern(x, y);
            if (x == 6 && y == 3) expect = red;
            if (x == 8 && y == 3) expect = red;
            if (x == 6 && y == 4) expect = blue;
            ASSERT_EQ(expect, ImageRgb(240, x, y)) << x << "," << y;
        }

    // Stretched by repeating whole rows and columns; the key is the top-right
    // pixel of the stretched copy, or the colour given.
    CreateImage(242, 2, 2);
    SetImagePixel(242, 0, 0, red);
    SetImagePixel(242, 1, 0, magenta);
    SetImagePixel(242, 0, 1, green);
    SetImagePixel(242, 1, 1, blue);
    struct Case {
        long key;
        COLORREF expect[2][2];  // [row half][column half]; 0 = target kept
    } cases[] = {
        {-1, {{red, 0}, {green, blue}}},
        {static_cast<long>(red), {{0, magenta}, {green, blue}}},
    };
    for (const Case& c : cases) {
        makeTarget(240);
        // The 2x2 source is stretched to 4x4 at (10, 3), so each source pixel covers one 2x2
        // quadrant. With key -1 the magenta quadrant is transparent; with red as the key the red
        // quadrant is transparent and magenta is drawn like any other colour.
        DrawTransparent(242, 240, 10, 3, 4, 4, 0, 0, 2, 2, c.key);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                COLORREF e = c.expect[y / 2][x / 2];
                // An expected value of 0 marks "target kept", so black cannot be used as an
                // expected drawn colour in this table.
                if (e == 0) e = pattern(10 + x, 3 + y);
                ASSERT_EQ(e, ImageRgb(240, 10 + x, 3 + y)) << "key " << c.key << " at " << x << "," << y;
            }
    }
    for (int n : {240, 241, 242}) FreeImage(n);
}

// Each bitmap is placed at a fixed point in the 730x472 chat background. Wherever its pixel is
// magenta, the gradient must show through; everywhere else its own colour must be copied exactly.
TEST_F(LookTest, ChatBackgroundCarriesTheThreeBitmapsThroughMagenta)
{
    OpenChatWindow();
    struct Placed {
        int image, x, y;
    } placed[] = {{kBitmapMessageCaption, 201, 310}, {kBitmapHistoryCaption, 150, 60}, {kBitmapLogo, 570, 5}};
    DrvPixels back = ReadImage(kChatBackground);
    for (const Placed& p : placed) {
        int drawn = 0;
        DrvPixels bitmap = ReadImage(p.image);
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x) {
                COLORREF src = bitmap.At(x, y);
                COLORREF got = back.At(p.x + x, p.y + y);
                if (src == RGB(255, 0, 255)) {
                    ASSERT_EQ(RGB(0, 0, BackgroundBlueAt(p.x + x, p.y + y, 730, 472)), got)
                        << p.image << " " << x << "," << y;
                } else {
                    ASSERT_EQ(src, got) << p.image << " " << x << "," << y;
                    ++drawn;
                }
            }
        // Requiring more than 50 drawn pixels means an image that was all magenta, and so never
        // drawn, does not pass.
        EXPECT_GT(drawn, 50) << p.image;
    }
    // The attached background is image 6 with the bitmaps in it.
    int i = FindBackgroundRecord(ClientWindowHandle(kChatWindow), 0);
    ASSERT_GE(i, 0);
    EXPECT_EQ(ImageBitmap(kChatBackground), BackgroundRecordAt(i)->bitmap);
}

// Faces 0 to 5 must contain exactly the generator's white stars on black, outside each caption
// rect. Opening the chat window twice must produce the same pixels, so the star fields are fixed
// rather than generated afresh on each build.
TEST_F(LookTest, SidebarFacesAreTheGeneratorsStarFieldsOnEveryBuild)
{
    SidebarDot dots[6][kSidebarDots];
    // The expected star positions are computed once, before either build, so both builds are
    // compared against the same fields.
    SidebarStarFields(dots);
    std::vector<COLORREF> firstBuild;
    for (int build = 0; build < 2; ++build) {
        OpenChatWindow();
        std::vector<COLORREF> pixels;
        for (int f = 0; f < 6; ++f) {
            SCOPED_TRACE(f);
            ASSERT_EQ(110, ImageWidth(f));
            ASSERT_EQ(60, ImageHeight(f));
            std::set<std::pair<int, int>> stars;
            for (const SidebarDot& d : dots[f]) stars.insert({d.x, d.y});
            SIZE s = CaptionExtent(kSidebarCaptions[f]);
            RECT caption = {5, 20, 5 + s.cx + 2, 20 + s.cy + 2};
            int captionColoured = 0;
            DrvPixels face = ReadImage(f);
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 110; ++x) {
                    COLORREF c = face.At(x, y);
                    pixels.push_back(c);
                    POINT p = {x, y};
                    if (PtInRect(&caption, p)) {
                        if (c == SidebarCaptionColour(f)) ++captionColoured;
                        continue;
                    }
                    COLORREF expect = stars.count({x, y}) ? RGB(255, 255, 255) : RGB(0, 0, 0);
                    ASSERT_EQ(expect, c) << x << "," << y;
                }
            EXPECT_GT(captionColoured, 10);
            HWND button = ControlHandle(SidebarControl(f));
            ASSERT_TRUE(button);
            EXPECT_EQ(reinterpret_cast<LRESULT>(ImageBitmap(f)), SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0));
        }
        if (build == 0)
            firstBuild = pixels;
        else
            EXPECT_TRUE(firstBuild == pixels) << "the faces differ between two builds";
    }
}

// ---- Rich-text selection and formats -------------------------------------------

CHARRANGE Selection(HWND h)
{
    CHARRANGE r = {};
    SendMessageA(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    return r;
}

std::string SelectedText(HWND h)
{
    char buf[512] = {};
    SendMessageA(h, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buf));
    return buf;
}

CHARFORMAT2A SelectionFormat(HWND h)
{
    CHARFORMAT2A cf = {};
    cf.cbSize = sizeof cf;
    SendMessageA(h, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    return cf;
}

TEST_F(LookTest, SelectChatTextSelectsLinesAndColumnsAndFormatsTheSelection)
{
    OpenChatWindow();
    HWND out = ControlHandle(kChatOutput);
    ASSERT_TRUE(out);
    std::string text;
    // Ten lines of the form "Zeile i mit Text", each 16 characters long, joined by CRLF.
    for (int i = 0; i < 10; ++i) text += (i ? "\r\n" : "") + std::string("Zeile ") + std::to_string(i) + " mit Text";
    SetControlText(kChatOutput, text);
    LONG line7 = static_cast<LONG>(SendMessageA(out, EM_LINEINDEX, 7, 0));
    LONG line8 = static_cast<LONG>(SendMessageA(out, EM_LINEINDEX, 8, 0));

    SelectChatText(kChatOutput, 7, 1, 7, -1);
    CHARRANGE r = Selection(out);
    EXPECT_EQ(line7, r.cpMin);
    EXPECT_EQ(line7 + 16, r.cpMax);
    EXPECT_LT(r.cpMax, line8);
    EXPECT_EQ("Zeile 7 mit Text", SelectedText(out));

    SelectChatText(kChatOutput, 7, 1, 7, 5);
    // The end column is exclusive, so columns 1 to 5 select the 4 characters "Zeil".
    EXPECT_EQ("Zeil", SelectedText(out));

    SelectChatText(kChatOutput, 8, 7, -1, -1);
    EXPECT_EQ("8 mit Text\rZeile 9 mit Text", SelectedText(out));

    SelectChatText(kChatOutput, 0, 0, 0, 0);
    r = Selection(out);
    EXPECT_EQ(r.cpMin, r.cpMax);

    // Appended text goes at the end, whatever was selected.
    SelectChatText(kChatOutput, 2, 1, 2, 3);
    AppendControlText(kChatOutput, "\r\nZeile 10");
    EXPECT_EQ(11, GetControlLineCount(kChatOutput));
    EXPECT_EQ("Zeile 10", GetControlLine(kChatOutput, 10));
    EXPECT_EQ("Zeile 2 mit Text", GetControlLine(kChatOutput, 2));

    // Effects: every bit switches its effect on or off.
    SelectChatText(kChatOutput, 7, 1, 7, -1);
    SetSelectionEffects(kChatOutput, 15);
    // Setting 3 after 15 leaves bold and italic on and turns underline and strikeout off, so each
    // call sets all four effects rather than adding to the previous ones.
    SetSelectionEffects(kChatOutput, 3);
    CHARFORMAT2A cf = SelectionFormat(out);
    EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
    EXPECT_TRUE(cf.dwEffects & CFE_ITALIC);
    EXPECT_FALSE(cf.dwEffects & CFE_UNDERLINE);
    EXPECT_FALSE(cf.dwEffects & CFE_STRIKEOUT);
    SetSelectionColour(kChatOutput, RGB(1, 2, 3));
    SetSelectionSize(kChatOutput, 14);
    cf = SelectionFormat(out);
    EXPECT_EQ(RGB(1, 2, 3), cf.crTextColor);
    // yHeight is in twips, so size 14 becomes 14 * 20 = 280.
    EXPECT_EQ(280, cf.yHeight);
    // Line 8 keeps its format.
    SelectChatText(kChatOutput, 8, 1, 8, -1);
    cf = SelectionFormat(out);
    EXPECT_FALSE(cf.dwEffects & CFE_BOLD);
    EXPECT_NE(280, cf.yHeight);
}

}  // namespace
