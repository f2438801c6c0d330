// Tables and drawing maths of the chat client's look (see look.h).
#include "look.h"

#include <algorithm>

// Order matches sidebar faces 0 to 5 and the control order in SidebarControl: History, Options,
// Connections, Help, About, Quit. The leading spaces are part of the strings, so any code that
// draws them draws them too.
const char* const kSidebarCaptions[6] = {
    "Chat-Verlauf", "    Optionen", "Verbindungen", "       Hilfe", "      About", "    Beenden",
};

const FontSpec* FindFontSpec(int font)
{
    // Row i holds font i + 1, so the rows must follow the LookFont values from kCaptionFont
    // upward.
    static const FontSpec fonts[] = {
        {"Trebuchet MS", 12, true},    // caption font
        {"Comic Sans MS", 16, false},  // title font
        {"Verdana", 10, false},        // rich-text fields of the chat window
    };
    // For example, kTitleFont (2) gives fonts[1], Comic Sans MS 16. kSystemFont (0) and any number
    // outside 1..3 give nullptr, so callers must handle a missing spec.
    return font >= kCaptionFont && font <= kChatFont ? &fonts[font - kCaptionFont] : nullptr;
}

// There are eight 32 x 32 icons and then four bitmaps. Each number matches its ClientImageNumber,
// so an icon or bitmap found by number carries the sizes given here.
const ImageAsset kImageAssets[12] = {
    {14, kAssetIcon, 32, 32, false},   {15, kAssetIcon, 32, 32, false},   {16, kAssetIcon, 32, 32, false},
    {17, kAssetIcon, 32, 32, false},   {22, kAssetIcon, 32, 32, false},   {27, kAssetIcon, 32, 32, false},
    {28, kAssetIcon, 32, 32, false},   {29, kAssetIcon, 32, 32, false},   {18, kAssetBitmap, 115, 24, true},
    {19, kAssetBitmap, 41, 231, true}, {20, kAssetBitmap, 155, 96, true}, {21, kAssetBitmap, 173, 114, false},
};

// Row index equals number, and number is SoundNumber(pattern, event). For example, pattern 1
// ("Fun") with event 2 ("Offline gehen") gives 1 * 5 + 2 = 7, a 32000 Hz, 16-bit, 4750 ms sound.
const SoundAsset kSoundAssets[10] = {
    {0, 1, 22050, 8, 450},   {1, 2, 22050, 16, 1350}, {2, 1, 11025, 8, 200},   {3, 1, 8000, 8, 290},
    {4, 1, 22050, 16, 50},   {5, 1, 44100, 16, 780},  {6, 1, 44100, 16, 2690}, {7, 1, 32000, 16, 4750},
    {8, 1, 44100, 16, 4270}, {9, 1, 88200, 16, 1780},
};

// These indices are the pattern and event arguments of SoundNumber, so their order fixes which
// sound each name plays.
const char* const kSoundPatternNames[kSoundPatternCount] = {"Standard", "Fun"};
const char* const kSoundEventNames[kSoundEventCount] = {
    "Eingehende Nachricht", "Online gehen", "Offline gehen", "Neuer User im Chat", "User vom Chat getrennt",
};

const char* const kChatCreditLine = "(c) Korvane";
const char* const kAboutCreditLine = "Programm und Grafik: Korvane";
const char* const kAboutRightsLine = "Alle Rechte vorbehalten. Weitergabe nur unver\xe4ndert und vollst\xe4ndig.";

// ---- Windows -------------------------------------------------------------

