// The client's look as data: star-field generator, background gradient,
// window and control tables, selection ranges, enabling rule 3, placement.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "look.h"

namespace {

// The generator written out word by word, as a second opinion: 17 pairs of
// words, seeded first word then second word, positions 0 and 10, 31 steps
// thrown away; a number 0..n is floor(R * (n + 1) / 2^64).
struct Reference {
    uint32_t x[17][2];
    // Both positions start 10 apart. Adding 16 modulo 17 is the same as subtracting 1, so each
    // step moves both back one place and the gap stays 10; after position 0 comes 16.
    int p1 = 0, p2 = 10;
    // Only ever called with 19 or 27, so neither shift is by 0 or 32 and both stay inside the
    // 32-bit word width.
    static uint32_t rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
    // A linear congruential recurrence fills all 34 words in order, and each word takes the next
    // value of s. Unsigned arithmetic wraps modulo 2^32, so any seed, 0 and 0xFFFFFFFF included,
    // gives a defined state.
    explicit Reference(uint32_t s)
    {
        for (auto& pair : x)
            for (uint32_t& word : pair) {
                s = s * 2891336453u + 1u;
                word = s;
            }
        // The generator under test must discard the same count, or every later comparison is
        // shifted by that many draws.
        for (int i = 0; i < 31; ++i) step();
    }
    // Rotates both words of pair p1, adds the matching words of pair p2, and writes the sums back
    // crossed. The result packs z above y, and the generator test expects the same from
    // RanrotStep.
    uint64_t step()
    {
        uint32_t z = rotl(x[p1][0], 19) + x[p2][0];
        uint32_t y = rotl(x[p1][1], 27) + x[p2][1];
        // Crossed write: the first word takes y, which was built from the second words, and the
        // second word takes z.
        x[p1][0] = y;
        x[p1][1] = z;
        p1 = (p1 + 16) % 17;
        p2 = (p2 + 16) % 17;
        return (static_cast<uint64_t>(z) << 32) | y;
    }
    // Yields 0..n inclusive. Since r < 2^64, floor(r * (n + 1) / 2^64) is below n + 1, for example
    // r = 2^63 with n = 1 gives exactly 1, and n = 0 always gives 0.
    uint32_t number(uint32_t n)
    {
        uint64_t r = step();
        // Long multiplication of r by (n + 1) in 16-bit digits, keeping the
        // digits above 2^64.
        uint64_t m = static_cast<uint64_t>(n) + 1;
        // Seven 16-bit digits hold 112 bits, enough for a 64-bit r times a 48-bit m.
        uint32_t digits[7] = {};
        for (int i = 0; i < 4; ++i) {
            uint64_t carry = 0;
            uint64_t ri = (r >> (16 * i)) & 0xFFFF;
            for (int j = 0; j < 3; ++j) {
                uint64_t mj = (m >> (16 * j)) & 0xFFFF;
                // The digit is below 2^16, the product is below 2^32 and the carry is below 2^17,
                // so v cannot overflow 64 bits.
                uint64_t v = digits[i + j] + ri * mj + carry;
                digits[i + j] = static_cast<uint32_t>(v & 0xFFFF);
                carry = v >> 16;
            }
            // Pushes whatever carry is left into the higher digits and stops as soon as it is zero
            // or the top digit is passed.
            for (int k = i + 3; carry && k < 7; ++k) {
                uint64_t v = digits[k] + carry;
                digits[k] = static_cast<uint32_t>(v & 0xFFFF);
                carry = v >> 16;
            }
        }
        // Digits 4 and 5 are bits 64..95 of the product, which is the quotient by 2^64. Digit 6 is
        // not needed because the quotient is at most n and so fits 32 bits.
        return digits[4] | (digits[5] << 16);
    }
};

// One state serves all seven ranges in turn, 40 draws each, so the two generators must also agree
// on how the state carries over from one range to the next. Seeds 0 and 0xFFFFFFFF probe the edges
// of the seeding.
TEST(LookGenerator, MatchesTheWordByWordReferenceForManyRanges)
{
    for (uint32_t seed : {255u, 0u, 1u, 0xFFFFFFFFu}) {
        RanrotState s;
        RanrotSeed(&s, seed);
        Reference ref(seed);
        // 0xFFFFFFFE makes n + 1 the largest multiplier the reference handles in its three digits.
        for (uint32_t n : {0u, 1u, 58u, 108u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFEu}) {
            for (int i = 0; i < 40; ++i) {
                uint32_t got = RanrotNumber(&s, n);
                ASSERT_EQ(ref.number(n), got) << "seed " << seed << " n " << n << " draw " << i;
                ASSERT_LE(got, n);
            }
        }
    }
}

TEST(LookGenerator, StepsYieldHighWordZAndLowWordY)
{
    RanrotState s;
    RanrotSeed(&s, 255);
    Reference ref(255);
    // 100 steps run the positions round all 17 places several times, so the wrap from 0 to 16 is
    // checked. The bounds below check that p1 stays a valid index.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(ref.step(), RanrotStep(&s));
    EXPECT_GE(s.p1, 0);
    EXPECT_LE(s.p1, 16);
}

TEST(LookSidebar, StarFieldsComeFromOneSequenceSeededWith255)
{
    SidebarDot dots[6][kSidebarDots];
    SidebarStarFields(dots);
    SidebarDot again[6][kSidebarDots];
    // A second call must give identical dots, so the star field is drawn from a fresh seed of 255
    // each time rather than from a running state.
    SidebarStarFields(again);
    // One reference sequence runs across all six faces without reseeding, so face 1 continues
    // where face 0 stopped.
    Reference ref(255);
    std::set<std::pair<int, int>> firstFace;
    for (int f = 0; f < 6; ++f)
        for (int d = 0; d < kSidebarDots; ++d) {
            // y first, 0..58, then x, 0..108: 202 numbers per face.
            int y = static_cast<int>(ref.number(58));
            int x = static_cast<int>(ref.number(108));
            ASSERT_EQ(x, dots[f][d].x) << "face " << f << " dot " << d;
            ASSERT_EQ(y, dots[f][d].y) << "face " << f << " dot " << d;
            ASSERT_EQ(dots[f][d].x, again[f][d].x);
            ASSERT_EQ(dots[f][d].y, again[f][d].y);
            if (f == 0) firstFace.insert({x, y});
        }
    // A real star field, not one spot.
    EXPECT_GT(firstFace.size(), 90u);
}

// Faces 4 and 5 map to controls 12 and 11, out of order. Caption colours step green up and blue
// down by 30 each face, from (0, 100, 255) to (0, 250, 105), and buttons stand 60 pixels apart.
TEST(LookSidebar, CaptionsColoursControlsAndPlaces)
{
    // The leading spaces are part of the stored captions and must match exactly.
    const char* captions[6] = {"Chat-Verlauf", "    Optionen", "Verbindungen",
                               "       Hilfe", "      About",  "    Beenden"};
    const int controls[6] = {7, 8, 9, 10, 12, 11};
    const uint32_t colours[6] = {LookRgb(0, 100, 255), LookRgb(0, 130, 225), LookRgb(0, 160, 195),
                                 LookRgb(0, 190, 165), LookRgb(0, 220, 135), LookRgb(0, 250, 105)};
    for (int f = 0; f < 6; ++f) {
        EXPECT_STREQ(captions[f], kSidebarCaptions[f]);
        EXPECT_EQ(controls[f], SidebarControl(f));
        EXPECT_EQ(colours[f], SidebarCaptionColour(f));
        EXPECT_EQ(60 * f, SidebarButtonY(f));
    }
}

// Each pixel's blue is its distance to the nearest edge, capped at 127. At (10, 236) in 730x472
// the distances are 10, 236, 719 and 235, so the result is 10.
TEST(LookGradient, LargeWindowsFollowTheDistanceToTheNearestEdge)
{
    const int sizes[][2] = {{730, 472}, {675, 350}, {610, 363}, {480, 500}, {254, 254}};
    for (const auto& s : sizes) {
        int w = s[0], h = s[1];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // w - 1 - x counts the last column as distance 0, matching x = 0 on the left.
                int expect = std::min({127, x, y, w - 1 - x, h - 1 - y});
                ASSERT_EQ(expect, BackgroundBlueAt(x, y, w, h)) << w << "x" << h << " at " << x << "," << y;
            }
    }
    // The named points: the edge, 10 pixels in, the centre.
    EXPECT_EQ(0, BackgroundBlueAt(0, 236, 730, 472));
    EXPECT_EQ(10, BackgroundBlueAt(10, 236, 730, 472));
    EXPECT_EQ(127, BackgroundBlueAt(365, 236, 730, 472));
}

