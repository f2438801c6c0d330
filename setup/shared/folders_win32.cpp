#include <windows.h>
#include <imagehlp.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>

#include "folders.h"
#include "registry.h"
#include "registry_win32.h"
#include "scoped_win32.h"

namespace {

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// The default value of the registered open command of the program behind
// "%Orvelle%", read into 260 bytes.
std::string OrvelleOpenCommand()
{
    uint32_t root = WindowsVersionTest() ? kRootClasses : kRootLocalMachine;
    std::string key = WindowsVersionTest() ? "Applications\\Orvelle.exe\\shell\\open\\command"
                                           : "Software\\Classes\\Orvelle.exe\\shell\\open\\command";
    ScopedKey k;
    if (RegOpenKeyExA(RootKeyHandle(root), key.c_str(), 0, KEY_READ, k.Out()) != ERROR_SUCCESS) return "";
    char area[260];
    DWORD size = sizeof(area);
    LONG r = RegQueryValueExA(k.Get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(area), &size);
    if (r != ERROR_SUCCESS || size > sizeof(area)) return "";
    std::string text = RegTextFromData(area, size);
    return text.substr(0, text.find('\0'));
}

// The path of a shell folder; "" for a folder that does not exist or is no
// folder of the file system. Asked for its path directly: the round trip
// through an item list (SHGetSpecialFolderLocation, SHGetPathFromIDList)
// gives the same path but takes 2 to 7 ms a folder under Wine, which the
// protected-folder list pays 40 times.
std::string ShellFolder(int csidl)
{
    char path[MAX_PATH + 1] = {};
    if (SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return "";
    return std::string(path, strnlen(path, MAX_PATH));
}

std::string FindFolder(int code)
{
    char path[MAX_PATH + 1] = {};
    switch (code) {
        case kFolderOrvelle:
            return FolderOfOpenCommand(OrvelleOpenCommand());
        case kFolderSystem: {
            UINT n = GetSystemDirectoryA(path, MAX_PATH);
            return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
        }
        case kFolderWindows: {
            UINT n = GetWindowsDirectoryA(path, MAX_PATH);
            return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
        }
        case kFolderQuickLaunch:
            return SpecialFolder(CSIDL_APPDATA) + "Microsoft\\Internet Explorer\\Quick Launch\\";
        case kFolderProgramFiles:
            return RegReadString(kRootLocalMachine, kCurrentVersionKey, "ProgramFilesDir");
        case CSIDL_PROGRAM_FILES_COMMON:
            return RegReadString(kRootLocalMachine, kCurrentVersionKey, "CommonFilesDir");
        default:
            return ShellFolder(code);
    }
}

// The user folders that have no classic shell-folder code, by known-folder
// ID: the path (wide, as the shell gives it), "" when the shell knows none.
std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    ScopedCoTaskMemory<PWSTR> path;
    std::wstring out;
    if (SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, path.Out()) == S_OK && path) out = path.Get();
    return out;
}

// The path in the ANSI code page; "" when a character has no form there.
std::string AnsiPath(const std::wstring& path)
{
    if (path.empty()) return std::string();
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0, nullptr, &lost);
    if (n <= 1 || lost) return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, &out[0], n, nullptr, &lost);
    out.resize(static_cast<std::size_t>(n - 1));
    return lost ? std::string() : out;
}

// What a folder is, whatever name reaches it: the serial number of its
// volume and its file index. A second drive letter for the same drive, the
// drive's share, a short name or a link to the folder all give the same.
struct FolderId {
    DWORD volume = 0, indexHigh = 0, indexLow = 0;
    bool operator==(const FolderId& o) const
    {
        return volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow;
    }
};

// A folder's path without closing separators; a root keeps its one.
std::string OpenableFolder(std::string path)
{
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') && !IsRootFolder(path)) path.pop_back();
    if (IsRootFolder(path)) path = AddBackslash(path);
    return path;
}

bool IdOfHandle(HANDLE h, FolderId& id)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    id.volume = info.dwVolumeSerialNumber;
    id.indexHigh = info.nFileIndexHigh;
    id.indexLow = info.nFileIndexLow;
    // A file system without file indexes cannot tell folders apart.
    return id.indexHigh != 0 || id.indexLow != 0;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An existing folder opened for its attributes (links followed); not valid
