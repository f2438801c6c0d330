// The start-menu chooser: its window, the tree of both Programs menus, and
// its modal loop.
#include "start_menu_chooser_win32.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>

#include "folders.h"
#include "scoped_win32.h"
#include "setup_io.h"
#include "texts.h"
#include "window_win32.h"
#include "wizard_controls.h"
#include "wizard_rules.h"

namespace {

constexpr char kChooserClass[] = "ParlinSetupChooser";

// The chooser's inner size.
constexpr int kChooserWidth = 220, kChooserHeight = 300;

// The chooser while it is open.
struct ChooserState {
    HWND window = nullptr;
    bool closed = false, applied = false;
    bool done = false;
    // What Apply needs, and the answer.
    const std::string* current = nullptr;
    const SetupTexts* texts = nullptr;
    const SetupIo* io = nullptr;
    std::string result;
};

ChooserState& Chooser()
{
    static ChooserState state;
    return state;
}

LRESULT CALLBACK ChooserProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    ChooserState& c = Chooser();
    if (msg == WM_CLOSE) {
        c.closed = true;
        WakeLoop(hwnd);
        return 0;
    }
    if (msg == WM_COMMAND && LOWORD(wp) == kCtlChooserApply && HIWORD(wp) == BN_CLICKED) {
        c.applied = true;
        WakeLoop(hwnd);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND Tree() { return Chooser().window ? GetDlgItem(Chooser().window, kCtlChooserTree) : nullptr; }

// The tree's items in order (each before its children), with their levels.
void WalkTree(HWND tree, HTREEITEM item, int level, std::vector<TreeEntry>& out, std::vector<HTREEITEM>& handles)
{
    for (; item; item = TreeView_GetNextSibling(tree, item)) {
        char text[MAX_PATH] = {};
        TVITEMA it = {};
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = text;
        it.cchTextMax = sizeof text;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
        out.push_back({text, level});
        handles.push_back(item);
        WalkTree(tree, TreeView_GetChild(tree, item), level + 1, out, handles);
    }
}

// The open chooser's tree as entries in order, with their item handles;
// false when there is no tree.
bool ReadTree(HWND& tree, std::vector<TreeEntry>& items, std::vector<HTREEITEM>& handles)
{
    tree = Tree();
    if (!tree) return false;
    WalkTree(tree, TreeView_GetRoot(tree), 0, items, handles);
    return true;
}

std::vector<std::string> ListSubFolders(void*, const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    ScopedFind h(FindFirstFileA((folder + "*.*").c_str(), &fd));
    if (!h) return names;
    do {
        const std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;  // junctions, symbolic links
        names.push_back(name);
    } while (FindNextFileA(h.Get(), &fd));
    return names;
}

// Fills the tree with the folders, each under the last one of the level
// above it: the item handles in the order of list.
std::vector<HTREEITEM> FillTree(HWND tree, const std::vector<std::string>& list)
{
    std::vector<HTREEITEM> lastAtLevel;
    std::vector<HTREEITEM> handles;
    for (const TreeEntry& e : TreeEntriesOf(list)) {
        const std::size_t level = std::min(static_cast<std::size_t>(e.level), lastAtLevel.size());
        TVINSERTSTRUCTA ins = {};
        ins.hParent = level == 0 ? TVI_ROOT : lastAtLevel[level - 1];
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = const_cast<char*>(e.text.c_str());
        HTREEITEM item =
            reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
        lastAtLevel.resize(level);
        lastAtLevel.push_back(item);
        handles.push_back(item);
    }
    return handles;
}

// The modal loop's start: shows the chooser and fills its tree, with the
// folder of the field selected.
void ShowChooser(void*)
{
    ChooserState& c = Chooser();
    ShowWindow(c.window, SW_SHOW);
    UpdateWindow(c.window);
    std::vector<std::string> list;
    CollectStartMenuFolders(list);
    HWND tree = Tree();
    const std::vector<HTREEITEM> handles = FillTree(tree, list);
    SetFocus(tree);
    // (A tree selects its first item when it gets the focus; nothing stays
    // selected when the field names no existing folder.)
    const int found = FindTreeItemByPath(*c.current);
    TreeView_SelectItem(tree, found >= 0 && static_cast<std::size_t>(found) < handles.size()
                                  ? handles[static_cast<std::size_t>(found)]
                                  : nullptr);
}

// After each message of the modal loop: a close ends the chooser with "",
// Apply with the selected folder (or, with none, the field's text after a
// box that says so).
void AfterChooserMessage(void*)
{
    ChooserState& c = Chooser();
    if (c.closed) {
        c.done = true;
    } else if (c.applied) {
        c.result = SelectedTreePath();
        if (c.result.empty()) {
            const SetupIo& io = *c.io;
            io.messageBox(io.context, " " + c.texts->slot[kTextStartMenuErrorTitle], c.texts->slot[kTextStartMenuError],
                          kBoxErrorOk);
            c.result = *c.current;
        }
        c.done = true;
    }
}

}  // namespace

HWND OpenFolderWindow(HWND owner, const SetupTexts& texts)
{
    if (!RegisterWindowClass(kChooserClass, ChooserProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1))) return nullptr;
    TopWindowSpec spec;
    spec.className = kChooserClass;
    spec.title = " " + texts.slot[kTextChooserTitle];
    spec.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    spec.innerWidth = kChooserWidth;
    spec.innerHeight = kChooserHeight;
    spec.owner = owner;
    HWND chooser = CreateTopWindow(spec);
    if (!chooser) return nullptr;
    const ControlRow rows[] = {
        {kCtlChooserTree, ControlType::kTree, 0, 10, 10, 200, 260, ""},
        {kCtlChooserApply, ControlType::kButton, 0, 75, 276, 70, 20, texts.slot[kTextApplyButton]},
    };
    if (!CreateControls(chooser, rows, nullptr)) {
        DestroyWindow(chooser);
        return nullptr;
    }
    return chooser;
}

