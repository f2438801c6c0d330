// The Win32 side of the program files: the archive module as the walk's
// table, file copies with the logon retry, version resources through
// Version.dll and the file-version window.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive.h"
#include "date.h"
#include "filecheck.h"
#include "program_files.h"
#include "scoped_win32.h"
#include "setup_io.h"
#include "text.h"
#include "texts.h"

namespace {

// ---- archive table ----

int OpenIo(void*, const std::string& path)
{
    if (ArchiveOpen(path)) return 1;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return -1;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : -1;
}
int FirstIo(void*) { return ArchiveFirst(); }
int NextIo(void*) { return ArchiveNext(); }
int EntryIo(void*, std::string& name, uint32_t& compressedSize)
{
    ArchiveEntry entry;
    int r = ArchiveEntryInfo(entry);
    name = entry.name;
    compressedSize = entry.compressedSize;
    return r;
}
int ExtractIo(void*, const std::string& target) { return ArchiveExtract(target, 1); }
void CloseIo(void*) { ArchiveClose(); }
uint64_t FileSizeIo(void*, const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

ProgramArchive MakeRealArchive()
{
    ProgramArchive a;
    a.open = OpenIo;
    a.first = FirstIo;
    a.next = NextIo;
    a.entry = EntryIo;
    a.extract = ExtractIo;
    a.close = CloseIo;
    a.fileSize = FileSizeIo;
    return a;
}

// ---- Version.dll ----

using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
using LanguageFn = DWORD(WINAPI*)(DWORD, LPSTR, DWORD);

std::string QueryText(QueryFn query, const std::vector<char>& block, const std::string& path)
{
    LPVOID value = nullptr;
    UINT length = 0;
    if (!query(block.data(), path.c_str(), &value, &length) || !value || length == 0) return std::string();
    const char* text = static_cast<const char*>(value);
    return std::string(text, strnlen(text, length));
}

// ---- the file-version window ----

constexpr const char* kVersionClass = "SetupFileVersionWindow";
constexpr int kInnerWidth = 340, kInnerHeight = 236;

struct VersionAnswer {
    int button = 0;  // kVersionYes or kVersionNo once pressed
};

LRESULT CALLBACK VersionWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* answer = reinterpret_cast<VersionAnswer*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && answer) {
        int id = LOWORD(wParam);
        if (id == kVersionYes || id == kVersionNo) answer->button = id;
        return 0;
    }
    if (msg == WM_CLOSE) return 0;  // only Yes or No end the window
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct VersionWindow {
    HWND hwnd = nullptr;
    HWND disabledOwner = nullptr;
    ScopedFont bold;
    VersionWindow() = default;
    VersionWindow(const VersionWindow&) = delete;
    VersionWindow& operator=(const VersionWindow&) = delete;
    ~VersionWindow()
    {
        if (disabledOwner) EnableWindow(disabledOwner, TRUE);
        if (hwnd) DestroyWindow(hwnd);
    }
};

HWND AddControl(HWND parent, const char* cls, const std::string& text, DWORD style, int id, int x, int y, int w, int h,
                HFONT font)
{
    HWND control =
        CreateWindowExA(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    if (control)
        SendMessageA(control, WM_SETFONT,
                     reinterpret_cast<WPARAM>(font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))), 0);
    return control;
}

