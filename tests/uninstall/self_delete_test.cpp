// The self-delete batch: its text for awkward folder names, and the cases in
// which no batch may be written.
#include <gtest/gtest.h>

#include "uninstall_fixture.h"

namespace {

using Lines = std::vector<std::string>;

std::string Expected(const std::string& exe, const std::string& folder, const std::string& batch)
{
    return "cd \\\r\n"
           "set uninstTries=0\r\n"
           ":DeleteFile\r\n"
           "del \"" +
           exe +
           "\"\r\n"
           "if not exist \"" +
           exe +
           "\" goto Deleted\r\n"
           "set /a uninstTries=uninstTries+1\r\n"
           "if %uninstTries% geq 50 goto Deleted\r\n"
           "ping -n 2 127.0.0.1 >nul\r\n"
           "goto DeleteFile\r\n"
           ":Deleted\r\n"
           "rd \"" +
           folder +
           "\"\r\n"
           "del " +
           batch +
           "\r\n"
           "exit\r\n";
}

TEST(SelfDelete, BatchTextForAwkwardFolders)
{
    const struct {
        const char* programFile;
        const char* exe;  // as written into the batch
        const char* folder;
        const char* batch;
    } cases[] = {
        {"C:\\Program Files\\My Tool\\Uninstall.exe", "C:\\Program Files\\My Tool\\Uninstall.exe",
         "C:\\Program Files\\My Tool", "C:\\~~uninst.bat"},
        {"D:\\a&b %PATH% 100%\\Uninstall.exe", "D:\\a&b %%PATH%% 100%%\\Uninstall.exe", "D:\\a&b %%PATH%% 100%%",
         "D:\\~~uninst.bat"},
        {"C:\\Pr\xfc"
         "fung \xe4\xf6\\Uninstall.exe",
         "C:\\Pr\xfc"
         "fung \xe4\xf6\\Uninstall.exe",
         "C:\\Pr\xfc"
         "fung \xe4\xf6",
         "C:\\~~uninst.bat"},
    };
    for (const auto& c : cases) {
        UninstallFixture f(c.programFile);
        EXPECT_EQ(SelfDeleteBatchText(f.state.programFile, f.state.folder), Expected(c.exe, c.folder, c.batch))
            << c.programFile;
        StartSelfDelete(f.state, f.io);
        EXPECT_EQ(f.fake.Only({"batch", "startbatch"}),
                  (Lines{std::string("batch ") + c.batch,
                         std::string("startbatch ") + c.batch + " in " + std::string(c.batch).substr(0, 3)}));
    }
}

// A path that the OEM code page cannot hold as it is (curly quotes become '"',
// a per-mille sign '%') goes into the batch in its short form; without one,
// no batch is written and the folder stays.
TEST(SelfDelete, PathsInTheFormTheBatchHolds)
{
    const std::string folder =
        "C:\\rt\\a\x93 & md PWNED & \x94"
        "b\\";
    {
        UninstallFixture f(folder + "Uninstall.exe");
        f.fake.batchForms[folder + "Uninstall.exe"] = "C:\\rt\\A&MDPW~1\\UNINST~1.EXE";
        f.fake.batchForms[folder] = "C:\\rt\\A&MDPW~1\\";
        StartSelfDelete(f.state, f.io);
        EXPECT_EQ(f.fake.batches["C:\\~~uninst.bat"],
                  Expected("C:\\rt\\A&MDPW~1\\UNINST~1.EXE", "C:\\rt\\A&MDPW~1", "C:\\~~uninst.bat"));
    }
    for (int which = 0; which < 2; ++which) {
        UninstallFixture f(folder + "Uninstall.exe");
        f.fake.batchForms[which ? folder : folder + "Uninstall.exe"] = "";
        StartSelfDelete(f.state, f.io);
        EXPECT_EQ(f.fake.Only({"batch", "startbatch"}), Lines{}) << which;
    }
    EXPECT_EQ(SelfDeleteBatchText("C:\\a\"b\\Uninstall.exe", "C:\\a\"b\\"), "");
    EXPECT_EQ(SelfDeleteBatchText("C:\\a\r\nmd x\\Uninstall.exe", "C:\\a\r\nmd x\\"), "");
}

TEST(SelfDelete, NoBatchWhereItCouldDoHarm)
{
    const std::string longName(250, 'x');
    const struct {
        const char* name;
        std::string programFile;
    } cases[] = {
        {"drive root", "C:\\Uninstall.exe"},
        {"share", "\\\\server\\share\\Uninstall.exe"},
        {"cut-off path", "C:\\" + longName + "\\Uninstall.exe"},
        {"relative", "Uninstall.exe"},
    };
    for (const auto& c : cases) {
        UninstallFixture f(c.programFile);
        StartSelfDelete(f.state, f.io);
        EXPECT_EQ(f.fake.Only({"batch", "startbatch"}), Lines{}) << c.name;
    }
}

// A path part that ends in a blank or a dot names another folder for the
// system (C:\\x\\Tool \\ is C:\\x\\Tool): such a batch would remove the neighbour.
TEST(SelfDelete, NoBatchForAPathTheBatchCannotNameExactly)
{
    for (const char* programFile :
         {"C:\\x\\Tool \\Uninstall.exe", "C:\\x\\Tool.\\Uninstall.exe", "C:\\x\\Tool \\sub\\Uninstall.exe",
          "C:\\x.\\Tool\\Uninstall.exe", "C:\\x\\Tool\\Uninstall.exe."}) {
        UninstallFixture f(programFile);
        EXPECT_EQ(SelfDeleteBatchText(f.state.programFile, f.state.folder), "") << programFile;
        StartSelfDelete(f.state, f.io);
        EXPECT_EQ(f.fake.Only({"batch", "startbatch"}), Lines{}) << programFile;
    }
    UninstallFixture f("C:\\x\\Tool.d\\ Tool\\Uninstall.exe");
    StartSelfDelete(f.state, f.io);
    EXPECT_EQ(f.fake.batches["C:\\~~uninst.bat"],
              Expected("C:\\x\\Tool.d\\ Tool\\Uninstall.exe", "C:\\x\\Tool.d\\ Tool", "C:\\~~uninst.bat"));
}

// An ordinary user may not write to the drive's root: the batch goes to the
// user's temporary folder, names itself there in quotes and deletes itself.
// cmd expands "%...%" in the path it starts a batch through (a user name may
// hold "%"), so that path is the folder's short form when the folder's own
// name holds "%", and no batch is written when no form without "%" exists.
TEST(SelfDelete, BatchInTheTempFolderWhenTheRootCannotBeWritten)
{
    const std::string plain = "C:\\Users\\A B\\AppData\\Local\\Temp\\";
    const std::string percent = "C:\\Users\\A B %x%\\AppData\\Local\\Temp\\";
    const struct {
        const char* name;
        std::string temp;
        const char* startForm;  // what batchPath gives for starting (nullptr: the folder itself)
        bool writable;
        std::string batch;  // where the batch is written and started from; "" none
    } cases[] = {
        {"plain folder", plain, nullptr, true, plain + "~~uninst.bat"},
        {"%, short form without", percent, "C:\\Users\\ABX~1\\AppData\\Local\\Temp\\", true,
         "C:\\Users\\ABX~1\\AppData\\Local\\Temp\\~~uninst.bat"},
        {"%, short form still with", percent, "C:\\Users\\AB%X%~1\\AppData\\Local\\Temp\\", true, ""},
        {"%, no short form", percent, "", true, ""},
        {"no temporary folder", "", nullptr, true, ""},
        {"a share", "\\\\server\\temp\\", nullptr, true, ""},
        {"cannot be written either", plain, nullptr, false, ""},
    };
    for (const auto& c : cases) {
        UninstallFixture f("D:\\Tools\\My Tool\\Uninstall.exe");
        f.fake.unwritableBatches.insert("D:\\~~uninst.bat");
        f.fake.tempFolder = c.temp;
        if (c.startForm) f.fake.startForms[c.temp] = c.startForm;
        if (!c.writable) f.fake.unwritableBatches.insert(c.temp + "~~uninst.bat");
        StartSelfDelete(f.state, f.io);
        if (c.batch.empty()) {
            EXPECT_EQ(f.fake.Only({"startbatch"}), Lines{}) << c.name;
            EXPECT_EQ(f.fake.batches.size(), 0u) << c.name;
            continue;
        }
        EXPECT_EQ(f.fake.Only({"batch", "startbatch"}),
                  (Lines{"batch D:\\~~uninst.bat", "batch " + c.batch, "startbatch " + c.batch + " in C:\\"}))
            << c.name;
        EXPECT_EQ(f.fake.batches[c.batch],
                  Expected("D:\\Tools\\My Tool\\Uninstall.exe", "D:\\Tools\\My Tool", "\"" + c.batch + "\""))
            << c.name;
    }
}

TEST(SelfDelete, UnwrittenBatchIsNotStarted)
{
    UninstallFixture f;
    f.fake.batchWritable = 0;
    StartSelfDelete(f.state, f.io);
    EXPECT_EQ(f.fake.Only({"batch", "startbatch"}), Lines{"batch C:\\~~uninst.bat"});
}

}  // namespace
