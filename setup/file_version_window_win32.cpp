/*
 * Builds and runs the modal file-version window. The window's procedure records which of Yes or No
 * was clicked in the VersionAnswer handed over at creation, then ends the modal loop.
 * AskFileVersion opens the window hidden and lays out two frames of labels and values plus the
 * question and the buttons. It fills each frame from its file's "version|description|language"
 * text, then runs the loop until answer.done is set. The fonts, the answer and the window all live
 * in AskFileVersion's frame, so the procedure's pointer stays valid for the whole loop.
 */
#include <windows.h>

#include <vector>

#include "date.h"
#include "file_version_window.h"
#include "filecheck.h"
#include "folders.h"
#include "text.h"
#include "window_win32.h"

namespace {

constexpr char kVersionClass[] = "SetupFileVersionWindow";
// The frames span x 10..330 and the buttons end at y 210 + 20 = 230, which leaves a small margin
// inside 340 x 236.
constexpr int kInnerWidth = 340, kInnerHeight = 236;
constexpr POINT kOwnerlessAt = {201, 130};

struct VersionAnswer {
    int button = 0;  // kVersionYes or kVersionNo once pressed
    bool done = false;
};

LRESULT CALLBACK VersionWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Clicks only count once the VersionAnswer pointer is known; any other command is swallowed
    // with 0 rather than passed on.
    auto* answer = WindowCreationData<VersionAnswer>(hwnd, msg, lParam);
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && answer) {
        const int id = LOWORD(wParam);
        if (id == kVersionYes || id == kVersionNo) {
            answer->button = id;
            // The done flag set here is the one RunModalLoop watches through loop.done.
            EndModalLoop(hwnd, answer->done);
        }
        return 0;
    }
    if (msg == WM_CLOSE) return 0;  // only Yes or No end the window
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// One file's frame from its top: the group box (number first), the three
// labels (first + 1 ..) and the three value fields (first + 4 ..), filled
// by FillFrame.
void AddFrame(std::vector<ControlRow>& rows, int first, int top, const std::string& caption, const SetupTexts& texts)
{
    static const SetupText kFrameLabels[3] = {kTextVersionLabel, kTextLanguageLabel, kTextDescriptionLabel};
    // For example, with first 42 and top 5: box 42, labels 43..45 and values 46..48
    // (kVersionTextOld, kVersionLangOld, kVersionDescOld), at rows y 25, 45 and 65.
    rows.push_back({first, ControlType::kGroupBox, 0, 10, top, 320, 85, caption});
    for (int i = 0; i < 3; ++i)
        rows.push_back(
            {first + 1 + i, ControlType::kTextRight, 0, 20, top + 20 + 20 * i, 80, 15, texts.slot[kFrameLabels[i]]});
    for (int i = 0; i < 3; ++i)
        rows.push_back({first + 4 + i, ControlType::kText, 0, 105, top + 20 + 20 * i, 215, 15, ""});
}

// Hidden while built, then shown; nullptr when it cannot be made.
HWND OpenVersionWindow(ScopedWindow& window, FontSet& fonts, VersionAnswer& answer, const SetupTexts& texts, HWND owner,
                       const std::string& fileName)
{
    // Without the class no window can be made, so this returns nullptr just as a failed creation
    // does.
    if (!RegisterWindowClass(kVersionClass, VersionWindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)))
        return nullptr;
    const auto& t = texts.slot;
    TopWindowSpec top;
    top.className = kVersionClass;
    top.title = " " + t[kTextVersionWindow] + "  '" + fileName + "'";
    top.style = WS_POPUP | WS_CAPTION;
    top.innerWidth = kInnerWidth;
    top.innerHeight = kInnerHeight;
    top.owner = owner;
    top.ownerlessAt = &kOwnerlessAt;
    top.param = &answer;
    // A null handle from CreateTopWindow leaves the scoped window empty, and the check below turns
    // that into nullptr.
    window.Reset(CreateTopWindow(top));
    if (!window) return nullptr;

    const int bold = fonts.Add("Arial", 8, true);
    std::vector<ControlRow> rows;
    AddFrame(rows, kVersionFrameOld, 5, t[kTextVersionFrameOld], texts);
    rows.push_back({kVersionQuestion, ControlType::kText, 0, 10, 100, 320, 15, t[kTextVersionQuestion], bold});
    AddFrame(rows, kVersionFrameNew, 120, t[kTextVersionFrameNew], texts);
    rows.push_back({kVersionYes, ControlType::kButton, 0, 100, 210, 60, 20, t[kTextYesButton]});
    rows.push_back({kVersionNo, ControlType::kButton, 0, 180, 210, 60, 20, t[kTextNoButton]});
    if (!CreateControls(window.Get(), rows.data(), rows.size(), &fonts)) return nullptr;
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
    const std::string& na = texts.slot[kTextNotAvailable];
    // The order differs from the fields: value control first + 1 is language (fields[2]) and first
    // + 2 is description (fields[1]), matching the label order in AddFrame.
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
    // The same owner is used to place the window at creation and is passed to the modal loop.
    HWND owner = GetActiveWindow();
    if (!OpenVersionWindow(window, fonts, answer, texts, owner, FileNamePart(fresh.path))) return 0;
    // The fields are filled after the window is shown but before the loop, so the first painted
    // frame already has them.
    FillFrame(window.Get(), kVersionTextOld, current, texts);
    FillFrame(window.Get(), kVersionTextNew, fresh, texts);
    ModalLoop loop;
    loop.window = window.Get();
    loop.owner = owner;
    loop.done = &answer.done;
    RunModalLoop(loop);
    // This stays 0 when the loop ends without a press, for example on WM_QUIT.
    return answer.button;
}
