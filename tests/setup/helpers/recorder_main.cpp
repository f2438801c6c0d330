// A stand-in for the installer's and uninstaller's companion programs: it
// appends how it was started to a log and exits with a chosen code. Copied
// under another name (BeforeAK.exe, AfterAK.exe, ...) it takes that name's
// settings.
//
// Log: the file named by PARLIN_RECORDER_LOG, else <own path>.log. One record
// per run, "key=value" lines closed by an empty line:
//   program=<own path>  commandline=<as received>  argc=<arguments after the
//   program name>  arg1=... argN=...  cwd=<current folder>
//   SetupExeDir=<value> | "SetupExeDir unset"   InstallDir=<value> | "InstallDir unset"
//   exit=<code>
// Settings, each looked for in this order (NAME: own file name without its
// extension, upper-case, e.g. BEFOREAK):
//   exit code     <own path>.code (a decimal number), PARLIN_RECORDER_EXIT_<NAME>,
//                 PARLIN_RECORDER_EXIT; else 0
//   wait in ms    <own path>.wait, PARLIN_RECORDER_WAIT_<NAME>, PARLIN_RECORDER_WAIT;
//                 else 0 (the log is written before the wait)
#include <windows.h>

#include <cstdlib>
#include <string>

#include "helper_io.h"

namespace {

std::string ReadSmallFile(const std::string& path, bool* found)
{
    *found = false;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    char buf[64];
    DWORD got = 0;
    BOOL ok = ReadFile(h, buf, sizeof buf - 1, &got, nullptr);
    CloseHandle(h);
    *found = ok != FALSE;
    return std::string(buf, ok ? got : 0);
}

std::string UpperBaseName(const std::string& path)
{
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    name = name.substr(0, name.find_last_of('.'));
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

// The setting from the file next to the program, the named variable or the
// general one, in that order.
long Setting(const std::string& self, const char* suffix, const char* variable)
{
    bool found = false;
    std::string text = ReadSmallFile(self + suffix, &found);
    if (!found) text = EnvValue((std::string(variable) + "_" + UpperBaseName(self)).c_str(), &found);
    if (!found) text = EnvValue(variable, &found);
    return found ? std::strtol(text.c_str(), nullptr, 10) : 0;
}

std::string EnvLine(const char* name)
{
    bool set = false;
    std::string value = EnvValue(name, &set);
    return set ? std::string(name) + "=" + value + "\n" : std::string(name) + " unset\n";
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string self = ModulePath(nullptr);
    const long code = Setting(self, ".code", "PARLIN_RECORDER_EXIT");
    const long wait = Setting(self, ".wait", "PARLIN_RECORDER_WAIT");

    std::string record = "program=" + self + "\n";
    record += "commandline=" + std::string(GetCommandLineA()) + "\n";
    record += "argc=" + std::to_string(argc > 0 ? argc - 1 : 0) + "\n";
    for (int i = 1; i < argc; ++i) record += "arg" + std::to_string(i) + "=" + argv[i] + "\n";
    record += "cwd=" + CurrentFolder() + "\n";
    record += EnvLine("SetupExeDir");
    record += EnvLine("InstallDir");
    record += "exit=" + std::to_string(code) + "\n\n";

    bool logSet = false;
    std::string log = EnvValue("PARLIN_RECORDER_LOG", &logSet);
    if (!logSet || log.empty()) log = self + ".log";
    AppendToFile(log, record);
    if (wait > 0) Sleep(static_cast<DWORD>(wait));
    return static_cast<int>(code);
}
