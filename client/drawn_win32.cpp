// The drawn look: gradient backgrounds with captions, image buttons cut from
// them, the star-field sidebar, masked copies, rich-text selections.
#include <windows.h>
#include <richedit.h>

#include "assets.h"
#include "background.h"
#include "drawn.h"
#include "gui_win32.h"
#include "scoped_win32.h"

namespace {

// A memory DC with one image selected, released at the end of the scope.
class ImageDc {
public:
    // Declaration order makes dc_ exist before selected_ selects the image into it, and also makes
    // the selection end before the DC is freed.
    explicit ImageDc(HBITMAP bmp) : dc_(CreateCompatibleDC(nullptr)), selected_(dc_.Get(), bmp) {}
    // This is null whenever the image could not be selected, so every caller checks get() before
    // drawing into the DC.
    HDC get() const { return selected_.Selected() ? dc_.Get() : nullptr; }

private:
    ScopedMemoryDc dc_;  // declared first: freed after the image is deselected
    ScopedSelection selected_;
};

// Text in transparent mode in the caption font.
void DrawCaption(HDC dc, const char* text, int x, int y, uint32_t colour)
{
    // The caption font stays selected only while this call runs, because the scoped selection ends
    // with the function.
    ScopedSelection font(dc, LookFontHandle(kCaptionFont));
    // Transparent mode keeps the gradient or star field visible between the letters, instead of
    // filling a box behind the text.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    TextOutA(dc, x, y, text, lstrlenA(text));
}

// Icons are always drawn at 32 x 32. An icon number without an icon draws nothing.
void DrawIconImage(HDC dc, int icon, int x, int y)
{
    if (HICON h = ImageIcon(icon)) DrawIconEx(dc, x, y, h, 32, 32, 0, nullptr, DI_NORMAL);
}

// Builds the face from the button's FindButtonFace row (a background slice, then the icon, then
// the caption) and then creates the control. A control with no row, or a face image that cannot be
// created or selected, gets no control at all.
void BuildImageButton(int control)
{
    const ButtonFaceSpec* b = FindButtonFace(control);
    if (!b) return;
    int face = b->face;
    if (!CreateImage(face, b->width, b->height)) return;
    {
        // The inner block ends both DC scopes before CreateControl, so the face bitmap is no
        // longer selected into a memory DC when the button is handed it.
        ImageDc faceDc(ImageBitmap(face));
        ImageDc backDc(ImageBitmap(b->background));
        if (!faceDc.get()) return;
        // Copies the width x height rectangle at (srcX, srcY) of the background, so the face shows
        // the part of the window it covers. Without a background DC, the face keeps what
        // CreateImage left in it.
        if (backDc.get()) BitBlt(faceDc.get(), 0, 0, b->width, b->height, backDc.get(), b->srcX, b->srcY, SRCCOPY);
        DrawIconImage(faceDc.get(), b->icon, b->iconX, b->iconY);
        if (b->caption) DrawCaption(faceDc.get(), b->caption, b->captionX, b->captionY, kWhite);
    }
    // The control takes the face's own size at the row's position, with system font and colours;
    // only the face bitmap is shown.
    ControlSpec spec = {control, kKindImageButton, b->x,          b->y,          b->width, b->height,
                        nullptr, kSystemFont,      kSystemColour, kSystemColour, 0,        0};
    CreateControl(spec, face);
}

}  // namespace

// Reads the same table as BuildImageButton, so it returns the face number even when the button was
// never built.
int ButtonFaceImage(int control)
{
    const ButtonFaceSpec* b = FindButtonFace(control);
    return b ? b->face : -1;
}

