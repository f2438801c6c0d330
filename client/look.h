// The chat client's look as plain data: fixed colours and captions, the
// numbers of windows, controls, images and sounds, the window and control
// tables, the gradient of the drawn backgrounds and the star-field generator
// of the sidebar. Portable: no Win32 here, so all of it has native tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Colours are 0x00BBGGRR, the layout of Win32's COLORREF.
constexpr uint32_t LookRgb(int r, int g, int b)
{
    return static_cast<uint32_t>(r & 255) | (static_cast<uint32_t>(g & 255) << 8) |
           (static_cast<uint32_t>(b & 255) << 16);
}
constexpr uint32_t kPink = LookRgb(204, 77, 127);
constexpr uint32_t kLightGreen = LookRgb(106, 246, 149);
constexpr uint32_t kRed = LookRgb(255, 0, 0);
constexpr uint32_t kGreen = LookRgb(0, 255, 0);
constexpr uint32_t kWhite = LookRgb(255, 255, 255);
constexpr uint32_t kBlack = LookRgb(0, 0, 0);
constexpr uint32_t kYellow = LookRgb(255, 255, 0);
constexpr uint32_t kMagenta = LookRgb(255, 0, 255);
// "No colour given": controls keep the system's colour.
constexpr uint32_t kSystemColour = 0xFFFFFFFFu;

// Fonts (numbered like the other objects).
// kChatFont is the rich-text fields' "Verdana", 10 pt.
enum LookFont { kSystemFont = 0, kCaptionFont = 1, kTitleFont = 2, kChatFont = 3 };

// Face, size in points and weight of fonts 1 to 3 (0, the system's default
// font, has no row: nullptr).
struct FontSpec {
    const char* face;
    int points;
    bool bold;
};
const FontSpec* FindFontSpec(int font);

// The six sidebar captions, in the order of the sidebar faces 0 to 5.
extern const char* const kSidebarCaptions[6];

// Window numbers.
enum ClientWindowNumber {
    kChatWindow = 0,
    kConnectionWindow = 1,
    kOptionsWindow = 2,
    kWaitWindow = 3,
    kHistoryReader = 4,
    kPasswordPrompt = 5,
    kAboutWindow = 6,
};
constexpr int kWindowCount = 7;

// Control numbers: one number space over all windows of the client.
enum ClientControlNumber {
    kSidebarContainer = 0,
    kChatOutput = 2,
    kInputField = 3,
    kSendButton = 5,
    kOnlineList = 6,
    kHistoryButton = 7,
    kOptionsButton = 8,
    kConnectionsButton = 9,
    kHelpButton = 10,
    kQuitButton = 11,
    kAboutButton = 12,
    kServerChangeButton = 14,
    kServerFrame = 15,
    kIpField = 16,
    kServerRule = 17,
    kNameField = 18,
    kConnectButton = 19,
    kWaitText = 20,
    kValueLines = 21,
    kWrapField = 22,
    kSoundFrame = 23,
    kSoundPatternList = 24,
    kSoundEventList = 25,
    kSoundOnBox = 26,
    kSoundRule = 27,
    kPlayButton = 28,
    kNameFrame = 29,
    kNicknameField = 30,
    kAutoConnectBox = 31,
    kApplyButton = 32,
    kNameRule = 33,
    kPasswordUseBox = 34,
    kPasswordField = 35,
    kConfirmField = 36,
    kPasswordChangeButton = 37,
    kHistoryText = 38,
    kHistoryOpenButton = 39,
    kHistoryDeleteButton = 40,
    kForgotPasswordButton = 41,
    kPasswordOkButton = 42,
    kPromptPasswordField = 43,
    kAboutFrame = 85,
    kAboutImage = 86,
    kAboutCredit = 87,
    kAboutRights = 88,
    kAboutContact = 89,
    kAboutTitle = 90,
    kAboutOk = 91,
};
// Highest control number the client uses; control numbers run 0..kMaxControl.
constexpr int kMaxControl = 127;