// With height 210, step 105 gives top = bottom = 105 = 210 - 105. At 106 the lower corner 210 -
// 106 = 104 lies above 106, so top becomes 104 and right is 275 - 106 = 169. At 127 top is 210 -
// 127 = 83.
TEST(LookGradient, PasswordPromptRectanglesTurnUpwardsFrom106)
{
    const int w = 275, h = 210;
    // Before 106 the rectangles shrink as usual; from 106 on they lie
    // between (i, i) and (w - i, h - i) with the second corner above the first.
    LookRect r105 = BackgroundStepRect(105, w, h);
    EXPECT_EQ(105, r105.top);
    EXPECT_EQ(105, r105.bottom);
    LookRect r106 = BackgroundStepRect(106, w, h);
    EXPECT_EQ(106, r106.left);
    EXPECT_EQ(169, r106.right);
    EXPECT_EQ(104, r106.top);
    EXPECT_EQ(106, r106.bottom);
    LookRect r127 = BackgroundStepRect(127, w, h);
    EXPECT_EQ(83, r127.top);
    EXPECT_EQ(127, r127.bottom);
    // The middle is painted by the later, brighter rectangles.
    EXPECT_EQ(127, BackgroundBlueAt(137, 105, w, h));
    EXPECT_EQ(127, BackgroundBlueAt(137, 90, w, h));
    EXPECT_EQ(126, BackgroundBlueAt(126, 85, w, h));
    // Far from the middle the plain distance still holds.
    EXPECT_EQ(5, BackgroundBlueAt(5, 100, w, h));
    EXPECT_EQ(20, BackgroundBlueAt(137, 20, w, h));
}