void BuildWindowBackground(int window, int image)
{
    // A closed window or a failed CreateImage leaves the current background unchanged.
    HWND w = ClientWindowHandle(window);
    if (!w) return;
    RECT inner;
    GetClientRect(w, &inner);
    int width = inner.right, height = inner.bottom;
    if (!CreateImage(image, width, height)) return;
    {
        ImageDc dc(ImageBitmap(image));
        if (!dc.get()) return;
        // Draws 128 bands. Band i is filled with pure blue at level i (0 is black, 127 is the
        // brightest) inside the rectangle that BackgroundStepRect gives, and later bands paint
        // over earlier ones where they overlap.
        for (int i = 0; i <= 127; ++i) {
            LookRect r = BackgroundStepRect(i, width, height);
            RECT rc = {r.left, r.top, r.right, r.bottom};
            ScopedBrush brush(CreateSolidBrush(RGB(0, 0, i)));
            FillRect(dc.get(), &rc, brush.Get());
        }
        // Captions are drawn after the gradient so they lie on top of it.
        CaptionTable captions = WindowCaptions(window);
        for (size_t i = 0; i < captions.count; ++i) {
            const CaptionSpec& c = captions.rows[i];
            DrawCaption(dc.get(), c.text, c.x, c.y, c.colour);
        }
    }
    // This runs after the DC block has closed, so the bitmap is deselected before it becomes the
    // window's background.
    SetBackgroundBitmap(w, ImageBitmap(image));
}

void BuildSendButton() { BuildImageButton(kSendButton); }
void BuildServerChangeButton() { BuildImageButton(kServerChangeButton); }
void BuildPasswordChangeButton() { BuildImageButton(kPasswordChangeButton); }
void BuildConnectButton() { BuildImageButton(kConnectButton); }
void BuildPlaySoundButton() { BuildImageButton(kPlayButton); }
void BuildApplyButton() { BuildImageButton(kApplyButton); }
void BuildHistoryOpenButton() { BuildImageButton(kHistoryOpenButton); }
void BuildHistoryDeleteButton() { BuildImageButton(kHistoryDeleteButton); }
void BuildPasswordOkButton() { BuildImageButton(kPasswordOkButton); }
void BuildForgotPasswordButton() { BuildImageButton(kForgotPasswordButton); }

void BuildSidebar()
{
    // Static, so the array outlives each call; SidebarStarFields refills all six rows every time.
    static SidebarDot dots[6][kSidebarDots];
    SidebarStarFields(dots);
    for (int f = 0; f < 6; ++f) {
        // A face that cannot be created or selected is skipped, but the second loop still creates
        // all six buttons.
        if (!CreateImage(kSidebarFace0 + f, kSidebarFaceWidth, kSidebarFaceHeight)) continue;
        {
            ImageDc dc(ImageBitmap(kSidebarFace0 + f));
            if (!dc.get()) continue;
            for (const SidebarDot& d : dots[f]) SetPixel(dc.get(), d.x, d.y, RGB(255, 255, 255));
            // The caption sits at (5, 20) inside each face, over the dots.
            DrawCaption(dc.get(), kSidebarCaptions[f], 5, 20, SidebarCaptionColour(f));
        }
    }
    for (int f = 0; f < 6; ++f) {
        // Every button sits at x = 0 in the current container, stacked by SidebarButtonY, with the
        // face's size.
        ControlSpec spec = {SidebarControl(f), kKindImageButton,   0,       SidebarButtonY(f),
                            kSidebarFaceWidth, kSidebarFaceHeight, nullptr, kSystemFont,
                            kSystemColour,     kSystemColour,      0,       0};
        CreateControl(spec, kSidebarFace0 + f);
    }
}

