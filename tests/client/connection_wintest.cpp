// The chat output, the history reader and the input dialog in real windows:
// every line's text and character format, wrapping of incoming texts, a
// damaged history file, Enter and Escape in the input dialog.
#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "assets.h"
#include "chat_windows.h"
#include "connection.h"
#include "gui.h"
#include "gui_win32.h"
#include "history.h"
#include "pack.h"
#include "prefs.h"
#include "text.h"
#include "windriver.h"

namespace {

// The chat window is opened once for the whole suite; each test then starts the connection,
// history and settings modules again and empties the output, so its lines are counted from 0.
class ChatWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        GuiStart();
        AssetsStart();
        PackStart();
        OpenChatWindow();
    }
    static void TearDownTestSuite()
    {
        PackEnd();
        AssetsEnd();
        GuiEnd();
    }
    void SetUp() override
    {
        ConnectionStart();
        HistoryStart();
        SettingsStart();
        SetControlText(kChatOutput, "");
    }
};

// One line's text and the character format of its characters as LineFormat reads them back; points
// is the font height in whole points.
struct Format {
    std::string text;
    COLORREF colour;
    int effects;  // bold 1, italic 2, underline 4
    int points;
};

// Text and character format of line n of a rich-text control.
Format LineFormat(HWND edit, int line)
{
    Format f;
    // EM_LINEINDEX gives the character index where the line starts, and EM_LINELENGTH takes such
    // an index rather than a line number.
    LONG start = static_cast<LONG>(SendMessageA(edit, EM_LINEINDEX, line, 0));
    LONG length = static_cast<LONG>(SendMessageA(edit, EM_LINELENGTH, start, 0));
    // Eight spare bytes past the length. EM_GETLINE reads the buffer size from the buffer's first
    // WORD and then copies the text over it.
    std::vector<char> buf(static_cast<size_t>(length) + 8, '\0');
    *reinterpret_cast<WORD*>(buf.data()) = static_cast<WORD>(buf.size());
    // EM_GETLINE adds no terminating NUL and returns the count of characters copied, so the string
    // is taken by that count and any trailing CR or LF is cut off.
    LRESULT got = SendMessageA(edit, EM_GETLINE, line, reinterpret_cast<LPARAM>(buf.data()));
    f.text.assign(buf.data(), static_cast<size_t>(got));
    while (!f.text.empty() && (f.text.back() == '\r' || f.text.back() == '\n')) f.text.pop_back();
    // An empty line still gets a one-character range, so the format is read from a character and
    // not from an empty selection.
    CHARRANGE range = {start, start + (length > 0 ? length : 1)};
    SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2A cf = {};
    cf.cbSize = sizeof cf;
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    f.colour = cf.crTextColor;
    f.effects = ((cf.dwEffects & CFE_BOLD) ? 1 : 0) | ((cf.dwEffects & CFE_ITALIC) ? 2 : 0) |
                ((cf.dwEffects & CFE_UNDERLINE) ? 4 : 0);
    // yHeight is in twips, 20 to a point: 200 gives 10.
    f.points = static_cast<int>(cf.yHeight / 20);
    CHARRANGE none = {0, 0};
    SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&none));
    return f;
}

int LineCount(HWND edit) { return static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0)); }

TEST_F(ChatWindowTest, EveryLineKeepsItsTextColourEffectsAndSize)
{
    std::vector<ChatLine> lines = {
        GreetingLine("Kai"),       JoinLine("Bob"),        IncomingHeaderLine("Bob", "21:07"),
        IncomingBodyLine("hallo"), OwnHeaderLine("21:08"), OwnBodyLine("hi"),
        LeaveLine("Bob")};
    // The offline lines come last. The count check below then requires each ChatLine to fill
    // exactly one output line.
    for (const ChatLine& line : ServerOfflineLines()) lines.push_back(line);
    AppendChatLines(lines);

    HWND output = ControlHandle(kChatOutput);
    ASSERT_EQ(LineCount(output), static_cast<int>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
        Format f = LineFormat(output, static_cast<int>(i));
        EXPECT_EQ(f.text, lines[i].text) << i;
        // Lines without a format of their own are checked by text only.
        if (!lines[i].formatted) continue;
        EXPECT_EQ(f.colour, static_cast<COLORREF>(lines[i].colour)) << lines[i].text;
        EXPECT_EQ(f.effects, lines[i].effects) << lines[i].text;
        EXPECT_EQ(f.points, lines[i].points) << lines[i].text;
    }
}

