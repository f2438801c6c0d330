// The installer's tables as the program builds them: no member is null.
#include <gtest/gtest.h>

#include <vector>

#include "installer.h"
#include "setup_io_members.h"

namespace {

TEST(SetupIoTable, RealAndInstallerTablesAreFull)
{
    static InstallState state;
    EXPECT_EQ(NullSetupIoMembers(RealSetupIo()), std::vector<std::size_t>{});
    EXPECT_EQ(NullSetupIoMembers(InstallerIo(state)), std::vector<std::size_t>{});
}

}  // namespace
