// The language choice window (window 3): a drop-down list of the package's
// languages and an OK button, modal on its own (no owner).
#include <windows.h>

#include "texts.h"
#include "window_win32.h"

namespace {

constexpr int kLanguageList = 40;
constexpr int kLanguageOk = 41;
constexpr char kClassName[] = "ParlinSetupLanguage";

// What the loop waits for.
struct LanguageChoice {
    bool done = false;
    int selected = -1;  // the list position taken with OK, -1 on close
};

LRESULT CALLBACK LanguageWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* choice = WindowCreationData<LanguageChoice>(hwnd, msg, lParam);
    switch (msg) {
        case WM_CLOSE:
            if (choice) EndModalLoop(hwnd, choice->done);
            return 0;
        case WM_COMMAND:
            if (choice && LOWORD(wParam) == kLanguageOk && HIWORD(wParam) == BN_CLICKED) {
                LRESULT sel = SendDlgItemMessageA(hwnd, kLanguageList, CB_GETCURSEL, 0, 0);
                if (sel != CB_ERR) {
                    choice->selected = static_cast<int>(sel);
                    EndModalLoop(hwnd, choice->done);
                }
            }
            return 0;
        default:
            return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// Builds window 3 hidden, adds its controls and shows it; nullptr when the
// window or a control cannot be made.
HWND OpenLanguageWindow(ScopedWindow& window, LanguageChoice& choice)
{
    if (!RegisterWindowClass(kClassName, LanguageWindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)))
        return nullptr;
    TopWindowSpec top;
    top.className = kClassName;
    top.title = " Ambrisk";
    top.style = WS_POPUP | WS_CAPTION;
    top.innerWidth = 140;
    top.innerHeight = 55;
    top.param = &choice;
    window.Reset(CreateTopWindow(top));
    const ControlRow rows[] = {
        {kLanguageList, ControlType::kDropList, 0, 5, 5, 130, 200, ""},
        {kLanguageOk, ControlType::kButton, 0, 40, 32, 60, 18, "OK"},
    };
    if (!window || !CreateControls(window.Get(), rows, nullptr)) return nullptr;
    ShowWindow(window.Get(), SW_SHOW);
    SetForegroundWindow(window.Get());
    SetFocus(GetDlgItem(window.Get(), kLanguageList));
    return window.Get();
}

}  // namespace

std::string ChooseLanguage(const std::string& list)
{
    LanguageChoice choice;
    ScopedWindow window;
    if (!OpenLanguageWindow(window, choice)) return std::string();

    HWND combo = GetDlgItem(window.Get(), kLanguageList);
    const int entries = CountListItems(list);
    for (int i = 1; i <= entries; ++i) {
        const std::string file = LanguageEntryFile(list, i);
        const std::string item = " " + file.substr(0, file.find('.'));
        SendMessageA(combo, CB_INSERTSTRING, static_cast<WPARAM>(i - 1), reinterpret_cast<LPARAM>(item.c_str()));
    }
    SendMessageA(combo, CB_SETCURSEL, 0, 0);

    ModalLoop loop;
    loop.window = window.Get();
    loop.done = &choice.done;
    RunModalLoop(loop);
    return choice.selected >= 0 ? LanguageEntryFile(list, choice.selected + 1) : std::string();
}
