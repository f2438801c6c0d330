// Helper program of the shared-module tests:
//   exit N            ends with exit code N
//   record FILE [..]  writes its command line and working folder to FILE, ends with 3
//   mutex NAME        holds a mutex of that name for up to 60 s
//   lockedmutex NAME  the same, with a mutex nobody else may open
//   sleep MS          waits MS milliseconds
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "sleep") == 0) {
        Sleep(static_cast<DWORD>(std::atoi(argv[2])));
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "record") == 0) {
        FILE* f = std::fopen(argv[2], "wb");
        if (!f) return 2;
        char folder[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, folder);
        std::fprintf(f, "%s\n%s\n", GetCommandLineA(), folder);
        std::fclose(f);
        return 3;
    }
    if (argc >= 3 && (std::strcmp(argv[1], "mutex") == 0 || std::strcmp(argv[1], "lockedmutex") == 0)) {
        SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, FALSE};
        PSECURITY_DESCRIPTOR sd = nullptr;
        // Owner only, and nobody granted anything: every later open is refused.
        if (argv[1][0] == 'l' &&
            ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P", SDDL_REVISION_1, &sd, nullptr))
            sa.lpSecurityDescriptor = sd;
        HANDLE m = CreateMutexA(&sa, FALSE, argv[2]);
        if (!m) return 2;
        Sleep(60000);
        CloseHandle(m);
        if (sd) LocalFree(sd);
        return 0;
    }
    return 1;
}