TEST(LookTables, WindowsHaveTheirSizesTitlesAndPlacement)
{
    // w is the window number; width and height are the inner size checked against GetClientRect in
    // the window test.
    struct Row {
        int w, width, height;
        const char* title;
        int placement, buttons;
        bool hidden;
    } rows[] = {
        {0, 730, 472, "Korvane Parlin v2.0 - Client", kCentreOnScreen, kTitleSystemMenu | kTitleMinimise, true},
        {1, 610, 363, "Korvane Parlin v2.0 - Verbindung", kCentreOverChat, kTitleSystemMenu | kTitleMinimise, true},
        {2, 675, 350, "Korvane Parlin v2.0 - Optionen", kCentreOverChat, kTitleSystemMenu | kTitleMinimise, true},
        {3, 150, 30, "Einen Moment...", kCentreOverChat, kTitleNone, false},
        {4, 480, 500, "Korvane Parlin v2.0 - Verlaufsdatei lesen", kCentreOverChat, kTitleSystemMenu, true},
        {5, 275, 210, "Korvane Parlin v2.0 - Kennwort", kCentreOnScreen, kTitleSystemMenu | kTitleMinimise, true},
        {6, 368, 366, "About", kCentreOverChat, kTitleSystemMenu, false},
    };
    // The number field must equal the index it is looked up by.
    for (const Row& r : rows) {
        const WindowSpec& s = ClientWindowSpec(r.w);
        EXPECT_EQ(r.w, s.number);
        EXPECT_EQ(r.width, s.width) << r.w;
        EXPECT_EQ(r.height, s.height) << r.w;
        EXPECT_STREQ(r.title, s.title);
        EXPECT_EQ(r.placement, s.placement) << r.w;
        EXPECT_EQ(r.buttons, s.titleButtons) << r.w;
        EXPECT_EQ(r.hidden, s.builtHidden) << r.w;
    }
}

