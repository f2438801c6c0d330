// Every SetupIo table is fully filled: a table built from nothing and the
// tests' fake have a function in every member, and the defaults answer
// failure (or "protected"), so a caller never checks for a missing member.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_setup_io.h"
#include "setup_io_members.h"

namespace {

using Positions = std::vector<std::size_t>;

TEST(SetupIoTable, NoMemberIsNull)
{
    FakeSetupIo fake;
    EXPECT_EQ(NullSetupIoMembers(SetupIo()), Positions{});
    EXPECT_EQ(NullSetupIoMembers(fake.Io()), Positions{});
}

TEST(SetupIoTable, DefaultsDoNothingAndAnswerFailure)
{
    const SetupIo io;
    unsigned long code = 7;
    EXPECT_EQ(io.fileExistsNonEmpty(io.context, "C:\\a.txt"), 0);
    EXPECT_EQ(io.makePath(io.context, "C:\\a\\"), 0);
    EXPECT_EQ(io.specialFolder(io.context, 0), "");
    EXPECT_EQ(io.regReadString(io.context, 0x80000001u, "Software", "x"), "");
    EXPECT_EQ(io.startProgram(io.context, "a.exe", "", "", kProgramWait, &code), 0);
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(io.messageBox(io.context, "t", "x", kBoxQuestionYesNo), kAnswerNone);
    EXPECT_EQ(io.isAdministrator(io.context), 0);
    EXPECT_EQ(io.fullPath(io.context, "a"), "");
    EXPECT_EQ(io.isProtectedFolder(io.context, "C:\\Apps\\"), 1);
    EXPECT_EQ(io.isDirectoryEmpty(io.context, "C:\\Apps\\"), 0);
    EXPECT_EQ(io.regKeyEmpty(io.context, 0x80000001u, "Software"), 0);
    EXPECT_EQ(io.extractProgramFiles(io.context, "C:\\Apps\\", "", nullptr), 0);
    EXPECT_EQ(io.runScript(io.context, "s.vbs", {}), 0);
    io.runLogin(io.context);
    io.showStatus(io.context, "x");
}

}  // namespace