// Image numbers: carried images (registered at start) and drawn ones.
enum ClientImageNumber {
    kSidebarFace0 = 0,  // faces 0..5
    kChatBackground = 6,
    kOptionsBackground = 7,
    kHistoryBackground = 8,
    kPasswordBackground = 9,
    kConnectionBackground = 10,
    kIconSend = 14,
    kIconNobody = 15,
    kIconChange = 16,
    kIconOk = 17,
    kBitmapMessageCaption = 18,
    kBitmapHistoryCaption = 19,
    kBitmapLogo = 20,
    kBitmapAboutLogo = 21,
    kIconPlay = 22,
    kIconOpen = 27,
    kIconDelete = 28,
    kIconForgot = 29,
};
constexpr int kMaxImage = 255;

// Carried assets, in the order they are registered at start.
enum AssetKind { kAssetIcon = 0, kAssetBitmap = 1 };
struct ImageAsset {
    int number;
    int kind;
    int width, height;
    bool magentaGround;  // the drawing lies on RGB(255, 0, 255)
};
extern const ImageAsset kImageAssets[12];

struct SoundAsset {
    int number;
    int channels;
    int rate;          // samples per second
    int bits;          // 8 or 16
    int milliseconds;  // duration
};
extern const SoundAsset kSoundAssets[10];

constexpr int kSoundPatternCount = 2;
constexpr int kSoundEventCount = 5;
extern const char* const kSoundPatternNames[kSoundPatternCount];
extern const char* const kSoundEventNames[kSoundEventCount];
// Sound number of a pattern and an event: pattern * 5 + event.
constexpr int SoundNumber(int pattern, int event) { return pattern * kSoundEventCount + event; }

// ---- Windows -------------------------------------------------------------

enum WindowPlacementKind { kCentreOnScreen = 0, kCentreOverChat = 1 };
// Title bar buttons.
enum TitleButtons { kTitleNone = 0, kTitleSystemMenu = 1, kTitleMinimise = 2 };

struct WindowSpec {
    int number;
    int width, height;  // inner size
    const char* title;
    int placement;     // WindowPlacementKind
    int titleButtons;  // TitleButtons bits; kTitleNone also means no close box
    bool builtHidden;  // built invisible and shown at the end
};
// The table row of window w (0..6).
const WindowSpec& ClientWindowSpec(int window);

// ---- Controls ------------------------------------------------------------

enum ControlKind {
    kKindRichText = 1,
    kKindTextField,
    kKindPasswordField,
    kKindIpField,
    kKindCheckBox,
    kKindDropDown,
    kKindList,
    kKindGroupFrame,
    kKindText,
    kKindImage,
    kKindButton,
    kKindImageButton,
    kKindContainer,
    kKindStatusBar,
};

// Control flags.
enum ControlFlags {
    kFlagReadOnly = 1,     // rich text: read-only
    kFlagMultiInput = 2,   // rich text: editable, Enter starts a new line
    kFlagUpperCase = 4,    // text field: typed letters appear as capitals
    kFlagSunken = 8,       // sunken edge (container, image)
    kFlagCentred = 16,     // text centred
    kFlagHidden = 32,      // stays hidden
    kFlagDisabled = 64,    // disabled at the end of building
    kFlagGridLines = 128,  // list: grid lines, one item selectable, selection kept
    kFlagDefault = 256,    // button: default push button
};

struct ControlSpec {
    int number;
    int kind;
    int x, y, width, height;
    const char* text;  // caption, or nullptr
    int font;          // LookFont
    uint32_t back;     // background colour or kSystemColour
    uint32_t fore;     // text colour or kSystemColour
    int flags;         // ControlFlags
    int maxLength;     // text fields: typing stops here (0: no limit)
};

// The control tables of the chat, connection, options, wait and About
// windows, each in its building order. Image buttons appear in the order in
// which their builders run; the status bar of the chat window is not listed.
struct ControlTable {
    const ControlSpec* rows;
    size_t count;
};
ControlTable ClientControlTable(int window);

// The row of control n in any window's table, or nullptr.
const ControlSpec* FindControlSpec(int control);