namespace {

// Row index must equal the number field, because ClientWindowSpec indexes this array directly by
// window number. The wait window alone has kTitleNone, so it has neither a system menu nor a close
// box.
const WindowSpec kWindows[kWindowCount] = {
    {kChatWindow, 730, 472, "Korvane Parlin v2.0 - Client", kCentreOnScreen, kTitleSystemMenu | kTitleMinimise, true},
    {kConnectionWindow, 610, 363, "Korvane Parlin v2.0 - Verbindung", kCentreOverChat,
     kTitleSystemMenu | kTitleMinimise, true},
    {kOptionsWindow, 675, 350, "Korvane Parlin v2.0 - Optionen", kCentreOverChat, kTitleSystemMenu | kTitleMinimise,
     true},
    {kWaitWindow, 150, 30, "Einen Moment...", kCentreOverChat, kTitleNone, false},
    {kHistoryReader, 480, 500, "Korvane Parlin v2.0 - Verlaufsdatei lesen", kCentreOverChat, kTitleSystemMenu, true},
    {kPasswordPrompt, 275, 210, "Korvane Parlin v2.0 - Kennwort", kCentreOnScreen, kTitleSystemMenu | kTitleMinimise,
     true},
    {kAboutWindow, 368, 366, "About", kCentreOverChat, kTitleSystemMenu, false},
};

// This short alias keeps the rows below readable. Cells holding it leave that colour to the
// system.
constexpr uint32_t S = kSystemColour;

// Rows are in building order. kWrapField is read-only and hidden at 0,0, and kSendButton starts
// disabled once building ends.
const ControlSpec kChatControls[] = {
    {kWrapField, kKindRichText, 0, 0, 375, 100, nullptr, kChatFont, S, S, kFlagReadOnly | kFlagHidden, 0},
    {kChatOutput, kKindRichText, 190, 60, 395, 235, nullptr, kChatFont, kBlack, S, kFlagReadOnly, 0},
    {kInputField, kKindRichText, 201, 340, 375, 80, nullptr, kChatFont, kBlack, kGreen, kFlagMultiInput, 0},
    {kSendButton, kKindImageButton, 604, 360, 110, 40, nullptr, kSystemFont, S, S, kFlagDisabled, 0},
    {kOnlineList, kKindList, 596, 110, 125, 227, "Online", kSystemFont, kBlack, kPink, kFlagGridLines, 0},
    {kSidebarContainer, kKindContainer, 20, 60, 112, 362, nullptr, kSystemFont, S, S, kFlagSunken, 0},
};

const ControlSpec kConnectionControls[] = {
    {kValueLines, kKindRichText, 50, 75, 255, 200, nullptr, kSystemFont, kBlack, kWhite, kFlagReadOnly, 0},
    {kServerChangeButton, kKindImageButton, 375, 300, 175, 40, nullptr, kSystemFont, S, S, 0, 0},
    {kConnectButton, kKindImageButton, 90, 300, 175, 45, nullptr, kSystemFont, S, S, 0, 0},
    {kServerFrame, kKindGroupFrame, 325, 40, 255, 315, nullptr, kSystemFont, S, S, 0, 0},
    {kIpField, kKindIpField, 370, 140, 185, 25, nullptr, kCaptionFont, S, S, 0, 0},
    {kServerRule, kKindGroupFrame, 345, 175, 220, 8, nullptr, kSystemFont, S, S, 0, 0},
    {kNameField, kKindTextField, 370, 240, 185, 25, nullptr, kCaptionFont, S, S, kFlagUpperCase, 0},
};

// kNicknameField is the only row here with a length limit: typing stops at 15 characters.
const ControlSpec kOptionsControls[] = {
    {kSoundFrame, kKindGroupFrame, 30, 30, 290, 200, nullptr, kSystemFont, S, S, 0, 0},
    {kSoundOnBox, kKindCheckBox, 40, 50, 12, 12, nullptr, kSystemFont, S, S, 0, 0},
    {kSoundPatternList, kKindDropDown, 150, 80, 110, 300, nullptr, kCaptionFont, S, S, 0, 0},
    {kSoundRule, kKindGroupFrame, 40, 125, 270, 8, nullptr, kSystemFont, S, S, 0, 0},
    {kSoundEventList, kKindDropDown, 40, 175, 205, 200, nullptr, kCaptionFont, S, S, 0, 0},
    {kPlayButton, kKindImageButton, 260, 170, 40, 40, nullptr, kSystemFont, S, S, 0, 0},
    {kNameFrame, kKindGroupFrame, 350, 30, 290, 230, nullptr, kSystemFont, S, S, 0, 0},
    {kNicknameField, kKindTextField, 480, 50, 140, 25, nullptr, kCaptionFont, S, S, 0, 15},
    {kNameRule, kKindGroupFrame, 360, 90, 270, 8, nullptr, kSystemFont, S, S, 0, 0},
    {kPasswordUseBox, kKindCheckBox, 360, 110, 12, 12, nullptr, kSystemFont, S, S, 0, 0},
    {kAutoConnectBox, kKindCheckBox, 40, 250, 12, 12, nullptr, kSystemFont, S, S, 0, 0},
    {kPasswordField, kKindPasswordField, 520, 133, 100, 25, nullptr, kCaptionFont, S, S, 0, 0},
    {kConfirmField, kKindPasswordField, 520, 163, 100, 25, nullptr, kCaptionFont, S, S, 0, 0},
    {kPasswordChangeButton, kKindImageButton, 420, 205, 145, 40, nullptr, kSystemFont, S, S, 0, 0},
    {kApplyButton, kKindImageButton, 250, 300, 160, 40, nullptr, kSystemFont, S, S, 0, 0},
};

const ControlSpec kWaitControls[] = {
    {kWaitText, kKindText, 30, 7, 100, 11, "Einen Moment...", kSystemFont, S, S, 0, 0},
};

const ControlSpec kAboutControls[] = {
    {kAboutFrame, kKindGroupFrame, 20, 45, 330, 270, nullptr, kSystemFont, S, S, 0, 0},
    {kAboutImage, kKindImage, 90, 90, 212, 143, nullptr, kSystemFont, S, S, kFlagSunken, 0},
    {kAboutCredit, kKindText, 40, 230, 305, 13, nullptr, kSystemFont, S, S, 0, 0},
    {kAboutRights, kKindText, 40, 250, 305, 25, nullptr, kSystemFont, S, S, 0, 0},
    {kAboutContact, kKindText, 40, 280, 300, 30,
     "Bei Fragen und Anregungen nehmen Sie Kontakt auf, oder beziehen Sie ggf. die 'Liesmich' "
     "oder 'Hilfe' Datei.",
     kSystemFont, S, S, 0, 0},
    {kAboutOk, kKindButton, 140, 330, 90, 25, "OK", kSystemFont, S, S, kFlagDefault, 0},
    {kAboutTitle, kKindText, 20, 5, 330, 40, "Korvane Parlin v2.0", kTitleFont, S, S, kFlagCentred, 0},
};

// N is deduced from the array reference, so a table's count always equals its number of rows, even
// when rows are added or removed.
template <size_t N>
ControlTable TableOf(const ControlSpec (&rows)[N])
{
    return {rows, N};
}

template <size_t N>
CaptionTable CaptionsOf(const CaptionSpec (&rows)[N])
{
    return {rows, N};
}

// Caption coordinates are positions on the window's drawn background image, not on a control.
const CaptionSpec kChatCaptions[] = {
    {kChatCreditLine, 530, 425, kWhite},
};
const CaptionSpec kConnectionCaptions[] = {
    {"Ihr derzeitiger Server:", 80, 30, kWhite},
    {"Identifikation durch...", 370, 60, kYellow},
    {"IP-Nummer oder...", 375, 110, kWhite},
    {"...Computername", 370, 210, kWhite},
};
const CaptionSpec kOptionsCaptions[] = {
    {"Sound an", 60, 45, kWhite},
    {"Soundmuster:", 40, 85, kWhite},
    {"Sound abspielen:", 40, 145, kWhite},
    {"Ihr Nickname:", 360, 52, kWhite},
    {"Passwort benutzen", 380, 105, kWhite},
    {"Passwort:", 360, 135, kWhite},
    {"Passwort best\xe4tigen:", 360, 165, kWhite},
    {"Bei Start automatisch anmelden", 60, 245, kWhite},
};
const CaptionSpec kPasswordCaptions[] = {
    {"Geben Sie Ihr Kennwort ein:", 30, 10, kYellow},
};

}  // namespace

