// The client's windows under Wine: size, title, placement and controls of
// each, what they show, the enabling rules, window events, the About loop,
// the message boxes; each window is also written as a PNG screenshot into
// <build>/screenshots/.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <cstdlib>
#include <string>

#include "chat_windows.h"
#include "drawn.h"
#include "look_support.h"

namespace {

class LookWindowsTest : public ::testing::Test {
protected:
    // Started once for the whole suite. Each test then begins with the chat window open and no
    // pending events.
    static void SetUpTestSuite() { StartLook(); }
    void SetUp() override
    {
        OpenChatWindow();
        ASSERT_TRUE(IsClientWindowOpen(kChatWindow));
        // Drops events raised while building, so each test polls only what it causes itself.
        DropEvents();
    }
    void TearDown() override
    {
        // Goes from the highest window number down, so the windows owned by the chat window close
        // before it.
        for (int w = kWindowCount - 1; w >= 0; --w) CloseClientWindow(w);
        DropEvents();
    }
};

// GetClassNameA truncates to the buffer, so class names longer than 63 characters come back cut
// short.
std::string ClassOf(HWND h)
{
    char name[64] = {};
    GetClassNameA(h, name, sizeof name);
    return name;
}

// Kinds not listed, such as image buttons, check boxes and group frames, are expected to be
// "Button". The style checks below tell them apart.
const char* ExpectedClass(int kind)
{
    switch (kind) {
        case kKindRichText:
            return "RichEdit20A";
        case kKindTextField:
        case kKindPasswordField:
            return "Edit";
        case kKindIpField:
            return "SysIPAddress32";
        case kKindDropDown:
            return "ComboBox";
        case kKindList:
            return "SysListView32";
        case kKindText:
        case kKindImage:
            return "Static";
        case kKindContainer:
            // A window class of the client's own; the comparison below ignores case.
            return "ParlinClientContainer";
        default:
            return "Button";
    }
}

RECT OuterRect(HWND h)
{
    RECT r;
    GetWindowRect(h, &r);
    return r;
}

// Position relative to the parent's inner area, and outer size.
RECT PlaceInParent(HWND h)
{
    RECT r = OuterRect(h);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Checks each row of a window's table against its live control: parent, dialog id kControlIdBase +
// number, window class, place and size, visibility, the styles its kind and flags call for, and
// its font.
void ExpectControlsOfTable(int window)
{
    ControlTable t = ClientControlTable(window);
    for (size_t i = 0; i < t.count; ++i) {
        const ControlSpec& c = t.rows[i];
        SCOPED_TRACE("control " + std::to_string(c.number));
        HWND h = ControlHandle(c.number);
        ASSERT_TRUE(h);
        EXPECT_EQ(ClientWindowHandle(window), GetParent(h));
        EXPECT_EQ(kControlIdBase + c.number, GetDlgCtrlID(h));
        EXPECT_EQ(h, GetDlgItem(ClientWindowHandle(window), kControlIdBase + c.number));
        EXPECT_STRCASEEQ(ExpectedClass(c.kind), ClassOf(h).c_str());
        RECT r = PlaceInParent(h);
        EXPECT_EQ(c.x, r.left);
        EXPECT_EQ(c.y, r.top);
        EXPECT_EQ(c.width, r.right - r.left);
        if (c.kind == kKindDropDown) {
            // The given height includes the opened list (which the system
            // may shorten to whole items).
            RECT drop;
            SendMessageA(h, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&drop));
            // The height of the combo box together with its opened list. It may come out up to 30
            // pixels short of the table height and never more.
            int dropped = drop.bottom - drop.top;
            EXPECT_LE(dropped, c.height);
            EXPECT_GE(dropped, c.height - 30);
        } else {
            EXPECT_EQ(c.height, r.bottom - r.top);
        }
        // The table's hidden flag must match what IsControlVisible reports, where 1 means shown.
        EXPECT_EQ(!(c.flags & kFlagHidden), IsControlVisible(c.number) == 1);
        LONG_PTR style = GetWindowLongPtrA(h, GWL_STYLE);
        if (c.kind == kKindImageButton) {
            EXPECT_TRUE(style & BS_BITMAP);
        }
        if (c.kind == kKindCheckBox) {
            EXPECT_EQ(BS_AUTOCHECKBOX, style & BS_TYPEMASK);
        }
        if (c.kind == kKindGroupFrame) {
            EXPECT_EQ(BS_GROUPBOX, style & BS_TYPEMASK);
        }
        if (c.kind == kKindPasswordField) {
            EXPECT_TRUE(style & ES_PASSWORD);
        }
        if (c.flags & kFlagReadOnly) {
            EXPECT_TRUE(style & ES_READONLY);
        }
        if (c.kind == kKindRichText && !(c.flags & kFlagReadOnly)) {
            EXPECT_FALSE(style & ES_READONLY);
        }
        if (c.flags & kFlagUpperCase) {
            EXPECT_TRUE(style & ES_UPPERCASE);
        }
        if (c.font == kCaptionFont || c.font == kTitleFont) {
            // The IP field's number boxes carry its font.
            HWND f = c.kind == kKindIpField ? GetWindow(h, GW_CHILD) : h;
            EXPECT_EQ(reinterpret_cast<LRESULT>(LookFontHandle(c.font)), SendMessageA(f, WM_GETFONT, 0, 0));
        }
    }
}

// Builds window w as the client does (the About window has a test of its own).
void OpenWindow(int w, const WindowValues& v)
{
    switch (w) {
        case kChatWindow:
            OpenChatWindow();
            break;
        case kConnectionWindow:
            EXPECT_EQ(1, OpenConnectionWindow(v));
            break;
        case kOptionsWindow:
            OpenOptionsWindow(v);
            break;
        case kWaitWindow:
            ShowWaitWindow();
            break;
        default:
            break;
    }
}

// Windows 0..kWaitWindow are opened one after another without closing, so each later window finds
// the chat window to centre on. shots is indexed by window number.
TEST_F(LookWindowsTest, WindowsHaveTheirSizeTitlePlacementAndControls)
{
    const char* shots[] = {"chat_window", "connection_window", "options_window", "wait_window"};
    WindowValues v;
    v.soundUse = 1;
    v.nickname = "Anna";
    v.connectionMode = 0;
    v.serverId = "192.168.17.4";
    v.reportedIp = "192.168.17.4";
    v.reportedServer = "SERVER";
    v.reportedPort = "6571";
    for (int w = 0; w <= kWaitWindow; ++w) {
        SCOPED_TRACE("window " + std::to_string(w));
        OpenWindow(w, v);
        HWND h = ClientWindowHandle(w);
        ASSERT_TRUE(h);
        const WindowSpec& s = ClientWindowSpec(w);
        RECT inner;
        GetClientRect(h, &inner);
        // GetClientRect starts at (0, 0), so right and bottom are the inner width and height.
        EXPECT_EQ(s.width, inner.right);
        EXPECT_EQ(s.height, inner.bottom);
        char title[128] = {};
        GetWindowTextA(h, title, sizeof title);
        EXPECT_STREQ(s.title, title);
        LONG_PTR style = GetWindowLongPtrA(h, GWL_STYLE);
        EXPECT_TRUE(style & WS_VISIBLE);
        EXPECT_TRUE(style & WS_CAPTION);
        EXPECT_FALSE(style & WS_THICKFRAME);
        EXPECT_FALSE(style & WS_MAXIMIZEBOX);
        EXPECT_EQ((s.titleButtons & kTitleSystemMenu) != 0, (style & WS_SYSMENU) != 0);
        EXPECT_EQ((s.titleButtons & kTitleMinimise) != 0, (style & WS_MINIMIZEBOX) != 0);
        // Centred on the screen, or on the chat window and owned by it.
        RECT outer = OuterRect(h);
        // Halving the outer rectangle rounds down, hence the tolerance of 1.
        int cx = (outer.left + outer.right) / 2, cy = (outer.top + outer.bottom) / 2;
        if (w == kChatWindow) {
            EXPECT_NEAR(GetSystemMetrics(SM_CXSCREEN) / 2, cx, 1);
            EXPECT_NEAR(GetSystemMetrics(SM_CYSCREEN) / 2, cy, 1);
            EXPECT_EQ(nullptr, GetWindow(h, GW_OWNER));
        } else {
            RECT chat = OuterRect(ClientWindowHandle(kChatWindow));
            EXPECT_NEAR((chat.left + chat.right) / 2, cx, 1);
            EXPECT_NEAR((chat.top + chat.bottom) / 2, cy, 1);
            EXPECT_EQ(ClientWindowHandle(kChatWindow), GetWindow(h, GW_OWNER));
        }
        ExpectControlsOfTable(w);
        DrvPixels px = Screenshot(h, shots[w]);
        // The screenshot covers the inner area, so its width is the window's inner width.
        EXPECT_EQ(s.width, px.width);
    }
}

TEST_F(LookWindowsTest, ChatWindowShowsItsStatusBarListFieldsAndSidebar)
{
    HWND chat = ClientWindowHandle(kChatWindow);
    EXPECT_EQ("Zurzeit sind Sie Offline", GetStatusBarText(kChatWindow));
    HWND bar = StatusBarHandle(kChatWindow);
    ASSERT_TRUE(bar);
    char raw[64] = {};
    SendMessageA(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(raw));
    // GetStatusBarText returns the text without the tab, while the raw part text keeps it; the
    // status bar centres text after one tab.
    EXPECT_EQ('\t', raw[0]);  // centred
    RECT inner, b = PlaceInParent(bar);
    GetClientRect(chat, &inner);
    // The bar sits at the bottom of the inner area, spans its full width and has a single part.
    EXPECT_EQ(inner.bottom, b.bottom);
    EXPECT_EQ(inner.right, b.right - b.left);
    EXPECT_EQ(1, SendMessageA(bar, SB_GETPARTS, 0, 0));

    HWND list = ControlHandle(kOnlineList);
    EXPECT_EQ(1, CountControlItems(kOnlineList));
    EXPECT_EQ("[Keiner Online]", GetControlItemText(kOnlineList, 0));
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    // The "[Keiner Online]" row carries an image index, so the list has an image list attached.
    EXPECT_GE(item.iImage, 0);
    EXPECT_EQ(120, SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
    char header[32] = {};
    LVCOLUMNA col = {};
    col.mask = LVCF_TEXT;
    col.pszText = header;
    col.cchTextMax = sizeof header;
    SendMessageA(list, LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
    EXPECT_STREQ("Online", header);
    EXPECT_EQ(RGB(0, 0, 0), static_cast<COLORREF>(SendMessageA(list, LVM_GETBKCOLOR, 0, 0)));
    EXPECT_EQ(kPink, static_cast<COLORREF>(SendMessageA(list, LVM_GETTEXTCOLOR, 0, 0)));
    EXPECT_TRUE(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_GRIDLINES);
    LONG_PTR listStyle = GetWindowLongPtrA(list, GWL_STYLE);
    EXPECT_TRUE(listStyle & LVS_SINGLESEL);
    EXPECT_TRUE(listStyle & LVS_SHOWSELALWAYS);
    EXPECT_EQ(LVS_REPORT, listStyle & LVS_TYPEMASK);

    // Rich-text fields: Verdana 10 pt; the input field types green.
    for (int n : {kWrapField, kChatOutput, kInputField}) {
        CHARFORMAT2A cf = {};
        cf.cbSize = sizeof cf;
        SendMessageA(ControlHandle(n), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
        EXPECT_STREQ("Verdana", cf.szFaceName) << n;
        // yHeight is in twips, so 200 twips is 10 points.
        EXPECT_EQ(200, cf.yHeight) << n;
        if (n == kInputField) {
            EXPECT_EQ(kGreen, cf.crTextColor);
        }
    }
    EXPECT_TRUE(GetWindowLongPtrA(ControlHandle(kInputField), GWL_STYLE) & ES_WANTRETURN);
    // The hidden wrap field breaks a long text into lines of its width.
    std::string words;
    for (int i = 0; i < 40; ++i) words += "Wort" + std::to_string(i) + " ";
    SetControlText(kWrapField, words);
    EXPECT_GT(GetControlLineCount(kWrapField), 2);
    EXPECT_EQ(0, IsControlVisible(kWrapField));
    EXPECT_EQ(0, IsControlEnabled(kSendButton));

    // Sidebar: six image buttons from top to bottom inside the sunken container.
    HWND container = ControlHandle(kSidebarContainer);
    EXPECT_TRUE(GetWindowLongPtrA(container, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    for (int f = 0; f < 6; ++f) {
        HWND button = ControlHandle(SidebarControl(f));
        ASSERT_TRUE(button) << f;
        EXPECT_EQ(container, GetParent(button));
        RECT r = PlaceInParent(button);
        EXPECT_EQ(0, r.left);
        EXPECT_EQ(60 * f, r.top);
        EXPECT_EQ(110, r.right - r.left);
        EXPECT_EQ(60, r.bottom - r.top);
    }

    // On screen: the red status bar and the black chat output.
    DrvPixels px = Screenshot(chat, "chat_window_offline");
    // x = 4 at half the bar's height lands on the bar's red background. The two points below are
    // expected black.
    EXPECT_EQ(RGB(255, 0, 0), px.At(4, b.top + (b.bottom - b.top) / 2));
    EXPECT_EQ(RGB(0, 0, 0), px.At(190 + 200, 60 + 200));
    EXPECT_EQ(RGB(0, 0, 0), px.At(596 + 60, 110 + 200));
}

// Selects line `line` from column 1 to its end and reads that selection's character format. The
// selection is left in place, so the no-selection check must come before any call of this.
CHARFORMAT2A LineFormat(int control, int line)
{
    SelectChatText(control, line, 1, line, -1);
    CHARFORMAT2A cf = {};
    cf.cbSize = sizeof cf;
    SendMessageA(ControlHandle(control), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    return cf;
}

// The IP field is prefilled from serverId only in mode 0. Missing parts become 0, non-numbers 0
// and values above 255 become 255. Mode 1 leaves the IP empty and fills the name from
// reportedServer.
TEST_F(LookWindowsTest, ConnectionWindowShowsTheReportedValuesAndPrefillsTheServerField)
{
    struct Case {
        int connected, mode;
        const char* serverId;
        const char* ip;    // expected IP field
        const char* name;  // expected name field
    } cases[] = {
        {0, 0, "192.168.17.4", "192.168.17.4", ""},
        {1, 0, "10.1", "10.1.0.0", ""},
        {0, 0, "a.b.300.4", "0.0.255.4", ""},
        {1, 1, "192.168.17.4", "0.0.0.0", "SERVER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverId);
        WindowValues v;
        v.connected = c.connected;
        v.connectionMode = c.mode;
        v.serverId = c.serverId;
        v.reportedIp = "192.168.17.4";
        v.reportedServer = "SERVER";
        v.reportedPort = "6571";
        ASSERT_EQ(1, OpenConnectionWindow(v));
        // Value lines start with a space; the status line reads according to connected.
        const char* status = c.connected ? " Verbunden" : " Nicht verbunden";
        const char* lines[8] = {"IP-Nummer:", " 192.168.17.4", "Computername:", " SERVER",
                                "Port:",      " 6571",         "Status:",       status};
        ASSERT_EQ(8, GetControlLineCount(kValueLines));
        CHARRANGE sel = {};
        SendMessageA(ControlHandle(kValueLines), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
        EXPECT_EQ(sel.cpMin, sel.cpMax);  // no selection left behind
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(lines[i], GetControlLine(kValueLines, i)) << i;
            // Labels on even lines are white and values red, except that the status value turns
            // green when connected.
            COLORREF expect = i % 2 == 0 ? kWhite : kRed;
            if (i == 7 && c.connected) expect = kGreen;
            EXPECT_EQ(expect, LineFormat(kValueLines, i).crTextColor) << "line " << i;
        }
        EXPECT_EQ(c.ip, GetControlText(kIpField));
        EXPECT_EQ(c.name, GetControlText(kNameField));
        if (c.connected) Screenshot(ClientWindowHandle(kConnectionWindow), "connection_window_connected");
    }
    // Typed letters appear as capitals.
    SetControlText(kNameField, "");
    // Typed through WM_CHAR so the control's ES_UPPERCASE turns the letters into capitals.
    for (char ch : std::string("pc-04")) SendMessageA(ControlHandle(kNameField), WM_CHAR, static_cast<WPARAM>(ch), 0);
    EXPECT_EQ("PC-04", GetControlText(kNameField));
}

TEST_F(LookWindowsTest, OptionsWindowShowsTheSettingsWithConsistentEnabling)
{
    struct Case {
        int soundUse, unavailable, passwordUse;
        bool ticked, soundEnabled;
    } cases[] = {
        {1, 0, 1, true, true},
        {0, 0, 0, false, false},
        {1, 1, 0, false, false},  // no sound service: unticked and disabled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.soundUse) + std::to_string(c.unavailable) + std::to_string(c.passwordUse));
        WindowValues v;
        v.soundUse = c.soundUse;
        v.soundUnavailable = c.unavailable;
        v.soundPattern = 1;
        v.nickname = "EinSehrLangerNickname";  // 21 characters
        v.passwordUse = c.passwordUse;
        v.password = "geheim";
        v.autoConnect = 1;
        OpenOptionsWindow(v);
        EXPECT_EQ(c.ticked, GetControlState(kSoundOnBox) == 1);
        // The box is enabled unless the sound service is unavailable, and the three sound controls
        // follow its ticked state.
        EXPECT_EQ(!c.unavailable, IsControlEnabled(kSoundOnBox) == 1);
        for (int n : {kSoundPatternList, kSoundEventList, kPlayButton}) {
            EXPECT_EQ(c.soundEnabled, IsControlEnabled(n) == 1) << n;
        }
        ASSERT_EQ(2, CountControlItems(kSoundPatternList));
        EXPECT_EQ("Standard", GetControlItemText(kSoundPatternList, 0));
        EXPECT_EQ("Fun", GetControlItemText(kSoundPatternList, 1));
        // For a drop-down the state is the selected index, so soundPattern 1 selects "Fun".
        EXPECT_EQ(1, GetControlState(kSoundPatternList));
        ASSERT_EQ(5, CountControlItems(kSoundEventList));
        EXPECT_EQ("Eingehende Nachricht", GetControlItemText(kSoundEventList, 0));
        EXPECT_EQ("User vom Chat getrennt", GetControlItemText(kSoundEventList, 4));
        EXPECT_EQ(0, GetControlState(kSoundEventList));
        EXPECT_EQ(1, GetControlState(kAutoConnectBox));
        EXPECT_EQ(c.passwordUse, GetControlState(kPasswordUseBox));
        EXPECT_EQ(c.passwordUse ? "geheim" : "", GetControlText(kPasswordField));
        EXPECT_EQ(c.passwordUse, IsControlEnabled(kPasswordField));
        EXPECT_EQ(c.passwordUse, IsControlEnabled(kConfirmField));
        EXPECT_EQ(c.passwordUse, IsControlEnabled(kPasswordChangeButton));
        // A stored nickname longer than 15 characters is shown whole; typing
        // cannot make it longer.
        EXPECT_EQ("EinSehrLangerNickname", GetControlText(kNicknameField));
        EXPECT_EQ(15, SendMessageA(ControlHandle(kNicknameField), EM_GETLIMITTEXT, 0, 0));
        // 14 characters: of "xyz" only 'x' fits under the limit of 15.
        SetControlText(kNicknameField, "Vierzehn-Zeich");
        for (char ch : std::string("xyz"))
            SendMessageA(ControlHandle(kNicknameField), WM_CHAR, static_cast<WPARAM>(ch), 0);
        EXPECT_EQ(15u, GetControlText(kNicknameField).size());
        if (c.passwordUse) Screenshot(ClientWindowHandle(kOptionsWindow), "options_window_password");
    }
    // Opening it again rebuilds it from the stored values.
    WindowValues v;
    v.nickname = "Anna";
    OpenOptionsWindow(v);
    // The typed change is not stored; the second open refills the field from v.
    SetControlText(kNicknameField, "Neu");
    OpenOptionsWindow(v);
    EXPECT_EQ("Anna", GetControlText(kNicknameField));
    EXPECT_EQ(ClientWindowHandle(kOptionsWindow), FindWindowA(nullptr, "Korvane Parlin v2.0 - Optionen"));
}

TEST_F(LookWindowsTest, EnablingRules)
{
    WindowValues v;
    v.soundUse = 0;
    v.password = "geheim";
    OpenOptionsWindow(v);
    // Both windows are open so rules 3 and 4 find their controls. Each rule is applied by an
    // explicit Update call after the state is set.
    OpenConnectionWindow(v);

    // 1: "Sound an" switches the pattern list, the event list and the play button.
    for (int tick : {1, 0, 1}) {
        SetControlState(kSoundOnBox, tick);
        UpdateSoundOptions();
        for (int n : {kSoundPatternList, kSoundEventList, kPlayButton}) {
            EXPECT_EQ(tick, IsControlEnabled(n)) << n;
        }
    }

    // 2: "Senden" is enabled exactly when the input field holds any text.
    struct SendCase {
        const char* text;
        int enabled;
    } sendCases[] = {{"", 0}, {"Hallo", 1}, {" ", 1}, {"\r\n", 1}, {"", 0}};
    for (const SendCase& c : sendCases) {
        SetControlText(kInputField, c.text);
        UpdateSendButton();
        EXPECT_EQ(c.enabled, IsControlEnabled(kSendButton)) << "[" << c.text << "]";
    }

    // 3: "Ändern" of the connection window needs exactly one server field.
    struct ServerCase {
        const char* ip;
        const char* name;
        int enabled;
    } serverCases[] = {
        {"192.168.0.1", "PC", 0},
        {"192.168.0.1", "", 1},
        {"0.0.0.0", "PC", 1},
        {"0.0.0.0", "", 0},
    };
    for (const ServerCase& c : serverCases) {
        SetControlText(kIpField, c.ip);
        SetControlText(kNameField, c.name);
        UpdateServerChangeButton();
        EXPECT_EQ(c.enabled, IsControlEnabled(kServerChangeButton)) << c.ip << "|" << c.name;
    }

    // 4: "Passwort benutzen" shows the stored password, keeps the
    // confirmation, or empties and disables both.
    SetControlState(kPasswordUseBox, 1);
    SetControlText(kConfirmField, "abc");
    UpdatePasswordFields("geheim");
    EXPECT_EQ("geheim", GetControlText(kPasswordField));
    EXPECT_EQ("abc", GetControlText(kConfirmField));
    for (int n : {kPasswordField, kConfirmField, kPasswordChangeButton}) {
        EXPECT_EQ(1, IsControlEnabled(n)) << n;
    }
    // Unticked: both fields are emptied and all three controls disabled.
    SetControlState(kPasswordUseBox, 0);
    UpdatePasswordFields("geheim");
    EXPECT_EQ("", GetControlText(kPasswordField));
    EXPECT_EQ("", GetControlText(kConfirmField));
    for (int n : {kPasswordField, kConfirmField, kPasswordChangeButton}) {
        EXPECT_EQ(0, IsControlEnabled(n)) << n;
    }
}

// Takes the next event, waiting a little for posted messages to arrive.
bool NextEvent(WindowEvent* e)
{
    // Up to 40 polls 25 ms apart, about one second in all, before giving up.
    for (int i = 0; i < 40; ++i) {
        if (PollWindowEvent(e)) return true;
        Sleep(25);
    }
    return false;
}

TEST_F(LookWindowsTest, ControlsAndCloseBoxesReportWindowEvents)
{
    WindowValues v;
    v.soundUse = 1;
    OpenOptionsWindow(v);
    WindowEvent e;
    struct Click {
        int control;
    } clicks[] = {{kConnectionsButton}, {kSoundOnBox}, {kApplyButton}, {kQuitButton}};
    for (const Click& c : clicks) {
        // Each click yields exactly one control event carrying the clicked control's number.
        DrvClick(ControlHandle(c.control));
        ASSERT_TRUE(NextEvent(&e)) << c.control;
        EXPECT_EQ(kControlEvent, e.kind);
        EXPECT_EQ(c.control, e.number);
    }
    // A change of selection in a drop-down list.
    HWND pattern = ControlHandle(kSoundPatternList);
    SendMessageA(pattern, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification is sent to the parent by hand.
    SendMessageA(GetParent(pattern), WM_COMMAND, MAKEWPARAM(kControlIdBase + kSoundPatternList, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(pattern));
    ASSERT_TRUE(NextEvent(&e));
    EXPECT_EQ(kSoundPatternList, e.number);

    // The close box reports a close event; the window stays open.
    DrvClose(ClientWindowHandle(kOptionsWindow));
    ASSERT_TRUE(NextEvent(&e));
    EXPECT_EQ(kCloseEvent, e.kind);
    EXPECT_EQ(kOptionsWindow, e.number);
    EXPECT_EQ(1, IsClientWindowOpen(kOptionsWindow));

    // Tab and Shift+Tab move the focus along the building order.
    ActivateClientWindow(kOptionsWindow);
    SetControlFocus(kNicknameField);
    // Only the keyboard state is changed, which GetKeyState reads, so no real key press is needed.
    BYTE keys[256];
    GetKeyboardState(keys);
    for (int shift : {0, 1}) {
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        // Given to HandleWindowMessage as the client's loop would. Focus carries over, so
        // Shift+Tab starts from kPasswordUseBox and goes back to the nickname field.
        MSG tab = {GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
        HandleWindowMessage(&tab);
        EXPECT_EQ(shift ? kNicknameField : kPasswordUseBox, GetFocusedControl()) << "shift " << shift;
    }
    // Shift is cleared again so later key handling sees no modifier.
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);

    // The input field reports focus changes, not keystrokes.
    ActivateClientWindow(kChatWindow);
    DropEvents();
    SetControlFocus(kInputField);
    ASSERT_TRUE(NextEvent(&e));
    EXPECT_EQ(kControlEvent, e.kind);
    EXPECT_EQ(kInputField, e.number);
    EXPECT_EQ(kInputField, GetFocusedControl());
    SendMessageA(ControlHandle(kInputField), WM_CHAR, 'a', 0);
    // A typed character raises no event.
    EXPECT_FALSE(NextEvent(&e));

    // Control+S reports menu item 0 while the shortcut is there.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    // Menu item 0 is tied to Control+S for the chat window. The second post, after removal, must
    // yield nothing.
    AddShortcutCtrlS(kChatWindow, 0);
    PostMessageA(ControlHandle(kInputField), WM_KEYDOWN, 'S', 1);
    ASSERT_TRUE(NextEvent(&e));
    EXPECT_EQ(kMenuEvent, e.kind);
    EXPECT_EQ(0, e.number);
    RemoveShortcutCtrlS(kChatWindow);
    PostMessageA(ControlHandle(kInputField), WM_KEYDOWN, 'S', 1);
    EXPECT_FALSE(NextEvent(&e));
    // Control is released so later tests and the teardown see no modifier.
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
}

// What the About window's timer does while ShowAbout runs its loop.
struct AboutVisit {
    int step = 0;
    bool closeChat = false;  // else press "OK"
    bool checked = false;
    bool busy = false;  // the screenshot pumps messages, the next tick among them
};
// The timer callback has no user pointer, so its state goes through this global, set only while
// ShowAbout runs.
AboutVisit* g_visit = nullptr;

// Runs from the thread timer inside ShowAbout's own loop. The first tick checks the window, takes
// a screenshot and clicks a chat window button that the loop must drop. Each later tick tries to
// end the loop until it ends.
void CALLBACK VisitAbout(HWND, UINT, UINT_PTR, DWORD)
{
    AboutVisit* v = g_visit;
    // Ignores ticks when no visit is set, when a tick is already running, or before the About
    // window exists.
    if (!v || v->busy || !IsClientWindowOpen(kAboutWindow)) return;
    HWND about = ClientWindowHandle(kAboutWindow);
    if (v->step++ == 0) {
        // A tick that comes while this one still runs would press OK before
        // the click on the chat window below is made.
        v->busy = true;
        EXPECT_STREQ("About", DrvGetText(about).c_str());
        RECT inner;
        GetClientRect(about, &inner);
        EXPECT_EQ(368, inner.right);
        EXPECT_EQ(366, inner.bottom);
        EXPECT_EQ(ClientWindowHandle(kChatWindow), GetWindow(about, GW_OWNER));
        EXPECT_FALSE(GetWindowLongPtrA(about, GWL_STYLE) & WS_MINIMIZEBOX);
        ExpectControlsOfTable(kAboutWindow);
        EXPECT_EQ(reinterpret_cast<LRESULT>(ImageBitmap(kBitmapAboutLogo)),
                  SendMessageA(ControlHandle(kAboutImage), STM_GETIMAGE, IMAGE_BITMAP, 0));
        EXPECT_EQ("Korvane Parlin v2.0", GetControlText(kAboutTitle));
        EXPECT_TRUE(GetWindowLongPtrA(ControlHandle(kAboutTitle), GWL_STYLE) & SS_CENTER);
        EXPECT_NE("", GetControlText(kAboutCredit));
        EXPECT_NE("", GetControlText(kAboutRights));
        EXPECT_EQ("OK", GetControlText(kAboutOk));
        Screenshot(about, "about_window");
        v->checked = true;
        // A click on the chat window is taken and dropped by the About loop.
        DrvClick(ControlHandle(kOptionsButton));
        v->busy = false;
        return;
    }
    // Either ending must close the About window and return from ShowAbout; a WM_CLOSE to the chat
    // window must not close the chat window.
    if (v->closeChat)
        SendMessageA(ClientWindowHandle(kChatWindow), WM_CLOSE, 0, 0);
    else
        DrvClick(ControlHandle(kAboutOk));
}

TEST_F(LookWindowsTest, AboutWindowRunsUntilOkOrAnyCloseBox)
{
    for (bool closeChat : {false, true}) {
        AboutVisit visit;
        visit.closeChat = closeChat;
        g_visit = &visit;
        // With no window, SetTimer makes a thread timer whose callback is dispatched by whichever
        // message loop runs, here ShowAbout's.
        UINT_PTR timer = SetTimer(nullptr, 0, 100, VisitAbout);
        ShowAbout();
        // The timer is killed and the global cleared before the next round, so a stray tick finds
        // nothing to do.
        KillTimer(nullptr, timer);
        g_visit = nullptr;
        EXPECT_TRUE(visit.checked);
        EXPECT_EQ(0, IsClientWindowOpen(kAboutWindow));
        // The chat window stays open and nothing of the dropped click is left.
        EXPECT_EQ(1, IsClientWindowOpen(kChatWindow));
        WindowEvent e;
        // Neither the dropped click on the options button nor the WM_CLOSE to the chat window may
        // leave an event behind.
        EXPECT_FALSE(PollWindowEvent(&e)) << "event " << e.kind << "/" << e.number;
    }
}

TEST_F(LookWindowsTest, WaitWindowShowsAtOnceWithoutCloseBox)
{
    ShowWaitWindow();
    HWND wait = ClientWindowHandle(kWaitWindow);
    ASSERT_TRUE(wait);
    EXPECT_TRUE(IsWindowVisible(wait));
    // No system menu means no close box.
    EXPECT_FALSE(GetWindowLongPtrA(wait, GWL_STYLE) & WS_SYSMENU);
    EXPECT_EQ("Einen Moment...", GetControlText(kWaitText));
    EXPECT_EQ(wait, GetActiveWindow());
    CloseClientWindow(kWaitWindow);
    EXPECT_EQ(0, IsClientWindowOpen(kWaitWindow));
    // The chat window is active again.
    EXPECT_EQ(ClientWindowHandle(kChatWindow), GetActiveWindow());
}

TEST_F(LookWindowsTest, MessageBoxesHaveTheirTitlesAndDisableTheOtherWindows)
{
    ActivateClientWindow(kChatWindow);
    struct Case {
        void (*show)(const std::string&);
        const char* title;
    } cases[] = {{ShowError, "Fehler!"}, {ShowNotice, "Hinweis!"}, {ShowWarning, "Warnung"}};
    WindowValues v;
    OpenOptionsWindow(v);
    ActivateClientWindow(kChatWindow);
    for (const Case& c : cases) {
        // AnswerBox runs the callable and answers the box with the given title. It records whether
        // the box was seen, its text, and whether the watched window was enabled while it showed.
        BoxAnswer a;
        a.title = c.title;
        a.watch = ClientWindowHandle(kOptionsWindow);
        AnswerBox(&a, [&] { c.show("Es besteht derzeit keine Verbindung zu einem laufenden Server!"); });
        EXPECT_TRUE(a.seen) << c.title;
        EXPECT_EQ("Es besteht derzeit keine Verbindung zu einem laufenden Server!", a.text);
        // The options window is disabled only while the box shows and is enabled again afterwards.
        EXPECT_FALSE(a.watchEnabled) << c.title;
        EXPECT_TRUE(IsWindowEnabled(ClientWindowHandle(kOptionsWindow)));
        EXPECT_TRUE(IsWindowEnabled(ClientWindowHandle(kChatWindow)));
    }
    for (int button : {IDYES, IDNO}) {
        BoxAnswer a;
        a.title = "Herzlich Willkommen!";
        a.button = button;
        int answer = -1;
        AnswerBox(&a, [&] { answer = AskYesNo("Herzlich Willkommen!", "Frage?"); });
        EXPECT_TRUE(a.seen);
        // AskYesNo gives 1 for yes and 0 for no.
        EXPECT_EQ(button == IDYES ? 1 : 0, answer);
    }
}

}  // namespace
