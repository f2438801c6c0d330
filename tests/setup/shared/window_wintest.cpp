// The window kit on its own, on the test's thread: windows of a given inner
// size where they belong, controls made from a table through the kind
// table, point-size fonts, the modal loop (the owner disabled and given
// back, WM_QUIT kept, other windows' input dropped or not), text readers
// and rich-edit stream-in.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "shared_wintest_support.h"
#include "window_win32.h"

namespace {

constexpr char kClass[] = "ParlinKitTest";
constexpr UINT kFinish = WM_APP + 1;  // the test window's procedure sets the done flag

bool g_done = false;
bool g_ownerEnabledMeanwhile = true;
HWND g_owner = nullptr;
std::vector<UINT> g_seen;  // the input messages the procedure saw

LRESULT CALLBACK TestProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == kFinish) {
        if (g_owner) g_ownerEnabledMeanwhile = IsWindowEnabled(g_owner) != 0;
        g_done = true;
        return 0;
    }
    if (IsUserInputMessage(msg)) g_seen.push_back(msg);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

class WindowKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RegisterWindowClass(kClass, TestProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)));
        g_done = false;
        g_ownerEnabledMeanwhile = true;
        g_owner = nullptr;
        g_seen.clear();
    }
    void TearDown() override
    {
        for (HWND w : windows_) DestroyWindow(w);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    HWND Make(TopWindowSpec spec)
    {
        spec.className = kClass;
        HWND w = CreateTopWindow(spec);
        if (w) windows_.push_back(w);
        return w;
    }
    static TopWindowSpec Spec(int width, int height, DWORD style = WS_POPUP | WS_CAPTION)
    {
        TopWindowSpec spec;
        spec.title = " Kit";
        spec.style = style;
        spec.innerWidth = width;
        spec.innerHeight = height;
        return spec;
    }
    std::vector<HWND> windows_;
};

RECT WindowRectOf(HWND w)
{
    RECT r = {};
    GetWindowRect(w, &r);
    return r;
}

TEST_F(WindowKitTest, RegisteringTwiceIsNoFailure)
{
    EXPECT_TRUE(RegisterWindowClass(kClass, TestProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)));
}

// The inner size is the client area for every style; the window sits in the
// middle of the screen, of its owner, or at the given place without one.
TEST_F(WindowKitTest, InnerSizeAndPlace)
{
    const DWORD styles[] = {WS_POPUP | WS_CAPTION, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_OVERLAPPED | WS_CAPTION};
    for (DWORD style : styles) {
        HWND w = Make(Spec(260, 135, style));
        ASSERT_NE(w, nullptr);
        RECT client;
        GetClientRect(w, &client);
        EXPECT_EQ(client.right, 260);
        EXPECT_EQ(client.bottom, 135);
        const RECT r = WindowRectOf(w);
        EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
        EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);
    }

    TopWindowSpec ownerSpec = Spec(480, 335);
    const POINT corner = {40, 30};
    ownerSpec.ownerlessAt = &corner;
    HWND owner = Make(ownerSpec);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(WindowRectOf(owner).left, 40);
    EXPECT_EQ(WindowRectOf(owner).top, 30);

    TopWindowSpec ownedSpec = Spec(220, 300);
    ownedSpec.owner = owner;
    ownedSpec.ownerlessAt = &corner;  // not used: there is an owner
    HWND owned = Make(ownedSpec);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    const RECT o = WindowRectOf(owner), r = WindowRectOf(owned);
    EXPECT_EQ(r.left, o.left + (o.right - o.left - (r.right - r.left)) / 2);
    EXPECT_EQ(r.top, o.top + (o.bottom - o.top - (r.bottom - r.top)) / 2);
}