// A number outside 0..6, such as -1 or 7, falls back to row 0, the chat window, so the returned
// reference is always valid.
const WindowSpec& ClientWindowSpec(int window)
{
    if (window < 0 || window >= kWindowCount) window = 0;
    return kWindows[window];
}

ControlTable ClientControlTable(int window)
{
    // The history reader and the password prompt have no table here. They get {nullptr, 0}, so a
    // loop over count runs zero times without a null check.
    switch (window) {
        case kChatWindow:
            return TableOf(kChatControls);
        case kConnectionWindow:
            return TableOf(kConnectionControls);
        case kOptionsWindow:
            return TableOf(kOptionsControls);
        case kWaitWindow:
            return TableOf(kWaitControls);
        case kAboutWindow:
            return TableOf(kAboutControls);
        default:
            return {nullptr, 0};
    }
}

const ControlSpec* FindControlSpec(int control)
{
    // The search walks every window's table in window order and returns the first match. Controls
    // without a row, such as the sidebar buttons 7 to 12, kHistoryText or kPromptPasswordField,
    // give nullptr.
    for (int w = 0; w < kWindowCount; ++w) {
        ControlTable t = ClientControlTable(w);
        for (size_t i = 0; i < t.count; ++i)
            if (t.rows[i].number == control) return &t.rows[i];
    }
    return nullptr;
}

