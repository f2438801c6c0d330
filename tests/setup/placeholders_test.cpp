#include <gtest/gtest.h>

#include <string>

#include "placeholders.h"
#include "settings.h"
#include "setup_fake_folders.h"

namespace {

struct PathCase {
    const char* path;
    int relative;
    const char* resolved;
};

TEST(ResolvePlaceholdersTest, DrivePathsRelativePathsAndPlaceholders)
{
    const PathCase cases[] = {
        // A drive path stays as it is, placeholders and all.
        {"C:\\Apps\\%Windows%x\\", 1, "C:\\Apps\\%Windows%x\\"},
        {"D:\\", 0, "D:\\"},
        // Fewer than two "%": behind the Program Files folder when relative.
        {"Tool", 1, "C:\\PF\\Tool"},
        {"Tool", 0, "Tool"},
        {"", 1, "C:\\PF\\"},
        {"50%", 1, "C:\\PF\\50%"},
        {"C:", 1, "C:\\PF\\C:"},
        {"C:Tool", 1, "C:\\PF\\C:Tool"},
        // A network path stays as it is too.
        {"\\\\server\\share\\Tool", 1, "\\\\server\\share\\Tool"},
        {"x", 256, "x"},
        // Placeholders, exact case.
        {"%ProgramFiles%Vendor\\Tool\\", 1, "C:\\PF\\Vendor\\Tool\\"},
        {"%ProgramFiles%\\Tool", 1, "C:\\PF\\\\Tool"},
        {"%programfiles%Tool", 1, "%programfiles%Tool"},
        {"%AppData%a;%AppData%b", 0, "C:\\AD\\a;C:\\AD\\b"},
        {"%Orvelle%Orvelle.exe", 1, "Orvelle.exe"},
        {"%InstallDir%x %LanguageID%", 1, "%InstallDir%x %LanguageID%"},
        {"%ProgramFiles%|%Windows%|%System%|%CommonFiles%|%AppData%|%StartUp%|%QuickLaunch%|%MyDocuments%|"
         "%Orvelle%|%Fonts%",
         0,
         "C:\\PF\\|C:\\WIN\\|C:\\WIN\\SYS\\|C:\\PF\\Common\\|C:\\AD\\|C:\\SU\\|C:\\AD\\QL\\|C:\\DOC\\||"
         "C:\\WIN\\Fonts\\"},
    };
    FakeFolders fake;
    SetupIo io = fake.Io();
    for (const PathCase& c : cases) {
        EXPECT_EQ(ResolvePlaceholders(io, c.path, c.relative), c.resolved) << c.path << " / " << c.relative;
    }
}

TEST(ResolvePlaceholdersTest, ReplacesInTableOrder)
{
    // A folder that itself holds a later placeholder gets that one replaced too;
    // an earlier one stays.
    FakeFolders fake;
    fake.folders[-6] = "%Windows%PF\\";
    fake.folders[-3] = "%ProgramFiles%W\\";
    SetupIo io = fake.Io();
    EXPECT_EQ(ResolvePlaceholders(io, "%ProgramFiles%x", 1), "%ProgramFiles%W\\PF\\x");
}

TEST(ResolvePlaceholdersTest, MissingFoldersGiveEmptyText)
{
    SetupIo none;  // no special folders at all
    EXPECT_EQ(ResolvePlaceholders(none, "%Windows%x", 1), "x");
    EXPECT_EQ(ResolvePlaceholders(none, "Tool", 1), "Tool");
}

TEST(ProgramFolderNameTest, LastComponentOfDefaultDir)
{
    const std::pair<const char*, const char*> cases[] = {
        {"%ProgramFiles%Vendor\\Tool\\", "Tool"},
        {"%ProgramFiles%Tool", "Tool"},
        {"C:\\Apps\\Tool", "Tool"},
        {"D:\\Old\\Tool\\", "Tool"},
        {"Tool", "Tool"},
        {"%AppData%", ""},
        {"", ""},
        {"\\", ""},
        {"%a%b%c\\Tool", "Tool"},
        {"%a%b%Tool", "%a%b%Tool"},
    };
    for (const auto& [dir, name] : cases) EXPECT_EQ(ProgramFolderName(dir), name) << dir;
}

}  // namespace