TEST_F(WindowKitTest, CreationParameterReachesTheProcedure)
{
    static void* seen = nullptr;
    struct Local {
        static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
        {
            if (m == WM_NCCREATE) seen = reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams;
            return DefWindowProcA(h, m, w, l);
        }
    };
    ASSERT_TRUE(RegisterWindowClass("ParlinKitParam", Local::Proc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)));
    int marker = 0;
    TopWindowSpec spec = Spec(10, 10);
    spec.className = "ParlinKitParam";
    spec.param = &marker;
    HWND w = CreateTopWindow(spec);
    ASSERT_NE(w, nullptr);
    windows_.push_back(w);
    EXPECT_EQ(seen, &marker);
}

std::string ClassOf(HWND h)
{
    char name[64] = {};
    GetClassNameA(h, name, sizeof name);
    return name;
}

// Each kind's class and styles, a panel as parent, the rectangle, the text
// and the three kinds of font slot.
TEST_F(WindowKitTest, ControlsFromATable)
{
    HWND w = Make(Spec(480, 335));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(RegisterWindowClass("ParlinKitPanel", DefWindowProcA, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)));
    FontSet fonts;
    const int bold = fonts.Add("Arial", 9, true);
    const ControlRow rows[] = {
        {1, ControlType::kControlPanel, 0, 0, 0, 480, 48, "", kDialogFont, 0, "ParlinKitPanel"},
        {2, ControlType::kTextRight, 1, 20, 27, 90, 15, "Label:", bold},
        {3, ControlType::kPasswordField, 0, 115, 60, 120, 20, ""},
        {4, ControlType::kButton, 0, 90, 104, 80, 22, "Login"},
        {5, ControlType::kCheck, 0, 10, 110, 380, 15, " All", kDialogFont, WS_DISABLED},
        {6, ControlType::kDropList, 0, 5, 5, 130, 200, ""},
        {7, ControlType::kTree, 0, 10, 10, 200, 260, ""},
        {0, ControlType::kEtchedLine, 0, 2, 144, 399, 2, "", kOwnFont},
        {8, ControlType::kFramedControlPanel, 0, 0, 50, 480, 250, "", kDialogFont, 0, "ParlinKitPanel"},
        {9, ControlType::kRichText, 8, 10, 10, 455, 190, ""},
    };
    std::vector<HWND> made;
    ASSERT_TRUE(CreateControls(w, rows, &fonts, &made));
    ASSERT_EQ(made.size(), std::size(rows));
    struct Expect {
        const char* cls;
        DWORD style, exStyle;
    };
    const Expect expect[] = {
        {"ParlinKitPanel", 0, WS_EX_CONTROLPARENT},
        {"Static", SS_RIGHT, 0},
        {"Edit", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE},
        {"Button", BS_PUSHBUTTON | WS_TABSTOP, 0},
        {"Button", BS_AUTOCHECKBOX | WS_TABSTOP | WS_DISABLED, 0},
        {"ComboBox", CBS_DROPDOWNLIST | WS_TABSTOP, 0},  // the scroll bar goes to the list
        {WC_TREEVIEWA, TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_TABSTOP,
         WS_EX_CLIENTEDGE},
        {"Static", SS_ETCHEDHORZ, 0},
        {"ParlinKitPanel", 0, WS_EX_CONTROLPARENT | WS_EX_STATICEDGE},
        {RichEditClass(), ES_MULTILINE | ES_READONLY | WS_TABSTOP, WS_EX_CLIENTEDGE},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        HWND c = made[i];
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(GetDlgCtrlID(c), rows[i].id);
        EXPECT_STRCASEEQ(ClassOf(c).c_str(), expect[i].cls);
        const DWORD style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
        const DWORD ex = static_cast<DWORD>(GetWindowLongA(c, GWL_EXSTYLE));
        EXPECT_EQ(style & (expect[i].style | WS_CHILD | WS_VISIBLE), expect[i].style | WS_CHILD | WS_VISIBLE);
        EXPECT_EQ(ex & expect[i].exStyle, expect[i].exStyle);
        HWND parent = rows[i].parent ? made[rows[i].parent == 1 ? 0 : 8] : w;
        EXPECT_EQ(GetParent(c), parent);
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, rows[i].x);
        EXPECT_EQ(r.top, rows[i].y);
        if (rows[i].type == ControlType::kDropList || rows[i].type == ControlType::kEtchedLine) continue;
        EXPECT_EQ(r.right - r.left, rows[i].w);
        EXPECT_EQ(r.bottom - r.top, rows[i].h);
    }
    EXPECT_EQ(WindowTextOf(GetDlgItem(made[0], 2)), "Label:");
    EXPECT_EQ(WindowTextOf(made[3]), "Login");
    EXPECT_EQ(WindowTextOf(nullptr), "");
    const auto fontOf = [](HWND c) { return reinterpret_cast<HFONT>(SendMessageA(c, WM_GETFONT, 0, 0)); };
    EXPECT_EQ(fontOf(made[1]), fonts.Get(bold));
    EXPECT_EQ(fontOf(made[3]), static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    EXPECT_NE(fontOf(made[1]), fontOf(made[3]));

    // A row whose parent is not made yet fails the table.
    const ControlRow orphan[] = {{20, ControlType::kText, 99, 0, 0, 10, 10, ""}};
    EXPECT_FALSE(CreateControls(w, orphan, &fonts));
}