CaptionTable WindowCaptions(int window)
{
    // Only the chat, connection, options and password-prompt backgrounds carry drawn captions;
    // every other window gets an empty table.
    switch (window) {
        case kChatWindow:
            return CaptionsOf(kChatCaptions);
        case kConnectionWindow:
            return CaptionsOf(kConnectionCaptions);
        case kOptionsWindow:
            return CaptionsOf(kOptionsCaptions);
        case kPasswordPrompt:
            return CaptionsOf(kPasswordCaptions);
        default:
            return {nullptr, 0};
    }
}

// Faces are made under the free run-time image numbers. The password
// prompt's "Passwort vergessen?" shares 11 with "Senden": the prompt is
// closed before the chat window is built.
const ButtonFaceSpec kButtonFaces[10] = {
    {kSendButton, kChatWindow, kChatBackground, 11, 606, 355, 110, 40, 604, 360, kIconSend, 7, 4, "Senden", 45, 10},
    {kServerChangeButton, kConnectionWindow, kConnectionBackground, 12, 375, 300, 175, 40, 375, 300, kIconChange, 7, 4,
     "\xc4ndern", 70, 10},
    {kPasswordChangeButton, kOptionsWindow, kOptionsBackground, 13, 420, 205, 145, 40, 420, 205, kIconChange, 7, 4,
     "\xc4ndern", 45, 10},
    {kConnectButton, kConnectionWindow, kConnectionBackground, 23, 90, 300, 175, 45, 90, 300, kIconOk, 7, 4,
     "OK (Verbinden)", 45, 10},
    {kPlayButton, kOptionsWindow, kOptionsBackground, 24, 260, 170, 40, 40, 260, 170, kIconPlay, 7, 4, nullptr, 0, 0},
    {kApplyButton, kOptionsWindow, kOptionsBackground, 25, 250, 300, 160, 40, 250, 300, kIconOk, 4, 4,
     "\xdc"
     "bernehmen",
     45, 10},
    {kHistoryOpenButton, kHistoryReader, kHistoryBackground, 26, 60, 440, 160, 40, 60, 440, kIconOpen, 4, 4,
     "\xd6"
     "ffnen",
     65, 10},
    {kHistoryDeleteButton, kHistoryReader, kHistoryBackground, 30, 260, 440, 160, 40, 260, 440, kIconDelete, 4, 4,
     "L\xf6schen", 55, 10},
    {kPasswordOkButton, kPasswordPrompt, kPasswordBackground, 31, 100, 100, 80, 40, 100, 100, kIconOk, 4, 4, "OK", 35,
     10},
    {kForgotPasswordButton, kPasswordPrompt, kPasswordBackground, 11, 30, 150, 220, 45, 30, 150, kIconForgot, 9, 7,
     "Passwort vergessen?", 45, 10},
};

// This is a linear search over the ten faces. kForgotPasswordButton is found by its control
// number, even though its face image 11 is shared with "Senden".
const ButtonFaceSpec* FindButtonFace(int control)
{
    for (const ButtonFaceSpec& b : kButtonFaces)
        if (b.control == control) return &b;
    return nullptr;
}

// ---- Drawing maths -------------------------------------------------------

LookRect BackgroundStepRect(int i, int w, int h)
{
    // min and max normalise the corners, so a step past the middle turns inside out instead of
    // going negative. For example, w = 100, h = 60, i = 40 gives [40, 60) x [20, 40).
    return {std::min(i, w - i), std::min(i, h - i), std::max(i, w - i), std::max(i, h - i)};
}

int BackgroundBlueAt(int x, int y, int w, int h)
{
    // Scanning from 127 downward returns the highest covering step, which is the step drawn last.
    // On 730 x 472, pixel (5, 5) is first covered at i = 5 and gets blue 5. Pixel (300, 200) is
    // covered by every step up to 127 and gets 127, so the edge ramps over its first 128 pixels.
    for (int i = 127; i >= 0; --i) {
        LookRect r = BackgroundStepRect(i, w, h);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
    }
    // This is reached only when no step covers the pixel, for example a pixel outside the w x h
    // area.
    return 0;
}

