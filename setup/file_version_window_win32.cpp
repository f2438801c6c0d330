#include <windows.h>

#include "date.h"
#include "file_version_window.h"
#include "filecheck.h"
#include "text.h"
#include "window_win32.h"

namespace {

constexpr char kVersionClass[] = "SetupFileVersionWindow";
constexpr int kInnerWidth = 340, kInnerHeight = 236;
constexpr POINT kOwnerlessAt = {201, 130};

struct VersionAnswer {
    int button = 0;  // kVersionYes or kVersionNo once pressed
    bool done = false;
};

LRESULT CALLBACK VersionWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* answer = reinterpret_cast<VersionAnswer*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE)
        SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && answer) {
        const int id = LOWORD(wParam);
        if (id == kVersionYes || id == kVersionNo) {
            answer->button = id;
            answer->done = true;
            PostMessageA(hwnd, WM_NULL, 0, 0);  // wakes the loop when the press came as a sent message
        }
        return 0;
    }
    if (msg == WM_CLOSE) return 0;  // only Yes or No end the window
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Hidden while built, then shown; nullptr when it cannot be made.
HWND OpenVersionWindow(ScopedWindow& window, FontSet& fonts, VersionAnswer& answer, const SetupTexts& texts, HWND owner,
                       const std::string& fileName)
{
    if (!RegisterWindowClass(kVersionClass, VersionWindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)))
        return nullptr;
    const auto& t = texts.slot;
    TopWindowSpec top;
    top.className = kVersionClass;
    top.title = " " + t[49] + "  '" + fileName + "'";
    top.style = WS_POPUP | WS_CAPTION;
    top.innerWidth = kInnerWidth;
    top.innerHeight = kInnerHeight;
    top.owner = owner;
    top.ownerlessAt = &kOwnerlessAt;
    top.param = &answer;
    window.Reset(CreateTopWindow(top));
    if (!window) return nullptr;

    const int bold = fonts.Add("Arial", 8, true);
    using C = ControlType;
    const ControlRow rows[] = {
        {kVersionFrameOld, C::kGroupBox, 0, 10, 5, 320, 85, t[50]},
        {kVersionLabelVersionOld, C::kTextRight, 0, 20, 25, 80, 15, t[53]},
        {kVersionLabelLangOld, C::kTextRight, 0, 20, 45, 80, 15, t[54]},
        {kVersionLabelDescOld, C::kTextRight, 0, 20, 65, 80, 15, t[55]},
        {kVersionTextOld, C::kText, 0, 105, 25, 215, 15, ""},
        {kVersionLangOld, C::kText, 0, 105, 45, 215, 15, ""},
        {kVersionDescOld, C::kText, 0, 105, 65, 215, 15, ""},
        {kVersionQuestion, C::kText, 0, 10, 100, 320, 15, t[52], bold},
        {kVersionFrameNew, C::kGroupBox, 0, 10, 120, 320, 85, t[51]},
        {kVersionLabelVersionNew, C::kTextRight, 0, 20, 140, 80, 15, t[53]},
        {kVersionLabelLangNew, C::kTextRight, 0, 20, 160, 80, 15, t[54]},
        {kVersionLabelDescNew, C::kTextRight, 0, 20, 180, 80, 15, t[55]},
        {kVersionTextNew, C::kText, 0, 105, 140, 215, 15, ""},
        {kVersionLangNew, C::kText, 0, 105, 160, 215, 15, ""},
        {kVersionDescNew, C::kText, 0, 105, 180, 215, 15, ""},
        {kVersionYes, C::kButton, 0, 100, 210, 60, 20, t[68]},
        {kVersionNo, C::kButton, 0, 180, 210, 60, 20, t[69]},
    };
    if (!CreateControls(window.Get(), rows, &fonts)) return nullptr;
    ShowWindow(window.Get(), SW_SHOW);
    SetForegroundWindow(window.Get());
    return window.Get();
}

std::string CreationText(const std::string& path)
{
    return FormatDateValue("%yyyy-%mm-%dd  %hh:%ii", FileDateValue(path, kFileDateCreation));
}

// One frame's three texts from a file's version text.
void FillFrame(HWND window, int firstControl, const VersionedFile& file, const SetupTexts& texts)
{
    const std::string& v = file.version;
    const std::string fields[3] = {TextField(v, 1, '|'), TextField(v, 2, '|'), TextField(v, 3, '|')};
    const std::string& na = texts.slot[56];
    SetDlgItemTextA(window, firstControl, (fields[0].empty() ? CreationText(file.path) : fields[0]).c_str());
    SetDlgItemTextA(window, firstControl + 1, (fields[2].empty() ? na : fields[2]).c_str());
    SetDlgItemTextA(window, firstControl + 2, (fields[1].empty() ? na : fields[1]).c_str());
}

}  // namespace

int AskFileVersion(const SetupTexts& texts, const VersionedFile& current, const VersionedFile& fresh)
{
    FontSet fonts;  // outlives the window
    VersionAnswer answer;
    ScopedWindow window;
    HWND owner = GetActiveWindow();
    if (!OpenVersionWindow(window, fonts, answer, texts, owner, FileNameOf(fresh.path))) return 0;
    FillFrame(window.Get(), kVersionTextOld, current, texts);
    FillFrame(window.Get(), kVersionTextNew, fresh, texts);
    ModalLoop loop;
    loop.window = window.Get();
    loop.owner = owner;
    loop.done = &answer.done;
    RunModalLoop(loop);
    return answer.button;
}
