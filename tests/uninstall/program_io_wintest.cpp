// The uninstaller's table as the program builds it: no member is null.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "../setup/setup_io_members.h"
#include "uninstall_window.h"

namespace {

TEST(SetupIoTable, UninstallerTableIsFull)
{
    UninstallWindowStart(GetModuleHandleA(nullptr));
    EXPECT_EQ(NullSetupIoMembers(UninstallProgramIo()), std::vector<std::size_t>{});
    UninstallProgramIo() = SetupIo();
}

}  // namespace