// Control numbers form one space for all windows: each appears once, lies within 0..kMaxControl,
// and FindControlSpec finds it. All but drop-downs must fit inside the inner area of their window.
TEST(LookTables, ControlsShareOneNumberSpaceAndFitTheirWindows)
{
    std::set<int> seen;
    for (int w = 0; w < kWindowCount; ++w) {
        ControlTable t = ClientControlTable(w);
        const WindowSpec& win = ClientWindowSpec(w);
        for (size_t i = 0; i < t.count; ++i) {
            const ControlSpec& c = t.rows[i];
            // insert reports false for a number already seen, so a duplicate in any two windows
            // fails here.
            EXPECT_TRUE(seen.insert(c.number).second) << "control " << c.number << " twice";
            EXPECT_GE(c.number, 0);
            EXPECT_LE(c.number, kMaxControl);
            // Pointer equality requires FindControlSpec to return the table row itself, not a copy
            // of it.
            EXPECT_EQ(&c, FindControlSpec(c.number));
            EXPECT_GE(c.x, 0);
            EXPECT_GE(c.y, 0);
            // Drop-down heights include the opened list.
            if (c.kind != kKindDropDown) {
                EXPECT_LE(c.x + c.width, win.width) << "control " << c.number;
                EXPECT_LE(c.y + c.height, win.height) << "control " << c.number;
            }
        }
    }
    // The numbers the other windows and the sidebar use stay free here.
    for (int n : {7, 8, 9, 10, 11, 12, 38, 39, 40, 41, 42, 43}) EXPECT_EQ(nullptr, FindControlSpec(n)) << n;
}

// Table order is the order the controls are built, and the windowed Tab test relies on it. Windows
// 4 and 5 are not checked here.
TEST(LookTables, BuildingOrderOfTheWindows)
{
    auto order = [](int w) {
        std::vector<int> v;
        ControlTable t = ClientControlTable(w);
        for (size_t i = 0; i < t.count; ++i) v.push_back(t.rows[i].number);
        return v;
    };
    EXPECT_EQ((std::vector<int>{22, 2, 3, 5, 6, 0}), order(0));
    EXPECT_EQ((std::vector<int>{21, 14, 19, 15, 16, 17, 18}), order(1));
    EXPECT_EQ((std::vector<int>{23, 26, 24, 27, 25, 28, 29, 30, 33, 34, 31, 35, 36, 37, 32}), order(2));
    EXPECT_EQ((std::vector<int>{20}), order(3));
    EXPECT_EQ((std::vector<int>{85, 86, 87, 88, 89, 91, 90}), order(6));
    const ControlSpec* nick = FindControlSpec(kNicknameField);
    // The windowed options test relies on this same limit, seen there through EM_GETLIMITTEXT.
    EXPECT_EQ(15, nick->maxLength);
    EXPECT_TRUE(FindControlSpec(kNameField)->flags & kFlagUpperCase);
    EXPECT_TRUE(FindControlSpec(kWrapField)->flags & kFlagHidden);
    EXPECT_TRUE(FindControlSpec(kSendButton)->flags & kFlagDisabled);
    EXPECT_EQ(kPink, FindControlSpec(kOnlineList)->fore);
    EXPECT_EQ(kGreen, FindControlSpec(kInputField)->fore);
}

// Each face is cut from the window's own image at the button's place. The send button is the one
// exception, cut 2 pixels right and 5 pixels up, so a send button at (x, y) is cut from (x + 2, y
// - 5).
TEST(LookTables, ButtonFacesAreCutWhereTheButtonsLieButTheSendButton)
{
    for (const ButtonFaceSpec& b : kButtonFaces) {
        EXPECT_EQ(&b, FindButtonFace(b.control));
        if (b.control == kSendButton) {
            EXPECT_EQ(b.x + 2, b.srcX);
            EXPECT_EQ(b.y - 5, b.srcY);
        } else {
            EXPECT_EQ(b.x, b.srcX) << b.control;
            EXPECT_EQ(b.y, b.srcY) << b.control;
        }
        // The table row of the control agrees on place and size.
        if (const ControlSpec* c = FindControlSpec(b.control)) {
            EXPECT_EQ(kKindImageButton, c->kind);
            EXPECT_EQ(b.x, c->x) << b.control;
            EXPECT_EQ(b.y, c->y) << b.control;
            EXPECT_EQ(b.width, c->width) << b.control;
            EXPECT_EQ(b.height, c->height) << b.control;
        }
        // The source rectangle must lie inside the inner area of the window the face belongs to.
        const WindowSpec& w = ClientWindowSpec(b.window);
        EXPECT_LE(b.srcX + b.width, w.width) << b.control;
        EXPECT_LE(b.srcY + b.height, w.height) << b.control;
    }
}

