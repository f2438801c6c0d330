// The language choice window (window 3): a drop-down list of the package's
// languages and an OK button, with a short event loop of its own.
#include <windows.h>

#include "texts.h"

namespace {

// Control identifiers: AddControl passes them as the child's menu handle, and they come back in
// the low word of WM_COMMAND's wParam and through GetDlgItem and SendDlgItemMessageA.
constexpr int kLanguageList = 40;
constexpr int kLanguageOk = 41;
// The client-area size; AdjustWindowRectEx grows it to the outer size that the caption of the
// popup style needs.
constexpr int kInnerWidth = 140, kInnerHeight = 55;
constexpr char kClassName[] = "ParlinSetupLanguage";
constexpr char kCaption[] = " Ambrisk";

// What the event loop waits for.
struct LanguageChoice {
    // Set by the window procedure on close or on OK; the loop in ChooseLanguage runs until it is
    // true.
    bool done = false;
    int selected = -1;  // the list position taken with OK, -1 on close
};

LRESULT CALLBACK LanguageWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The choice is attached with SetWindowLongPtrA only after CreateWindowExA returns, so
    // messages sent during creation find a null pointer here; hence the checks below.
    auto* choice = reinterpret_cast<LanguageChoice*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (msg) {
        case WM_CLOSE:
            // Close only ends the loop; the window stays until WindowHolder destroys it.
            if (choice) choice->done = true;
            return 0;
        case WM_COMMAND:
            if (choice && LOWORD(wParam) == kLanguageOk && HIWORD(wParam) == BN_CLICKED) {
                LRESULT sel = SendDlgItemMessageA(hwnd, kLanguageList, CB_GETCURSEL, 0, 0);
                // OK with no entry selected (an empty list) leaves the window open.
                if (sel != CB_ERR) {
                    choice->selected = static_cast<int>(sel);
                    choice->done = true;
                }
            }
            return 0;
        default:
            return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

bool RegisterLanguageClass(HINSTANCE instance)
{
    WNDCLASSEXA wc = {};
    // A class already registered in this process counts as success, so a second call does not fail
    // on RegisterClassExA.
    if (GetClassInfoExA(instance, kClassName, &wc)) return true;
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = LanguageWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // System colour brushes are given as the colour index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    return RegisterClassExA(&wc) != 0;
}

// Owns the window for the time of one choice.
struct WindowHolder {
    HWND hwnd = nullptr;
    WindowHolder() = default;
    WindowHolder(const WindowHolder&) = delete;
    WindowHolder& operator=(const WindowHolder&) = delete;
    ~WindowHolder()
    {
        // Runs on every return of ChooseLanguage, including when a control could not be added
        // after the window was made.
        if (hwnd) DestroyWindow(hwnd);
    }
};

HWND AddControl(HWND parent, const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h)
{
    HWND control =
        CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, w, h, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    // Without WM_SETFONT the controls would draw in the system font rather than the stock GUI
    // font.
    if (control) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    return control;
}

// Builds window 3 hidden, adds its controls and shows it; nullptr when the
// window or a control cannot be made.
HWND OpenLanguageWindow(WindowHolder& holder, LanguageChoice& choice)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterLanguageClass(instance)) return nullptr;
    const DWORD style = WS_POPUP | WS_CAPTION;
    RECT r = {0, 0, kInnerWidth, kInnerHeight};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // Centred on the primary screen: for an outer width of 146 on a 1920-pixel screen, x is (1920
    // - 146) / 2 = 887.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    holder.hwnd =
        CreateWindowExA(0, kClassName, kCaption, style, x, y, width, height, nullptr, nullptr, instance, nullptr);
    if (!holder.hwnd) return nullptr;
    SetWindowLongPtrA(holder.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&choice));
    // For a drop-down list the height of 200 includes the opened list, not only the closed box.
    if (!AddControl(holder.hwnd, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, kLanguageList, 5, 5, 130, 200) ||
        !AddControl(holder.hwnd, "BUTTON", "OK", BS_PUSHBUTTON, kLanguageOk, 40, 32, 60, 18)) {
        // The partly built window is left in the holder, which destroys it.
        return nullptr;
    }
    ShowWindow(holder.hwnd, SW_SHOW);
    SetForegroundWindow(holder.hwnd);
    SetFocus(GetDlgItem(holder.hwnd, kLanguageList));
    return holder.hwnd;
}

}  // namespace

std::string ChooseLanguage(const std::string& list)
{
    LanguageChoice choice;
    WindowHolder holder;
    HWND window = OpenLanguageWindow(holder, choice);
    if (!window) return std::string();

    HWND combo = GetDlgItem(window, kLanguageList);
    // List entries are numbered from 1; the combo positions from 0.
    const int entries = CountListItems(list);
    for (int i = 1; i <= entries; ++i) {
        const std::string file = LanguageEntryFile(list, i);
        // The shown name is the file name up to its first dot, with a leading space; a name
        // without a dot is shown whole.
        const std::string item = " " + file.substr(0, file.find('.'));
        SendMessageA(combo, CB_INSERTSTRING, static_cast<WPARAM>(i - 1), reinterpret_cast<LPARAM>(item.c_str()));
    }
    // With an empty list this selects nothing, and OK then returns CB_ERR.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);

    MSG msg;
    while (!choice.done) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // GetMessageA returned 0, so WM_QUIT was taken from the queue; posting it again lets
            // the caller's own loop end as well.
            PostQuitMessage(static_cast<int>(msg.wParam));  // leave the quit to the caller's loop
            break;
        }
        // -1 is an error from GetMessageA; the window is then treated as closed without a choice.
        if (got < 0) break;
        // IsDialogMessageA gives Tab movement between the WS_TABSTOP controls.
        if (!IsDialogMessageA(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // The 0-based position is mapped back to the 1-based entry; a close without OK keeps -1 and
    // returns "".
    return choice.selected >= 0 ? LanguageEntryFile(list, choice.selected + 1) : std::string();
}