// Window 4: hidden while built, then shown; 0 when it cannot be made.
HWND OpenVersionWindow(VersionWindow& window, VersionAnswer& answer, const SetupTexts& texts,
                       const std::string& fileName)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc = {};
    if (!GetClassInfoExA(instance, kVersionClass, &wc)) {
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = VersionWindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kVersionClass;
        if (!RegisterClassExA(&wc)) return nullptr;
    }
    const DWORD style = WS_POPUP | WS_CAPTION;
    RECT r = {0, 0, kInnerWidth, kInnerHeight};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    const int width = r.right - r.left, height = r.bottom - r.top;
    int x = 201, y = 130;
    HWND active = GetActiveWindow();
    RECT ar;
    if (active && GetWindowRect(active, &ar)) {
        x = ar.left + (ar.right - ar.left - width) / 2;
        y = ar.top + (ar.bottom - ar.top - height) / 2;
    }
    const auto& t = texts.slot;
    const std::string title = " " + t[kTextVersionWindow] + "  '" + fileName + "'";
    window.hwnd = CreateWindowExA(0, kVersionClass, title.c_str(), style, x, y, width, height, active, nullptr,
                                  instance, nullptr);
    if (!window.hwnd) return nullptr;
    SetWindowLongPtrA(window.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&answer));

    HDC dc = GetDC(window.hwnd);
    const int points = -MulDiv(8, dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72);
    if (dc) ReleaseDC(window.hwnd, dc);
    window.bold.Reset(CreateFontA(points, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial"));
    struct Row {
        const char* cls;
        const std::string* text;
        DWORD style;
        int id, x, y, w, h;
    };
    const std::string empty;
    const Row rows[] = {
        {"BUTTON", &t[kTextVersionFrameOld], BS_GROUPBOX, kVersionFrameOld, 10, 5, 320, 85},
        {"STATIC", &t[kTextVersionLabel], SS_RIGHT, kVersionLabelVersionOld, 20, 25, 80, 15},
        {"STATIC", &t[kTextLanguageLabel], SS_RIGHT, kVersionLabelLangOld, 20, 45, 80, 15},
        {"STATIC", &t[kTextDescriptionLabel], SS_RIGHT, kVersionLabelDescOld, 20, 65, 80, 15},
        {"STATIC", &empty, SS_LEFT, kVersionTextOld, 105, 25, 215, 15},
        {"STATIC", &empty, SS_LEFT, kVersionLangOld, 105, 45, 215, 15},
        {"STATIC", &empty, SS_LEFT, kVersionDescOld, 105, 65, 215, 15},
        {"STATIC", &t[kTextVersionQuestion], SS_LEFT, kVersionQuestion, 10, 100, 320, 15},
        {"BUTTON", &t[kTextVersionFrameNew], BS_GROUPBOX, kVersionFrameNew, 10, 120, 320, 85},
        {"STATIC", &t[kTextVersionLabel], SS_RIGHT, kVersionLabelVersionNew, 20, 140, 80, 15},
        {"STATIC", &t[kTextLanguageLabel], SS_RIGHT, kVersionLabelLangNew, 20, 160, 80, 15},
        {"STATIC", &t[kTextDescriptionLabel], SS_RIGHT, kVersionLabelDescNew, 20, 180, 80, 15},
        {"STATIC", &empty, SS_LEFT, kVersionTextNew, 105, 140, 215, 15},
        {"STATIC", &empty, SS_LEFT, kVersionLangNew, 105, 160, 215, 15},
        {"STATIC", &empty, SS_LEFT, kVersionDescNew, 105, 180, 215, 15},
        {"BUTTON", &t[kTextYesButton], BS_PUSHBUTTON | WS_TABSTOP, kVersionYes, 100, 210, 60, 20},
        {"BUTTON", &t[kTextNoButton], BS_PUSHBUTTON | WS_TABSTOP, kVersionNo, 180, 210, 60, 20},
    };
    for (const Row& row : rows) {
        HFONT font = row.id == kVersionQuestion ? window.bold.Get() : nullptr;
        if (!AddControl(window.hwnd, row.cls, *row.text, row.style, row.id, row.x, row.y, row.w, row.h, font))
            return nullptr;
    }
    ShowWindow(window.hwnd, SW_SHOW);
    SetForegroundWindow(window.hwnd);
    return window.hwnd;
}

std::string CreationText(const std::string& path)
{
    return FormatDateValue("%yyyy-%mm-%dd  %hh:%ii", FileDateValue(path, kFileDateCreation));
}

// One frame's three texts from a version text.
void FillFrame(HWND window, int firstControl, const std::string& version, const std::string& path,
               const SetupTexts& texts)
{
    const std::string fields[3] = {TextField(version, 1, '|'), TextField(version, 2, '|'), TextField(version, 3, '|')};
    const std::string& na = texts.slot[kTextNotAvailable];
    SetDlgItemTextA(window, firstControl, (fields[0].empty() ? CreationText(path) : fields[0]).c_str());
    SetDlgItemTextA(window, firstControl + 1, (fields[2].empty() ? na : fields[2]).c_str());
    SetDlgItemTextA(window, firstControl + 2, (fields[1].empty() ? na : fields[1]).c_str());
}

std::string FileNameOf(const std::string& path)
{
    std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

const ProgramArchive& RealProgramArchive()
{
    static const ProgramArchive archive = MakeRealArchive();
    return archive;
}

int CopyFileWithLogon(const SetupIo& io, const SetupTexts& texts, const std::string& source, const std::string& target)
{
    if (CopyFileA(source.c_str(), target.c_str(), FALSE)) return 1;
    if (io.isAdministrator(io.context)) return 0;
    io.runLogin(io.context);
    if (CopyFileA(source.c_str(), target.c_str(), FALSE)) return 1;
    io.messageBox(io.context, texts.slot[kTextCopyErrorTitle], texts.slot[kTextCopyError], kBoxErrorOk);
    return 0;
}

int CopyOrAskFile(const SetupIo& io, const SetupTexts& texts, const std::string& source, const std::string& target)
{
    if (FileExistsNonEmpty(target)) return AskReplaceFile(io, texts, source, target);
    return CopyFileWithLogon(io, texts, source, target);
}

std::string FileVersionString(const std::string& path)
{
    if (FileSizeIo(nullptr, path) == 0) return std::string();
    ScopedLibrary version(LoadLibraryA("Version.dll"));
    if (!version) return std::string();
    auto size = LibraryProc<SizeFn>(version.Get(), "GetFileVersionInfoSizeA");
    auto info = LibraryProc<InfoFn>(version.Get(), "GetFileVersionInfoA");
    auto query = LibraryProc<QueryFn>(version.Get(), "VerQueryValueA");
    auto language = LibraryProc<LanguageFn>(version.Get(), "VerLanguageNameA");
    if (!size || !info || !query || !language) return std::string();
    DWORD handle = 0;
    DWORD bytes = size(path.c_str(), &handle);
    if (bytes == 0) return std::string();
    std::vector<char> block(bytes, '\0');
    if (!info(path.c_str(), 0, bytes, block.data())) return std::string();

    LPVOID value = nullptr;
    UINT length = 0;
    if (!query(block.data(), "\\VarFileInfo\\Translation", &value, &length) || !value || length < 4) return "||";
    const WORD* translation = static_cast<const WORD*>(value);
    char key[16];
    wsprintfA(key, "%04X%04X", translation[0], translation[1]);
    char name[128] = {};
    language(translation[0], name, sizeof name);
    const std::string prefix = std::string("\\StringFileInfo\\") + key + "\\";
    return QueryText(query, block, prefix + "FileVersion") + "|" + QueryText(query, block, prefix + "FileDescription") +
           "|" + std::string(name, strnlen(name, sizeof name));
}

int AskReplaceFile(const SetupIo& io, const SetupTexts& texts, const std::string& source, const std::string& target)
{
    const std::string current = FileVersionString(target);
    const std::string fresh = FileVersionString(source);
    VersionWindow window;
    VersionAnswer answer;
    HWND owner = GetActiveWindow();
    if (!OpenVersionWindow(window, answer, texts, FileNameOf(source))) return 0;
    if (owner && owner != window.hwnd && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        window.disabledOwner = owner;
    }
    FillFrame(window.hwnd, kVersionTextOld, current, target, texts);
    FillFrame(window.hwnd, kVersionTextNew, fresh, source, texts);

    MSG msg;
    while (answer.button == 0) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0) break;
        if (!IsDialogMessageA(window.hwnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (answer.button != kVersionYes) return 0;
    return CopyFileWithLogon(io, texts, source, target);
}