TEST(LookTables, CatalogueOfImagesAndSounds)
{
    std::set<int> numbers;
    for (const ImageAsset& a : kImageAssets) {
        numbers.insert(a.number);
        if (a.kind == kAssetIcon) {
            EXPECT_EQ(32, a.width);
            EXPECT_EQ(32, a.height);
        }
    }
    // Exactly these twelve numbers, in table order rather than sorted: index 8 holds 18 and index
    // 11 holds 21.
    EXPECT_EQ((std::set<int>{14, 15, 16, 17, 18, 19, 20, 21, 22, 27, 28, 29}), numbers);
    EXPECT_EQ(18, kImageAssets[8].number);
    EXPECT_EQ(21, kImageAssets[11].number);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(i, kSoundAssets[i].number);
    // The three values fit pattern * 5 + event, which matches the five events per pattern that the
    // options window lists.
    EXPECT_EQ(7, SoundNumber(1, 2));
    EXPECT_EQ(0, SoundNumber(0, 0));
    EXPECT_EQ(9, SoundNumber(1, 4));
    EXPECT_EQ(2, kSoundAssets[1].channels);
    EXPECT_EQ(4750, kSoundAssets[7].milliseconds);
    EXPECT_STREQ("Fun", kSoundPatternNames[1]);
    EXPECT_STREQ("User vom Chat getrennt", kSoundEventNames[4]);
}

// Lines are counted from 0, and columns from 1 with the end column exclusive. Column -1 means the
// end of the line and line -1 means the last line. {2, 3, 4, 2} gives 20 + 2 = 22 to 40 + 1 = 41,
// and {1, 1, -1, -1} ends at 90 + 14 = 104.
TEST(LookSelection, RangesOfLinesAndColumns)
{
    // Ten lines; line n starts at 10 n and is 5 + n characters long.
    auto start = [](int n) { return 10L * n; };
    auto length = [](int n) { return 5L + n; };
    struct Case {
        int l1, c1, l2, c2;
        long start, end;
    } cases[] = {
        {7, 1, 7, -1, 70, 82},                           // line 7 whole, nothing of line 8
        {7, 1, 7, 5, 70, 74},                            // the first four characters
        {2, 3, 4, 2, 22, 41},  {1, 1, -1, -1, 10, 104},  // to the end of the last line
        {0, 0, 0, 0, -1, -1},                            // no selection
    };
    for (const Case& c : cases) {
        // 10 is the line count. Line starts and lengths come through the two callables, so no text
        // control is needed.
        SelectionRange r = ChatTextRange(c.l1, c.c1, c.l2, c.c2, 10, start, length);
        EXPECT_EQ(c.start, r.start) << c.l1 << "," << c.c1 << "," << c.l2 << "," << c.c2;
        EXPECT_EQ(c.end, r.end) << c.l1 << "," << c.c1 << "," << c.l2 << "," << c.c2;
    }
}

TEST(LookRules, ServerChangeNeedsExactlyOneFilledField)
{
    struct Case {
        const char* ip;
        const char* name;
        bool enabled;
    } cases[] = {
        {"0.0.0.0", "", false},           {"192.168.0.1", "", true}, {"0.0.0.0", "SERVER", true},
        {"192.168.0.1", "SERVER", false}, {"0.0.0.1", " ", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.enabled, ServerChangeEnabled(c.ip, c.name)) << c.ip << "|" << c.name;
}

// The first pair is the size of what is placed and the next four are the target's x, y, width and
// height. 100x50 on (200, 100, 300, 150) has its centre at (350, 175), giving (300, 150).
TEST(LookPlacement, CentredAndKeptOnTheScreen)
{
    int x, y;
    CentreRect(100, 50, 200, 100, 300, 150, &x, &y);
    EXPECT_EQ(300, x);
    EXPECT_EQ(150, y);
    // Larger than the window it is centred on, near the top-left corner.
    CentreRect(500, 400, 10, 20, 200, 100, &x, &y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
}

}  // namespace
