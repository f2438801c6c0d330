// Helpers of the shared-module tests under Wine: a scratch folder, the helper
// program, running a command with its output captured.
#pragma once
#include <windows.h>

#include <string>

// <folder of this test program>\name
inline std::string BinPath(const std::string& name)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    return p.substr(0, p.find_last_of("\\/") + 1) + name;
}

inline std::string HelperExe() { return BinPath("shared_helper.exe"); }

inline std::string ReadFileText(const std::string& path)
{
    HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "";
    std::string text;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof(buf), &n, nullptr) && n > 0) text.append(buf, n);
    CloseHandle(h);
    return text;
}

inline bool WriteFileText(const std::string& path, const std::string& text)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) && n == text.size();
    CloseHandle(h);
    return ok;
}

// A fresh folder below the temporary folder, ending in "\"; removed with
// everything in it at the end (read-only files too).
class WinScratch {
public:
    WinScratch()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        for (int i = 0;; ++i) {
            path_ = std::string(temp) + "shared-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(GetTickCount()) + "-" + std::to_string(i) + "\\";
            if (CreateDirectoryA(path_.c_str(), nullptr)) break;
        }
    }
    ~WinScratch() { Wipe(path_); }
    WinScratch(const WinScratch&) = delete;
    WinScratch& operator=(const WinScratch&) = delete;
    const std::string& Path() const { return path_; }
    std::string Path(const std::string& name) const { return path_ + name; }

private:
    static void Wipe(const std::string& folder)
    {
        WIN32_FIND_DATAA d;
        HANDLE f = FindFirstFileA((folder + "*").c_str(), &d);
        if (f != INVALID_HANDLE_VALUE) {
            do {
                std::string n = d.cFileName;
                if (n == "." || n == "..") continue;
                std::string p = folder + n;
                SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    !(d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    Wipe(p + "\\");
                else if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveDirectoryA(p.c_str());
                else
                    DeleteFileA(p.c_str());
            } while (FindNextFileA(f, &d));
            FindClose(f);
        }
        RemoveDirectoryA(folder.c_str());
    }
    std::string path_;
};

// Runs a command line, waits up to timeoutMs; its output (stdout and stderr)
// in *output, its exit code as result (-1 when it could not run or timed out).
inline int RunCaptured(const std::string& commandLine, std::string* output, int timeoutMs = 30000)
{
    char temp[MAX_PATH], file[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    GetTempFileNameA(temp, "out", 0, file);
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE out = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = out;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::string line = commandLine;
    int code = -1;
    if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
        if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0) {
            DWORD c = 0;
            GetExitCodeProcess(pi.hProcess, &c);
            code = static_cast<int>(c);
        } else {
            TerminateProcess(pi.hProcess, 99);
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(out);
    if (output) *output = ReadFileText(file);
    DeleteFileA(file);
    return code;
}

// Starts a program without waiting; its process handle (close it), or nullptr.
inline HANDLE StartDetached(const std::string& commandLine)
{
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// Polls check every 50 ms until it holds or timeoutMs passed.
template <typename Check>
bool WaitFor(Check check, int timeoutMs)
{
    for (int waited = 0;; waited += 50) {
        if (check()) return true;
        if (waited >= timeoutMs) return false;
        Sleep(50);
    }
}
