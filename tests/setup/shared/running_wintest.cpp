// The running-program check under Wine: mutexes held here and by another
// process, and the process list.
#include <gtest/gtest.h>

#include "running.h"
#include "shared_wintest_support.h"

namespace {

// Appending the process id keeps the names of concurrent test processes apart.
std::string UniqueName(const char* what)
{
    return std::string("ParlinShared") + what + std::to_string(GetCurrentProcessId());
}

TEST(RunningCheck, MutexHeldHereAndByAnotherProcess)
{
    std::string name = UniqueName("Mutex");
    EXPECT_EQ(CheckProgramRunning(name, ""), 0);
    EXPECT_EQ(CheckProgramRunning(name, ""), 0);  // the check left no mutex behind
    HANDLE mine = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(mine, nullptr);
    // The mutex alone gives 1 even though the named program is not running.
    EXPECT_EQ(CheckProgramRunning(name, "notrunning.exe"), 1);
    // Closing the only handle destroys the named mutex, so the next check finds nothing.
    CloseHandle(mine);
    EXPECT_EQ(CheckProgramRunning(name, ""), 0);

    std::string other = UniqueName("Other");
    // The helper holds the mutex from another process. Polling covers the time it needs to start
    // and create the mutex.
    HANDLE holder = StartDetached("\"" + HelperExe() + "\" mutex " + other);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(WaitFor([&] { return CheckProgramRunning(other, "") == 1; }, 10000));
    // Killing the holder frees its handle, and the mutex goes away once the process has ended, so
    // this is polled too.
    TerminateProcess(holder, 0);
    WaitForSingleObject(holder, 5000);
    CloseHandle(holder);
    EXPECT_TRUE(WaitFor([&] { return CheckProgramRunning(other, "") == 0; }, 5000));
}

TEST(RunningCheck, MutexThatCannotBeOpenedCountsAsRunning)
{
    std::string name = UniqueName("Locked");
    HANDLE holder = StartDetached("\"" + HelperExe() + "\" lockedmutex " + name);
    ASSERT_NE(holder, nullptr);
    // This waits until the helper's mutex exists: creating it either fails outright or reports
    // that it already exists.
    bool seen = WaitFor(
        [&] {
            HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
            DWORD e = GetLastError();
            if (m) CloseHandle(m);
            return !m || e == ERROR_ALREADY_EXISTS;
        },
        10000);
    // A second probe records whether this platform really refuses the open. If it does not, the
    // printed note says so, because the check then sees only the already-exists case.
    HANDLE probe = CreateMutexA(nullptr, FALSE, name.c_str());
    DWORD error = GetLastError();
    if (probe) CloseHandle(probe);
    EXPECT_TRUE(seen);
    EXPECT_EQ(CheckProgramRunning(name, ""), 1);
    TerminateProcess(holder, 0);
    WaitForSingleObject(holder, 5000);
    CloseHandle(holder);
    if (probe) std::printf("note: this Wine lets anyone open the locked mutex (error %lu)\n", error);
}

TEST(RunningCheck, ProcessByFileName)
{
    // No process of this file name runs before the helper starts.
    EXPECT_EQ(IsProgramRunning("shared_helper.exe"), 0);
    HANDLE helper = StartDetached("\"" + HelperExe() + "\" sleep 20000");
    ASSERT_NE(helper, nullptr);
    // Names are compared ignoring case and by file part only. A trailing separator leaves no file
    // part, so it never matches.
    EXPECT_TRUE(WaitFor([] { return IsProgramRunning("SHARED_HELPER.EXE") == 1; }, 10000));
    EXPECT_EQ(IsProgramRunning("Shared_Helper.exe"), 1);
    EXPECT_EQ(CheckProgramRunning("", "shared_helper.exe"), 1);
    // A program file with a folder: its file part is what runs.
    EXPECT_EQ(IsProgramRunning("bin\\shared_helper.exe"), 1);
    EXPECT_EQ(CheckProgramRunning("", "Tools\\Sub/SHARED_HELPER.EXE"), 1);
    EXPECT_EQ(IsProgramRunning("shared_helper.exe\\"), 0);
    TerminateProcess(helper, 0);
    WaitForSingleObject(helper, 5000);
    CloseHandle(helper);
    EXPECT_TRUE(WaitFor([] { return IsProgramRunning("shared_helper.exe") == 0; }, 5000));
    EXPECT_EQ(IsProgramRunning("shared_wintests.exe"), 1);  // this test itself
}

}  // namespace