void CollectStartMenuFolders(std::vector<std::string>& list)
{
    CollectStartMenuFoldersFrom(SpecialFolder(CSIDL_PROGRAMS), SpecialFolder(CSIDL_COMMON_PROGRAMS), list,
                                ListSubFolders, nullptr);
}

int FindTreeItemByPath(const std::string& path)
{
    HWND tree;
    std::vector<TreeEntry> items;
    std::vector<HTREEITEM> handles;
    return ReadTree(tree, items, handles) ? FindTreeItemIn(items, path) : -1;
}

std::string SelectedTreePath()
{
    HWND tree;
    std::vector<TreeEntry> items;
    std::vector<HTREEITEM> handles;
    if (!ReadTree(tree, items, handles)) return "";
    HTREEITEM selected = TreeView_GetSelection(tree);
    int index = -1;
    for (std::size_t i = 0; i < handles.size(); ++i)
        if (handles[i] == selected) index = static_cast<int>(i);
    return TreePathOf(items, index);
}

std::string ChooseStartMenuFolder(HWND owner, const std::string& current, const SetupTexts& texts, const SetupIo& io)
{
    ChooserState& c = Chooser();
    c.window = OpenFolderWindow(owner, texts);
    if (!c.window) return "";
    c.closed = c.applied = c.done = false;
    c.current = &current;
    c.texts = &texts;
    c.io = &io;
    c.result.clear();

    // The owner is disabled before the chooser shows (the loop's start): no
    // click on it slips in meanwhile.
    ModalLoop loop;
    loop.window = c.window;
    loop.owner = owner;
    loop.done = &c.done;
    loop.start = ShowChooser;
    loop.afterMessage = AfterChooserMessage;
    RunModalLoop(loop);
    DestroyWindow(c.window);
    c.window = nullptr;
    c.current = nullptr;
    c.texts = nullptr;
    c.io = nullptr;
    return c.result;
}