TEST_F(ChatWindowTest, IncomingTextIsWrappedAsTheInputFieldWouldWrapIt)
{
    const std::string longLine(120, 'w');
    // The middle part is four 30-letter words joined by spaces, 123 characters, which the test
    // expects to break into at least two lines.
    ShowIncomingMessage("Bob", "eins\r\n" + std::string(30, 'a') + " " + std::string(30, 'b') + " " +
                                   std::string(30, 'c') + " " + std::string(30, 'd') + "\r\nzwei");
    HWND output = ControlHandle(kChatOutput);
    const int count = LineCount(output);
    ASSERT_GE(count, 5);  // header, "eins", at least two wrapped lines, "zwei"
    EXPECT_EQ(LineFormat(output, 0).text.find("Bob schrieb ["), 0u);
    EXPECT_EQ(LineFormat(output, 1).text, "  eins");
    EXPECT_EQ(LineFormat(output, count - 1).text, "  zwei");
    for (int i = 1; i < count; ++i) {
        Format f = LineFormat(output, i);
        EXPECT_EQ(f.text.substr(0, 2), "  ") << i;
        EXPECT_EQ(f.colour, static_cast<COLORREF>(kYellow)) << i;
    }
    ASSERT_EQ(g_history.entries.size(), 1u);
    // The shown message is also stored as one history entry, whose field 1 split at kHistoryMark
    // is the \message kind.
    EXPECT_EQ(TextField(g_history.entries[0], 1, kHistoryMark), "\\message");

    // An empty text gives the header alone.
    SetControlText(kChatOutput, "");
    // The line count kept in g_connection.outputLines is reset together with the control, so the
    // next message starts from an empty output.
    g_connection.outputLines = 0;
    ShowIncomingMessage("Eve", "");
    EXPECT_EQ(LineCount(output), 1);
}

DWORD WINAPI AnswerUnreadableBox(LPVOID out)
{
    // Runs on a second thread because the error box blocks LoadHistoryFile until it is answered.
    // It waits up to 10 s for the box, copies the box's text and presses OK, returning 1 only if a
    // box was found.
    std::string* text = static_cast<std::string*>(out);
    HWND box = DrvWaitMessageBox("Fehler!", 10000, text);
    if (box) DrvPressButton(box, IDOK);
    return box != nullptr;
}

