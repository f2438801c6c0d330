#include <windows.h>
#include <imagehlp.h>
#include <shlobj.h>

#include "folders.h"
#include "registry.h"
#include "registry_win32.h"

namespace {

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// The default value of the registered open command of the program behind
// "%Orvelle%", read into 260 bytes.
std::string OrvelleOpenCommand()
{
    uint32_t root = WindowsVersionTest() ? kRootClasses : kRootLocalMachine;
    std::string key = WindowsVersionTest() ? "Applications\\Orvelle.exe\\shell\\open\\command"
                                           : "Software\\Classes\\Orvelle.exe\\shell\\open\\command";
    HKEY k = nullptr;
    if (RegOpenKeyExA(RootKeyHandle(root), key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "";
    char area[260];
    DWORD size = sizeof(area);
    LONG r = RegQueryValueExA(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(area), &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS || size > sizeof(area)) return "";
    std::string text = RegTextFromData(area, size);
    return text.substr(0, text.find('\0'));
}

std::string ShellFolder(int csidl)
{
    LPITEMIDLIST list = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, csidl, &list) != S_OK || !list) return "";
    char path[MAX_PATH + 1] = {};
    BOOL ok = SHGetPathFromIDListA(list, path);
    CoTaskMemFree(list);
    return ok ? std::string(path) : std::string();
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

int IsProtectedFolder(const std::string& fullFolder)
{
    static const int kCodes[] = {kFolderProgramFiles, kFolderWindows, kFolderSystem, CSIDL_PROGRAM_FILES_COMMON,
                                 CSIDL_APPDATA,       CSIDL_PERSONAL, CSIDL_DESKTOP, CSIDL_PROGRAMS,
                                 CSIDL_STARTUP,       CSIDL_FONTS};
    std::vector<std::string> folders;
    for (int code : kCodes) folders.push_back(SpecialFolder(code));
    // On 64-bit Windows there are two program folders, and a 32-bit program's
    // %ProgramFiles% is only the "(x86)" one: the system names both (and
    // their Common Files) for every process in these variables.
    static const char* const kOtherProgramFolders[] = {"ProgramW6432", "ProgramFiles(x86)", "CommonProgramW6432",
                                                       "CommonProgramFiles(x86)"};
    for (const char* name : kOtherProgramFolders) {
        char path[MAX_PATH + 1] = {};
        DWORD n = GetEnvironmentVariableA(name, path, MAX_PATH);
        if (n > 0 && n < MAX_PATH) folders.push_back(std::string(path, n));
    }
    return IsProtectedFolderIn(fullFolder, folders) ? 1 : 0;
}