// when the path names no folder that can be opened.
ScopedFile OpenFolder(const std::string& path)
{
    if (path.empty()) return ScopedFile();
    return ScopedFile(CreateFileA(OpenableFolder(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool IdOfFolder(const std::string& path, FolderId& id)
{
    ScopedFile h = OpenFolder(path);
    return h.Valid() && IdOfHandle(h.Get(), id);
}
bool IdOfFolder(const std::wstring& path, FolderId& id)
{
    if (path.empty()) return false;
    ScopedFile h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return h.Valid() && IdOfHandle(h.Get(), id);
}

// The path that the system gives for an open folder, links and other drive
// letters resolved: "C:\\..." on a local drive, "\\\\server\\share\\..." on a
// network drive; "" when it gives none. About a fifth of the cost of the
// identity under Wine, which asks another process for a volume's serial
// number.
std::string FinalPath(HANDLE h)
{
    char buf[MAX_PATH + 16] = {};
    const DWORD n = GetFinalPathNameByHandleA(h, buf, sizeof buf, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= sizeof buf) return std::string();
    const std::string p(buf, n);
    if (p.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\\\" + p.substr(8);
    if (p.compare(0, 4, "\\\\?\\") == 0) return p.substr(4);
    return p;
}

bool IsNetworkPath(const std::string& path) { return path.size() >= 2 && path[0] == '\\' && path[1] == '\\'; }

bool HasId(const std::vector<FolderId>& ids, const FolderId& id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::string SpecialFolder(int code)
{
    std::string folder = FindFolder(code);
    return folder.empty() ? folder : AddBackslash(folder);
}

int MakePath(const std::string& path)
{
    std::string full = AddBackslash(path);
    return MakeSureDirectoryPathExists(full.c_str()) ? 1 : 0;
}

int WindowsVersionTest() { return (GetVersion() & 0x00FF0000) != 0 ? 1 : 0; }

std::string LongFullPath(const std::string& path)
{
    char buf[MAX_PATH + 1] = {};
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
    if (n == 0 || n > MAX_PATH) return std::string();
    const std::string full(buf, n);
    // The longest existing front part in its long form, the rest as written.
    std::size_t cut = full.size();
    while (cut > 2) {
        const std::string front = full.substr(0, cut);
        char longBuf[MAX_PATH + 1] = {};
        DWORD m = GetLongPathNameA(front.c_str(), longBuf, sizeof longBuf);
        if (m > 0 && m <= MAX_PATH) return std::string(longBuf, m) + full.substr(cut);
        cut = full.find_last_of('\\', cut - 1);
        if (cut == std::string::npos) break;
    }
    return full;
}

int IsProtectedFolder(const std::string& fullFolder)
{
    // The system's own folders, refused themselves; what lies below them
    // (a program folder in Program Files or AppData) stays allowed.
    static const int kCodes[] = {
        kFolderProgramFiles,
        kFolderSystem,
        CSIDL_PROGRAM_FILES_COMMON,
        CSIDL_PROGRAM_FILESX86,
        CSIDL_PROGRAM_FILES_COMMONX86,
        CSIDL_COMMON_APPDATA,
        CSIDL_PROFILE,
        CSIDL_APPDATA,
        CSIDL_LOCAL_APPDATA,
        CSIDL_PERSONAL,
        CSIDL_COMMON_DOCUMENTS,
        CSIDL_DESKTOP,
        CSIDL_DESKTOPDIRECTORY,
        CSIDL_COMMON_DESKTOPDIRECTORY,
        CSIDL_STARTMENU,
        CSIDL_COMMON_STARTMENU,
        CSIDL_PROGRAMS,
        CSIDL_COMMON_PROGRAMS,
        CSIDL_STARTUP,
        CSIDL_COMMON_STARTUP,
        CSIDL_FONTS,
        CSIDL_FAVORITES,
        CSIDL_COMMON_FAVORITES,
        CSIDL_MYMUSIC,
        CSIDL_MYPICTURES,
        CSIDL_MYVIDEO,
        CSIDL_COMMON_MUSIC,
        CSIDL_COMMON_PICTURES,
        CSIDL_COMMON_VIDEO,
        CSIDL_TEMPLATES,
        CSIDL_COMMON_TEMPLATES,
        CSIDL_SENDTO,
        CSIDL_RECENT,
        CSIDL_NETHOOD,
        CSIDL_PRINTHOOD,
        CSIDL_INTERNET_CACHE,
        CSIDL_COOKIES,
        CSIDL_HISTORY,
        CSIDL_ADMINTOOLS,
        CSIDL_COMMON_ADMINTOOLS,
    };
    // Folders that the shell does not name by a code of their own.
    static const char* const kRegistryValues[] = {"ProgramW6432Dir", "ProgramFilesDir (x86)", "CommonW6432Dir",
                                                  "CommonFilesDir (x86)"};
    // User folders that only a known-folder ID names.
    static const KNOWNFOLDERID* const kKnownFolders[] = {
        &FOLDERID_Downloads, &FOLDERID_PublicDownloads, &FOLDERID_SavedGames,      &FOLDERID_Contacts,
        &FOLDERID_Links,     &FOLDERID_SavedSearches,   &FOLDERID_LocalAppDataLow,
    };
    // Looked up once per run: the system's folders stay where they are while
    // a program runs, and the uninstaller asks for every folder it removes
    // (each lookup costs about a millisecond under Wine).
    struct Protected {
        std::vector<std::string> folders, trees;
        // The known folders' own paths, which the ANSI code page may not hold.
        std::vector<std::wstring> knownPaths;
    };
    static const Protected known = [] {
        Protected p;
        std::vector<std::string>& folders = p.folders;
        for (int code : kCodes) folders.push_back(SpecialFolder(code));
        for (const char* value : kRegistryValues)
            folders.push_back(RegReadString(kRootLocalMachine, kCurrentVersionKey, value));
        // On 64-bit Windows there are two program folders, and a 32-bit program's
        // %ProgramFiles% is only the "(x86)" one: the system names both (and
        // their Common Files) for every process in these variables.
        for (const char* name :
             {"ProgramW6432", "ProgramFiles(x86)", "CommonProgramW6432", "CommonProgramFiles(x86)"}) {
            char path[MAX_PATH + 1] = {};
            DWORD n = GetEnvironmentVariableA(name, path, MAX_PATH);
            if (n > 0 && n < MAX_PATH) folders.push_back(std::string(path, n));
        }
        // The users folder, AppData itself and the public profile: the parents of
        // a profile, of the application-data folders and of the public documents.
        for (int code : {CSIDL_PROFILE, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_DOCUMENTS}) {
            std::string f = SpecialFolder(code);
            if (f.size() > 1) f.pop_back();
            const std::size_t cut = f.find_last_of('\\');
            if (cut != std::string::npos && cut > 2) folders.push_back(f.substr(0, cut + 1));
        }
        char temp[MAX_PATH + 1] = {};
        DWORD t = GetTempPathA(sizeof temp, temp);
        if (t > 0 && t <= MAX_PATH) folders.push_back(std::string(temp, t));
        for (const KNOWNFOLDERID* id : kKnownFolders) {
            p.knownPaths.push_back(KnownFolder(*id));
            folders.push_back(AnsiPath(p.knownPaths.back()));
        }
        // The Windows folder with everything below it.
        p.trees = {SpecialFolder(kFolderWindows)};
        // Each in its long full form and, where it exists, in the form the
        // system gives for the opened folder (a folder reached through a
        // link has two).
        for (std::vector<std::string>* list : {&p.folders, &p.trees}) {
            std::vector<std::string> named;
            for (const std::string& f : *list) {
                if (f.empty()) continue;
                const std::string longFull = LongFullPath(f);
                if (std::find(named.begin(), named.end(), longFull) != named.end()) continue;
                named.push_back(longFull);
                ScopedFile h = OpenFolder(longFull);
                const std::string finalPath = h.Valid() ? FinalPath(h.Get()) : std::string();
                if (!finalPath.empty() && !IsProtectedFolderIn(finalPath, {longFull})) named.push_back(finalPath);
            }
            *list = named;
        }
        return p;
    }();
    // The same folders by identity, for network folders only: asked for at
    // the first one.
    struct Ids {
        std::vector<FolderId> folders, trees;
    };
    auto ids = []() -> const Ids& {
        static const Ids made = [] {
            Ids i;
            FolderId id;
            for (const std::string& f : known.folders)
                if (IdOfFolder(f, id) && !HasId(i.folders, id)) i.folders.push_back(id);
            for (const std::wstring& f : known.knownPaths)
                if (IdOfFolder(f, id) && !HasId(i.folders, id)) i.folders.push_back(id);
            for (const std::string& f : known.trees)
                if (IdOfFolder(f, id)) i.trees.push_back(id);
            return i;
        }();
        return made;
    };

    char buf[MAX_PATH + 1] = {};
    const DWORD n = GetFullPathNameA(fullFolder.c_str(), sizeof buf, buf, nullptr);
    const std::string folder = n > 0 && n <= MAX_PATH ? std::string(buf, n) : fullFolder;
    if (IsProtectedFolderIn(folder, known.folders, known.trees)) return 1;
    // The nearest existing folder on the way up, by the path the system gives
    // for it, followed by the rest of the name: another drive letter, a short
    // name or a link leads to the folder's one name. A folder that does not
    // exist yet is thus judged by its nearest existing parent.
    const std::vector<std::string> chain = FolderAndParents(folder);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        ScopedFile h = OpenFolder(chain[i]);
        if (!h.Valid()) continue;
        const std::string finalPath = FinalPath(h.Get());
        if (!finalPath.empty()) {
            const std::string named = finalPath + chain[0].substr(std::min(chain[i].size(), chain[0].size()));
            if (IsProtectedFolderIn(named, known.folders, known.trees)) return 1;
            if (!IsNetworkPath(finalPath)) return 0;
        }
        // A network folder (a share of a local drive among them) keeps its
        // network name: compared by identity, itself and each folder above it.
        for (std::size_t j = i; j < chain.size(); ++j) {
            FolderId id;
            if (!IdOfFolder(chain[j], id)) continue;
            if ((j == 0 && HasId(ids().folders, id)) || HasId(ids().trees, id)) return 1;
        }
        return 0;
    }
    return 0;
}