// Drawn captions of a window's background image.
struct CaptionSpec {
    const char* text;
    int x, y;
    uint32_t colour;
};
struct CaptionTable {
    const CaptionSpec* rows;
    size_t count;
};
CaptionTable WindowCaptions(int window);

// The maker's credit line drawn on the chat window, and the About window's
// two lines.
extern const char* const kChatCreditLine;
extern const char* const kAboutCreditLine;
extern const char* const kAboutRightsLine;

// Image buttons and what their builders draw.
struct ButtonFaceSpec {
    int control;
    int window;
    int background;  // image the face is cut from
    int face;        // image that holds the made face
    int srcX, srcY, width, height;
    int x, y;  // button position
    int icon, iconX, iconY;
    const char* caption;  // nullptr: none
    int captionX, captionY;
};
extern const ButtonFaceSpec kButtonFaces[10];
const ButtonFaceSpec* FindButtonFace(int control);

// ---- Drawing maths -------------------------------------------------------

// Blue value of pixel (x, y) of a drawn background of w x h: the last of the
// rectangles i = 0..127, between the corners (i, i) and (w - i, h - i) (top
// and left edges included, bottom and right excluded), that covers it; 0
// when none does.
int BackgroundBlueAt(int x, int y, int w, int h);

// The normalised rectangle filled in step i of a background of w x h:
// [left, right) x [top, bottom).
struct LookRect {
    int left, top, right, bottom;
};
LookRect BackgroundStepRect(int i, int w, int h);

// RANROT-W pseudo-random generator (state: 17 pairs of 32-bit words and two
// positions).
struct RanrotState {
    uint32_t first[17];
    uint32_t second[17];
    int p1, p2;
};
void RanrotSeed(RanrotState* s, uint32_t seed);
// One step: the 64-bit number z * 2^32 + y.
uint64_t RanrotStep(RanrotState* s);
// A whole number from 0 to n inclusive: integer part of R * (n + 1) / 2^64.
uint32_t RanrotNumber(RanrotState* s, uint32_t n);

// The star fields of the six sidebar faces, from one generator seeded with
// 255: for face f and dot d, y first (0..58), then x (0..108).
constexpr int kSidebarDots = 101;
constexpr int kSidebarFaceWidth = 110;
constexpr int kSidebarFaceHeight = 60;
struct SidebarDot {
    int x, y;
};
void SidebarStarFields(SidebarDot dots[6][kSidebarDots]);
// Caption colour of sidebar face i: RGB(0, 100 + 30 i, 255 - 30 i).
uint32_t SidebarCaptionColour(int face);
// Control number of sidebar face i, and its y in the container.
int SidebarControl(int face);
int SidebarButtonY(int face);

// Rich-text selection of (l1, c1, l2, c2) given the character index of each
// line's first character and each line's length (lines from 0, columns from
// 1; l2 = -1 the last line; c2 = -1 the end of line l2). lineStart(n) and
// lineLength(n) answer for line n. (0, 0, 0, 0) gives start and end -1.
struct SelectionRange {
    long start, end;
};
template <class Start, class Length>
SelectionRange ChatTextRange(int l1, int c1, int l2, int c2, int lineCount, Start lineStart, Length lineLength)
{
    if (l1 == 0 && c1 == 0 && l2 == 0 && c2 == 0) return {-1, -1};
    if (l2 == -1) l2 = lineCount > 0 ? lineCount - 1 : 0;
    long start = lineStart(l1) + c1 - 1;
    long end = c2 == -1 ? lineStart(l2) + lineLength(l2) : lineStart(l2) + c2 - 1;
    return {start, end};
}

// Enabling rule 3: "Ändern" of the connection window is enabled exactly when
// one of the IP text and the name text is filled and the other is not.
bool ServerChangeEnabled(const std::string& ipText, const std::string& nameText);

// Placement of a window's outer rectangle of size (w, h) centred on the
// rectangle (ox, oy, ow, oh), moved right or down where it would be negative.
void CentreRect(int w, int h, int ox, int oy, int ow, int oh, int* x, int* y);