void DrawTransparent(int source, int target, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                     long key)
{
    HBITMAP src = ImageBitmap(source);
    HBITMAP dst = ImageBitmap(target);
    // Nothing is drawn for a missing image or a zero or negative target size. sw and sh are not
    // checked here.
    if (!src || !dst || width <= 0 || height <= 0) return;
    // The work bitmap: the source rectangle stretched to width x height by
    // dropping or repeating whole rows and columns.
    void* bits = nullptr;
    ScopedBitmap work(CreateDib32(width, height, true, &bits));
    if (!work) return;
    {
        ImageDc srcDc(src);
        ImageDc workDc(work.Get());
        if (srcDc.get() && workDc.get()) {
            // COLORONCOLOR drops or repeats whole pixels instead of blending, so key-coloured
            // pixels keep their exact value after stretching and are still matched.
            SetStretchBltMode(workDc.get(), COLORONCOLOR);
            StretchBlt(workDc.get(), 0, 0, width, height, srcDc.get(), sx, sy, sw, sh, SRCCOPY);
        }
    }
    // The StretchBlt must be finished before the pixels are read directly through bits.
    GdiFlush();
    const DWORD* w = static_cast<const DWORD*>(bits);
    // DIB pixels are 0x00RRGGBB; keys are 0x00BBGGRR.
    auto toColour = [](DWORD p) { return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255); };
    // With key -1, the key is w[width - 1], the last pixel of the work buffer's first row, which
    // the header calls the top-right pixel. For example, DIB pixel 0x00FF0080 becomes RGB(255, 0,
    // 128).
    COLORREF keyColour = key == -1 ? toColour(w[width - 1]) : static_cast<COLORREF>(key);
    {
        ImageDc dstDc(dst);
        if (dstDc.get()) {
            for (int row = 0; row < height; ++row)
                for (int col = 0; col < width; ++col) {
                    COLORREF c = toColour(w[static_cast<size_t>(row) * width + col]);
                    // Only the low 24 bits are compared. Each pixel that differs from the key
                    // costs one SetPixelV at (x + col, y + row) in the target.
                    if ((c & 0xFFFFFF) != (keyColour & 0xFFFFFF)) SetPixelV(dstDc.get(), x + col, y + row, c);
                }
        }
    }
}

void SelectChatText(int control, int l1, int c1, int l2, int c2)
{
    HWND h = ControlHandle(control);
    if (!h) return;
    // The line count and the two lambdas let ChatTextRange turn line and column positions into
    // character offsets.
    int lines = static_cast<int>(SendMessageA(h, EM_GETLINECOUNT, 0, 0));
    auto lineStart = [h](int line) {
        return static_cast<long>(SendMessageA(h, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    };
    auto lineLength = [h, &lineStart](int line) {
        // EM_LINELENGTH takes a character index, not a line number, so the line's start is looked
        // up first.
        return static_cast<long>(SendMessageA(h, EM_LINELENGTH, static_cast<WPARAM>(lineStart(line)), 0));
    };
    SelectionRange r = ChatTextRange(l1, c1, l2, c2, lines, lineStart, lineLength);
    CHARRANGE cr = {static_cast<LONG>(r.start), static_cast<LONG>(r.end)};
    SendMessageA(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
}

namespace {
void SetSelectionFormat(int control, CHARFORMAT2A* cf)
{
    HWND h = ControlHandle(control);
    if (!h) return;
    // cbSize is filled here, so callers only set the mask and the values. SCF_SELECTION limits the
    // change to the current selection.
    cf->cbSize = sizeof *cf;
    SendMessageA(h, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(cf));
}
}  // namespace

void SetSelectionEffects(int control, int effects)
{
    CHARFORMAT2A cf = {};
    // All four effects are in the mask, so any effect not asked for is switched off. For example,
    // effects 5 sets bold and underline and clears italic and strike-out.
    cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    cf.dwEffects = ((effects & 1) ? CFE_BOLD : 0) | ((effects & 2) ? CFE_ITALIC : 0) |
                   ((effects & 4) ? CFE_UNDERLINE : 0) | ((effects & 8) ? CFE_STRIKEOUT : 0);
    SetSelectionFormat(control, &cf);
}

void SetSelectionColour(int control, uint32_t colour)
{
    CHARFORMAT2A cf = {};
    // Only colour is in the mask, so the selection's other formatting stays as it is.
    cf.dwMask = CFM_COLOR;
    cf.crTextColor = colour;
    SetSelectionFormat(control, &cf);
}

void SetSelectionSize(int control, int points)
{
    CHARFORMAT2A cf = {};
    cf.dwMask = CFM_SIZE;
    // Sizes are in twentieths of a point: 12 points becomes 240.
    cf.yHeight = points * 20;
    SetSelectionFormat(control, &cf);
}