namespace {
// Callers pass only 19 and 27. Both values are inside 1..31, where both shifts are defined.
uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
}  // namespace

void RanrotSeed(RanrotState* s, uint32_t seed)
{
    // Each slot takes two successive values of the linear congruence seed * 2891336453 + 1 modulo
    // 2^32 (unsigned wrap), first into first[i] and then into second[i]. Equal seeds therefore
    // give equal sequences.
    for (int i = 0; i < 17; ++i) {
        seed = seed * 2891336453u + 1u;
        s->first[i] = seed;
        seed = seed * 2891336453u + 1u;
        s->second[i] = seed;
    }
    s->p1 = 0;
    // The positions start 10 apart. The 31 discarded warm-up steps then mix the congruential start
    // values before any number is used.
    s->p2 = 10;
    for (int i = 0; i < 31; ++i) RanrotStep(s);
}

uint64_t RanrotStep(RanrotState* s)
{
    uint32_t z = Rotl(s->first[s->p1], 19) + s->first[s->p2];
    uint32_t y = Rotl(s->second[s->p1], 27) + s->second[s->p2];
    // The results are stored crosswise: first receives y and second receives z, so each half feeds
    // the other on the next visit.
    s->first[s->p1] = y;
    s->second[s->p1] = z;
    // Both positions count down and wrap from 0 to 16, which keeps their gap of 10 modulo 17.
    s->p1 = s->p1 == 0 ? 16 : s->p1 - 1;
    s->p2 = s->p2 == 0 ? 16 : s->p2 - 1;
    return (static_cast<uint64_t>(z) << 32) | y;
}

uint32_t RanrotNumber(RanrotState* s, uint32_t n)
{
    uint64_t r = RanrotStep(s);
    // High 64 bits of the 96-bit product r * (n + 1), without 128-bit types.
    uint64_t m = static_cast<uint64_t>(n) + 1u;
    // m is at most 2^32, so each 32-bit half times m fits in 64 bits. Adding the carry low >> 32
    // still fits. For example, n = 58 and r = 2^63 give (2^31 * 59) >> 32 = 29, and the result
    // never exceeds n.
    uint64_t low = (r & 0xFFFFFFFFu) * m;
    uint64_t high = (r >> 32) * m + (low >> 32);
    return static_cast<uint32_t>(high >> 32);
}

void SidebarStarFields(SidebarDot dots[6][kSidebarDots])
{
    RanrotState s;
    // The fixed seed makes the star fields the same on every run.
    RanrotSeed(&s, 255);
    for (int f = 0; f < 6; ++f)
        for (int d = 0; d < kSidebarDots; ++d) {
            // y must be drawn before x for each dot. Swapping the two draws, or changing
            // kSidebarDots, moves every later dot. The results fall in 0..58 and 0..108.
            int y = static_cast<int>(RanrotNumber(&s, kSidebarFaceHeight - 2));
            int x = static_cast<int>(RanrotNumber(&s, kSidebarFaceWidth - 2));
            dots[f][d] = {x, y};
        }
}

// Face 0 gets RGB(0, 100, 255) and face 5 gets RGB(0, 250, 105). LookRgb keeps only the low 8 bits
// of each channel.
uint32_t SidebarCaptionColour(int face) { return LookRgb(0, 100 + 30 * face, 255 - 30 * face); }

int SidebarControl(int face)
{
    static const int controls[6] = {kHistoryButton, kOptionsButton, kConnectionsButton,
                                    kHelpButton,    kAboutButton,   kQuitButton};
    // Any face outside 0..5 gives -1, which is not a control number.
    return face >= 0 && face < 6 ? controls[face] : -1;
}

// Faces are stacked 60 apart, so face 3 sits at y 180. The six faces span 360 of the container's
// 362 pixels.
int SidebarButtonY(int face) { return face * kSidebarFaceHeight; }

bool ServerChangeEnabled(const std::string& ipText, const std::string& nameText)
{
    bool ip = ipText != "0.0.0.0";
    bool name = !nameText.empty();
    return ip != name;
}

// Integer division truncates. For example, a 610 x 363 window over (100, 50, 730, 472) lands at
// (160, 104). Only negative coordinates are clamped to 0; nothing is clamped at the right or
// bottom.
void CentreRect(int w, int h, int ox, int oy, int ow, int oh, int* x, int* y)
{
    *x = std::max(0, ox + (ow - w) / 2);
    *y = std::max(0, oy + (oh - h) / 2);
}
