// bench_timer.exe: times the installer's and the uninstaller's runs from
// inside Wine (the performance counter, so the Wine loader's start from Linux
// does not count).
//   bench_timer run PROGRAM [ARGS...]   starts PROGRAM, waits for its end;
//                                       prints "SECONDS EXITCODE"
//   bench_timer uninstall UNINSTALLER   starts the uninstaller in its folder,
//                                       presses OK once its window is up and
//                                       Ready after the run; prints
//                                       "REMOVAL WHOLE EXITCODE" (seconds of
//                                       the run from the press of OK to its
//                                       end, and of the whole program)
//   bench_timer uninstall-answer UNINSTALLER
//                                       the same, asking the status line for
//                                       its text during the run; prints
//                                       "REMOVAL WHOLE LONGEST EXITCODE" (the
//                                       longest wait for an answer)
// Exit code 0 when the program ran, 3 when it could not be started or its
// window did not come.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kCtlOk = 5, kCtlReady = 7;  // the uninstall window's buttons

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string Quoted(const std::string& arg)
{
    return arg.find_first_of(" \t") == std::string::npos ? arg : "\"" + arg + "\"";
}

bool Start(int argc, char** argv, const char* folder, PROCESS_INFORMATION& pi)
{
    std::string line;
    for (int i = 0; i < argc; ++i) line += (i ? " " : "") + Quoted(argv[i]);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    return CreateProcessA(argv[0], &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder, &si, &pi) != 0;
}

DWORD Finish(PROCESS_INFORMATION& pi)
{
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

struct WindowSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindUninstallWindow(HWND hwnd, LPARAM lp)
{
    auto* s = reinterpret_cast<WindowSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[64] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (pid == s->pid && IsWindowVisible(hwnd) && lstrcmpA(cls, "ParlinUninstall") == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Starts the uninstaller in its folder and waits up to a minute for its
// window; null when it did not come (the program is then ended).
HWND StartUninstaller(char* program, PROCESS_INFORMATION& pi)
{
    std::string folder = program;
    folder.erase(folder.find_last_of('\\') + 1);
    if (!Start(1, &program, folder.c_str(), pi)) return nullptr;
    WindowSearch search = {pi.dwProcessId, nullptr};
    for (int waited = 0; !search.found && waited < 60000; ++waited) {
        EnumWindows(FindUninstallWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found) Sleep(1);
    }
    if (!search.found) {
        TerminateProcess(pi.hProcess, 3);
        Finish(pi);
    }
    return search.found;
}

int Run(int argc, char** argv)
{
    PROCESS_INFORMATION pi;
    const double start = Now();
    if (!Start(argc, argv, nullptr, pi)) return 3;
    const DWORD code = Finish(pi);
    printf("%.4f %lu\n", Now() - start, code);
    return 0;
}

int Uninstall(char* program)
{
    PROCESS_INFORMATION pi;
    const double start = Now();
    const HWND window = StartUninstaller(program, pi);
    if (!window) return 3;
    DWORD_PTR result = 0;
    const double pressed = Now();
    // The run happens inside the press: the message returns when it has ended.
    SendMessageTimeoutA(GetDlgItem(window, kCtlOk), BM_CLICK, 0, 0, SMTO_NORMAL, 600000, &result);
    const double ran = Now();
    SendMessageTimeoutA(GetDlgItem(window, kCtlReady), BM_CLICK, 0, 0, SMTO_NORMAL, 600000, &result);
    const DWORD code = Finish(pi);
    printf("%.4f %.4f %lu\n", ran - pressed, Now() - start, code);
    return 0;
}

int UninstallAnswering(char* program)
{
    PROCESS_INFORMATION pi;
    const double start = Now();
    const HWND window = StartUninstaller(program, pi);
    if (!window) return 3;
    const HWND status = FindWindowExA(window, nullptr, "msctls_statusbar32", nullptr);
    if (!status) {
        TerminateProcess(pi.hProcess, 3);
        Finish(pi);
        return 3;
    }
    const double pressed = Now();
    PostMessageA(GetDlgItem(window, kCtlOk), BM_CLICK, 0, 0);
    double longest = 0, ran = 0;
    for (;;) {
        char text[256] = {};
        DWORD_PTR n = 0;
        const double asked = Now();
        if (!SendMessageTimeoutA(status, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 600000,
                                 &n))
            break;
        const double answered = Now();
        if (answered - asked > longest) longest = answered - asked;
        if (lstrcmpA(text, "  Uninstalling completed.") == 0) {
            ran = answered;
            break;
        }
        Sleep(5);
    }
    DWORD_PTR result = 0;
    SendMessageTimeoutA(GetDlgItem(window, kCtlReady), BM_CLICK, 0, 0, SMTO_NORMAL, 600000, &result);
    const DWORD code = Finish(pi);
    printf("%.4f %.4f %.4f %lu\n", ran - pressed, Now() - start, longest, code);
    return ran > 0 ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv)
{
    // Wine starts its desktop process for the first program that needs it;
    // this one holds it, so that no timed program pays for that start.
    GetDesktopWindow();
    const std::string verb = argc > 2 ? argv[1] : "";
    int rc = 2;
    if (verb == "run") rc = Run(argc - 2, argv + 2);
    if (verb == "uninstall" && argc == 3) rc = Uninstall(argv[2]);
    if (verb == "uninstall-answer" && argc == 3) rc = UninstallAnswering(argv[2]);
    if (rc == 2)
        fputs("usage: bench_timer run PROGRAM [ARGS...] | uninstall UNINSTALLER | uninstall-answer UNINSTALLER\n",
              stderr);
    fflush(stdout);
    return rc;
}