TEST_F(ChatWindowTest, HistoryReaderShowsAFileAndClosesOnADamagedOne)
{
    const std::string good = "parlin-reader-good.his", bad = "parlin-reader-bad.his";
    const std::string transcript = "Zeile 1\r\nZeile 2";
    ASSERT_TRUE(PackCreate(good));
    // The good file is a pack holding the transcript; the bad one is plain text that is not in the
    // pack format.
    ASSERT_TRUE(PackAddMemory(transcript.data(), static_cast<long>(transcript.size()), 4));
    PackClose();
    FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("kein Packformat", f);
    std::fclose(f);

    OpenHistoryReader(good);
    ASSERT_TRUE(IsClientWindowOpen(kHistoryReader));
    EXPECT_EQ(GetControlText(kHistoryText), transcript);
    LoadHistoryFile("no-such-file.his");  // nothing happens
    EXPECT_EQ(GetControlText(kHistoryText), transcript);

    std::string text;
    // The thread is started first because LoadHistoryFile does not return until the box is
    // answered.
    HANDLE thread = CreateThread(nullptr, 0, AnswerUnreadableBox, &text, 0, nullptr);
    LoadHistoryFile(bad);
    // The thread gives up on the box after 10 s, within these 15 s, so the wait ends even when no
    // box appears.
    ASSERT_EQ(WaitForSingleObject(thread, 15000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(text, kHistoryUnreadableText);
    EXPECT_FALSE(IsClientWindowOpen(kHistoryReader));
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

// Texts from a server or a file that begin like rich text are shown byte for
// byte: the wrap field, the chat output and the history reader take them as
// plain text.
TEST_F(ChatWindowTest, TextsThatLookLikeRichTextAreShownAsTheyCame)
{
    const std::string texts[] = {
        "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}\\cf1 Boese}",
        "{\\urtf1 x}",
        "{\\rtf",
    };
    HWND output = ControlHandle(kChatOutput);
    for (const std::string& text : texts) {
        SetControlText(kChatOutput, "");
        g_connection.outputLines = 0;
        ShowIncomingMessage("Bob", text);
        EXPECT_EQ(GetControlText(kWrapField), text);
        ASSERT_EQ(LineCount(output), 2) << text;
        EXPECT_EQ(LineFormat(output, 1).text, "  " + text);

        AppendChatLines({JoinLine(text)});
        const std::string shown = GetControlText(kChatOutput);
        const std::string joined = "\r\n" + text + " ist dem Chatroom beigetreten.";
        // Only the tail of the whole control text is compared. std::min keeps the start position
        // at 0 when the output is shorter than the expected join line.
        EXPECT_EQ(shown.compare(shown.size() - std::min(shown.size(), joined.size()), joined.size(), joined), 0)
            << shown;
        EXPECT_EQ(LineFormat(output, 2).colour, static_cast<COLORREF>(kPink));

        const std::string file = "parlin-reader-rtf.his";
        const std::string transcript = text + "\r\nZeile 2";
        ASSERT_TRUE(PackCreate(file));
        ASSERT_TRUE(PackAddMemory(transcript.data(), static_cast<long>(transcript.size()), 4));
        PackClose();
        OpenHistoryReader(file);
        ASSERT_TRUE(IsClientWindowOpen(kHistoryReader));
        EXPECT_EQ(GetControlText(kHistoryText), transcript);
        // The reader is closed and the file removed in every round, so each text is read from its
        // own new file.
        CloseClientWindow(kHistoryReader);
        std::remove(file.c_str());
    }
}

std::vector<std::string> OnlineListItems()
{
    std::vector<std::string> items;
    // Reads the list items by index, so the placeholder counts as an item.
    for (int i = 0; i < CountControlItems(kOnlineList); ++i) items.push_back(GetControlItemText(kOnlineList, i));
    return items;
}

// The online list shows exactly the online nicknames after every join and
// leave, though only what changed is added or removed.
TEST_F(ChatWindowTest, OnlineListFollowsEveryJoinAndLeave)
{
    using Names = std::vector<std::string>;
    // The connected state is set directly; with no list received yet, the placeholder is shown.
    g_connection.connected = 1;
    g_connection.activeNickname = "Kai";
    EXPECT_EQ(OnlineListItems(), Names{"[Keiner Online]"});
    const struct {
        const char* text;
        Names online;
    } steps[] = {
        {"\\information 1.2.3.4 PC 6571 Verbunden Bob Anna\x7fLena Bob Kai ", {"Bob", "Anna Lena", "Bob", "Kai"}},
        {"\\connected Eve", {"Bob", "Anna Lena", "Bob", "Kai", "Eve"}},
        {"\\disconnected Bob", {"Anna Lena", "Bob", "Kai", "Eve"}},
        {"\\disconnected Nobody", {"Anna Lena", "Bob", "Kai", "Eve"}},
        {"\\connected Bob", {"Anna Lena", "Bob", "Kai", "Eve", "Bob"}},
        {"\\disconnected Eve", {"Anna Lena", "Bob", "Kai", "Bob"}},
        {"\\information 1.2.3.4 PC 6571 Verbunden Uwe ", {"Anna Lena", "Bob", "Kai", "Bob", "Uwe"}},
        {"\\disconnected Anna\x7fLena", {"Bob", "Kai", "Bob", "Uwe"}},
    };
    // Following the steps: \information adds the names it carries, and a second one keeps the
    // listed names and appends Uwe. \connected appends at the end. \disconnected removes only the
    // first matching name, so the first Bob goes and the second stays, and an unknown name changes
    // nothing. The 0x7F byte inside a name is expected as a space.
    for (const auto& step : steps) {
        HandleServerText(step.text);
        EXPECT_EQ(g_connection.onlineNicknames, step.online) << step.text;
        EXPECT_EQ(OnlineListItems(), step.online) << step.text;
    }
    // Once every remaining name is removed, the list must be empty, without the placeholder, while
    // g_connection.connected is still 1.
    for (const char* text : {"\\disconnected Bob", "\\disconnected Kai", "\\disconnected Bob", "\\disconnected Uwe"})
        HandleServerText(text);
    EXPECT_EQ(OnlineListItems(), Names{});  // nobody left: the list stays empty

    // Offline shows the placeholder; the next connection's list replaces it.
    GoOffline();
    EXPECT_EQ(OnlineListItems(), Names{"[Keiner Online]"});
    g_connection.connected = 1;
    HandleServerText("\\information 1.2.3.4 PC 6571 Verbunden Kai ");
    EXPECT_EQ(OnlineListItems(), Names{"Kai"});
    GoOffline();
}

// What the helper thread does to one input dialog.
struct DialogAnswer {
    const char* title;
    const char* typed;  // nullptr: keep the preset
    WPARAM key;         // VK_RETURN or VK_ESCAPE
};

DWORD WINAPI AnswerDialog(LPVOID p)
{
    const DialogAnswer* a = static_cast<const DialogAnswer*>(p);
    // Waits up to 10 s for the dialog by its title and returns 0 without touching anything if it
    // never appears.
    HWND dialog = DrvFindWindow(a->title, 10000);
    if (!dialog) return 0;
    HWND field = GetDlgItem(dialog, kInputDialogFieldId);
    if (a->typed) DrvSetText(field, a->typed);
    // The key is posted, not sent, so it reaches the field through the message loop of the thread
    // that owns the dialog.
    PostMessageA(field, WM_KEYDOWN, a->key, 0);
    return 1;
}

std::string RunDialog(const DialogAnswer& answer, const std::string& preset)
{
    // The answering thread starts first because InputDialog blocks until the dialog closes. Each
    // call uses its own title, so the thread cannot find a dialog from an earlier call.
    HANDLE thread = CreateThread(nullptr, 0, AnswerDialog, const_cast<DialogAnswer*>(&answer), 0, nullptr);
    std::string result = InputDialog(answer.title, "Frage:", preset);
    WaitForSingleObject(thread, 15000);
    CloseHandle(thread);
    return result;
}

TEST_F(ChatWindowTest, InputDialogTakesTheTextOnEnterAndNothingOnEscape)
{
    // Enter takes the typed text or the untouched preset; Escape returns the empty string even
    // when a preset was given.
    EXPECT_EQ(RunDialog({"Eingabe 1", "Blau", VK_RETURN}, ""), "Blau");
    EXPECT_EQ(RunDialog({"Eingabe 2", nullptr, VK_RETURN}, "vorgegeben"), "vorgegeben");
    EXPECT_EQ(RunDialog({"Eingabe 3", "Blau", VK_ESCAPE}, "vorgegeben"), "");
    // The chat window is usable again afterwards.
    EXPECT_TRUE(IsWindowEnabled(ClientWindowHandle(kChatWindow)));
}

}  // namespace
