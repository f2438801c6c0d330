// Small Win32 helpers shared by the test helper programs.
#pragma once
#include <windows.h>

#include <string>

// Appends text to the file at path (created when missing) in one write.
inline bool AppendToFile(const std::string& path, const std::string& text)
{
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == text.size();
}

// The value of an environment variable; set tells whether it exists.
inline std::string EnvValue(const char* name, bool* set = nullptr)
{
    char buf[32768];
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    if (set) *set = n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    return (n > 0 && n < sizeof buf) ? std::string(buf, n) : std::string();
}

// Full path of a module (nullptr: the program).
inline std::string ModulePath(HMODULE module)
{
    char buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(module, buf, sizeof buf);
    return std::string(buf, n < sizeof buf ? n : 0);
}

inline std::string CurrentFolder()
{
    char buf[MAX_PATH * 4];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    return std::string(buf, n < sizeof buf ? n : 0);
}