// The pixel height the windows have always used: points at the screen's
// LOGPIXELSY, negative (character height).
TEST_F(WindowKitTest, PointFontHeight)
{
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    for (int points : {8, 10, 12}) {
        for (bool bold : {false, true}) {
            ScopedFont font(PointFont("Arial", points, bold));
            ASSERT_TRUE(font);
            LOGFONTA lf = {};
            GetObjectA(font.Get(), sizeof lf, &lf);
            EXPECT_EQ(lf.lfHeight, -MulDiv(points, dpi, 72));
            EXPECT_EQ(lf.lfWeight, bold ? FW_BOLD : FW_NORMAL);
            EXPECT_STREQ(lf.lfFaceName, "Arial");
        }
    }
}

// The owner is disabled while the loop runs (its start included) and enabled
// after it; the loop ends on the done flag.
TEST_F(WindowKitTest, ModalLoopDisablesTheOwnerMeanwhile)
{
    HWND owner = Make(Spec(300, 200));
    TopWindowSpec spec = Spec(100, 50);
    spec.owner = owner;
    HWND modal = Make(spec);
    ASSERT_TRUE(owner && modal);
    g_owner = owner;
    PostMessageA(modal, kFinish, 0, 0);
    ModalLoop loop;
    loop.window = modal;
    loop.owner = owner;
    loop.done = &g_done;
    // start runs with the owner disabled already.
    static bool ownerEnabledAtStart;
    ownerEnabledAtStart = true;
    loop.start = [](void*) { ownerEnabledAtStart = IsWindowEnabled(g_owner) != 0; };
    EXPECT_TRUE(RunModalLoop(loop));
    EXPECT_TRUE(g_done);
    EXPECT_FALSE(ownerEnabledAtStart);
    EXPECT_FALSE(g_ownerEnabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// A WM_QUIT ends the loop and is there again for the caller's loop, after
// the owner is enabled; a window that goes ends the loop too.
TEST_F(WindowKitTest, ModalLoopKeepsTheQuitAndEndsWithTheWindow)
{
    HWND owner = Make(Spec(300, 200));
    HWND modal = Make(Spec(100, 50));
    ASSERT_TRUE(owner && modal);
    PostQuitMessage(7);
    ModalLoop loop;
    loop.window = modal;
    loop.owner = owner;
    loop.done = &g_done;
    EXPECT_FALSE(RunModalLoop(loop));
    EXPECT_TRUE(IsWindowEnabled(owner));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);

    HWND gone = Make(Spec(100, 50));
    ASSERT_NE(gone, nullptr);
    PostMessageA(gone, WM_CLOSE, 0, 0);  // DefWindowProc destroys it
    loop.window = gone;
    loop.owner = nullptr;
    EXPECT_TRUE(RunModalLoop(loop));
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(g_done);
}

// Input for another window is dropped when the loop says so, else delivered;
// input for the modal window itself always arrives; afterMessage runs after
// each message.
TEST_F(WindowKitTest, ModalLoopInputOfOtherWindows)
{
    HWND other = Make(Spec(300, 200));
    HWND modal = Make(Spec(100, 50));
    ASSERT_TRUE(other && modal);
    for (bool drop : {true, false}) {
        SCOPED_TRACE(drop ? "dropped" : "delivered");
        g_done = false;
        g_seen.clear();
        PostMessageA(other, WM_LBUTTONDOWN, 0, 0);
        PostMessageA(other, WM_KEYDOWN, 'A', 0);
        PostMessageA(modal, WM_MOUSEMOVE, 0, 0);
        PostMessageA(modal, kFinish, 0, 0);
        int after = 0;
        ModalLoop loop;
        loop.window = modal;
        loop.done = &g_done;
        loop.dropOtherInput = drop;
        loop.afterMessage = [](void* c) { ++*static_cast<int*>(c); };
        loop.context = &after;
        EXPECT_TRUE(RunModalLoop(loop));
        const std::vector<UINT> expected =
            drop ? std::vector<UINT>{WM_MOUSEMOVE} : std::vector<UINT>{WM_LBUTTONDOWN, WM_KEYDOWN, WM_MOUSEMOVE};
        EXPECT_EQ(g_seen, expected);
        EXPECT_GE(after, 2);
    }
}

TEST_F(WindowKitTest, WipedFieldTextReadsTheField)
{
    HWND w = Make(Spec(200, 100));
    ASSERT_NE(w, nullptr);
    const ControlRow rows[] = {{62, ControlType::kPasswordField, 0, 10, 10, 120, 20, "secret"}};
    ASSERT_TRUE(CreateControls(w, rows, nullptr));
    EXPECT_EQ(WipedFieldText(w, 62), "secret");
    EXPECT_EQ(WipedFieldText(w, 99), "");
}

// Rich text by the name's ending (any case), plain text else; a missing file
// is a failure and leaves the control as it was.
TEST_F(WindowKitTest, StreamIn)
{
    HWND w = Make(Spec(300, 200));
    ASSERT_NE(w, nullptr);
    const ControlRow rows[] = {{13, ControlType::kRichText, 0, 10, 10, 280, 180, ""}};
    std::vector<HWND> made;
    ASSERT_TRUE(CreateControls(w, rows, nullptr, &made));
    HWND editor = made[0];
    WinScratch dir;
    const std::string rtf = "{\\rtf1\\ansi Hello {\\b bold} text}";
    ASSERT_TRUE(WriteFileText(dir.Path("licence.RTF"), rtf));
    ASSERT_TRUE(WriteFileText(dir.Path("readme.txt"), rtf));
    ASSERT_TRUE(StreamInFile(editor, dir.Path("licence.RTF")));
    EXPECT_EQ(WindowTextOf(editor), "Hello bold text");
    ASSERT_TRUE(StreamInFile(editor, dir.Path("readme.txt")));
    EXPECT_EQ(WindowTextOf(editor), rtf);
    EXPECT_FALSE(StreamInFile(editor, dir.Path("missing.rtf")));
    EXPECT_EQ(WindowTextOf(editor), rtf);

    // Longer than the control's own limit of 32,767 characters.
    std::string big;
    while (big.size() < 40000) big += std::string(78, 'x') + "\r\n";
    ASSERT_TRUE(WriteFileText(dir.Path("big.txt"), big));
    ASSERT_TRUE(StreamInFile(editor, dir.Path("big.txt")));
    EXPECT_GT(GetWindowTextLengthA(editor), 32767);
    ASSERT_TRUE(StreamInFile(editor, dir.Path("licence.RTF")));
    EXPECT_EQ(WindowTextOf(editor), "Hello bold text");
}

}  // namespace
