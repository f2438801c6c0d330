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
#include "wizard_controls.h"
#include "wizard_rules.h"

namespace {

constexpr char kChooserClass[] = "ParlinSetupChooser";

// The chooser while it is open.
struct ChooserState {
    HWND window = nullptr;
    bool closed = false, applied = false;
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
        PostMessageA(hwnd, WM_NULL, 0, 0);
        return 0;
    }
    if (msg == WM_COMMAND && LOWORD(wp) == kCtlChooserApply && HIWORD(wp) == BN_CLICKED) {
        c.applied = true;
        PostMessageA(hwnd, WM_NULL, 0, 0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

bool RegisterChooserClass()
{
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    if (GetClassInfoA(inst, kChooserClass, &wc)) return true;
    wc.lpfnWndProc = ChooserProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kChooserClass;
    return RegisterClassA(&wc) != 0;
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

}  // namespace

HWND OpenFolderWindow(HWND owner, const SetupTexts& texts)
{
    if (!RegisterChooserClass()) return nullptr;
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT r = {0, 0, 220, 300};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    const int width = r.right - r.left, height = r.bottom - r.top;
    RECT parent = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &parent);
    const int x = parent.left + (parent.right - parent.left - width) / 2;
    const int y = parent.top + (parent.bottom - parent.top - height) / 2;
    const std::string caption = " " + texts.slot[kTextChooserTitle];
    HWND chooser = CreateWindowExA(0, kChooserClass, caption.c_str(), style, x, y, width, height, owner, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    if (!chooser) return nullptr;
    HWND tree =
        CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                            TVS_SHOWSELALWAYS,
                        10, 10, 200, 260, chooser, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCtlChooserTree)),
                        GetModuleHandleA(nullptr), nullptr);
    HWND button = CreateWindowExA(0, "Button", texts.slot[kTextApplyButton].c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 75, 276, 70, 20, chooser,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCtlChooserApply)),
                                  GetModuleHandleA(nullptr), nullptr);
    if (!tree || !button) {
        DestroyWindow(chooser);
        return nullptr;
    }
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(tree, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ShowWindow(chooser, SW_SHOW);
    UpdateWindow(chooser);
    return chooser;
}

int ScanFolders(const std::string& folder, std::vector<std::string>& list, const std::string& base)
{
    return ScanFolders(folder, list, base, ListSubFolders, nullptr);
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
    // The owner is disabled before the chooser shows, as for any modal
    // window: no click on it slips in meanwhile.
    if (owner) EnableWindow(owner, FALSE);
    c.window = OpenFolderWindow(owner, texts);
    if (!c.window) {
        if (owner) EnableWindow(owner, TRUE);
        return "";
    }
    c.closed = c.applied = false;

    std::vector<std::string> list;
    CollectStartMenuFolders(list);
    HWND tree = Tree();
    const std::vector<HTREEITEM> handles = FillTree(tree, list);
    SetFocus(tree);
    // (A tree selects its first item when it gets the focus; nothing stays
    // selected when the field names no existing folder.)
    const int found = FindTreeItemByPath(current);
    TreeView_SelectItem(tree, found >= 0 && static_cast<std::size_t>(found) < handles.size()
                                  ? handles[static_cast<std::size_t>(found)]
                                  : nullptr);

    std::string result;
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!IsDialogMessageA(c.window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (c.closed) break;
        if (c.applied) {
            result = SelectedTreePath();
            if (result.empty()) {
                io.messageBox(io.context, " " + texts.slot[kTextStartMenuErrorTitle], texts.slot[kTextStartMenuError],
                              kBoxErrorOk);
                result = current;
            }
            break;
        }
    }
    if (owner) EnableWindow(owner, TRUE);
    DestroyWindow(c.window);
    c.window = nullptr;
    if (owner) SetForegroundWindow(owner);
    return result;
}
