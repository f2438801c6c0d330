// Folder removal on Wine's file system: read-only files with forced, the
// empty test, and a folder link that is removed without touching its target.
#include <gtest/gtest.h>

#include "remove_folder.h"
#include "shared_wintest_support.h"

namespace {

// Any path the system reports attributes for, file or folder, counts as existing.
bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

class RemoveFolderWine : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = dir.Path("App");
        ASSERT_TRUE(CreateDirectoryA(app.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((app + "\\sub").c_str(), nullptr));
        ASSERT_TRUE(WriteFileText(app + "\\a.txt", "a"));
        ASSERT_TRUE(WriteFileText(app + "\\ro.dll", "r"));
        ASSERT_TRUE(WriteFileText(app + "\\sub\\b.txt", "b"));
        // ro.dll is made read-only and hidden, so only a forced removal can delete it.
        SetFileAttributesA((app + "\\ro.dll").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    }
    WinScratch dir;
    std::string app;
};

TEST_F(RemoveFolderWine, WithoutOptionsOnlyPlainFilesGo)
{
    EXPECT_EQ(IsDirectoryEmpty(app), 0);
    // The path has a closing backslash here. Without recursion or forced, the subfolder and ro.dll
    // keep the folder in place, so the result is 0.
    EXPECT_EQ(RemoveFolder(app + "\\", "*.*", 0, 0), 0);
    EXPECT_FALSE(Exists(app + "\\a.txt"));
    EXPECT_TRUE(Exists(app + "\\sub\\b.txt"));
    EXPECT_TRUE(Exists(app + "\\ro.dll"));
}

TEST_F(RemoveFolderWine, RecursiveAndForcedTakesAll)
{
    EXPECT_EQ(RemoveFolder(app, "*.*", 1, 1), 1);
    EXPECT_FALSE(Exists(app));
    EXPECT_EQ(IsDirectoryEmpty(app), 1);  // missing counts as empty
    // A second removal of the folder, now gone, returns 0.
    EXPECT_EQ(RemoveFolder(app, "*.*", 1, 1), 0);
}

TEST_F(RemoveFolderWine, EmptyFolderAndRefusedPaths)
{
    std::string empty = dir.Path("Empty");
    ASSERT_TRUE(CreateDirectoryA(empty.c_str(), nullptr));
    EXPECT_EQ(IsDirectoryEmpty(empty + "\\"), 1);
    EXPECT_EQ(RemoveFolder(empty, "", 0, 0), 1);
    EXPECT_FALSE(Exists(empty));
    EXPECT_EQ(RemoveFolder("", "*.*", 1, 1), 0);
    // A root path on an unmapped drive is refused with 0, as the empty path is.
    EXPECT_EQ(RemoveFolder("Q:\\", "*.*", 1, 1), 0);
    EXPECT_EQ(IsDirectoryEmpty("C:\\"), 0);
}

TEST_F(RemoveFolderWine, FolderLinkIsRemovedNotFollowed)
{
    std::string target = dir.Path("Target");
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    ASSERT_TRUE(WriteFileText(target + "\\precious.txt", "keep"));
    std::string link = app + "\\link";
    // Creating links may be refused, or may yield no reparse point; the test then skips instead of
    // running against a plain folder.
    if (!CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) ||
        !(GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)) {
        GTEST_SKIP() << "no folder links on this system (error " << GetLastError()
                     << "); the native walk tests cover links";
    }
    // The walk removes the link with the rest of App but must leave the target's file in place.
    EXPECT_EQ(RemoveFolder(app, "*.*", 1, 1), 1);
    EXPECT_FALSE(Exists(app));
    EXPECT_TRUE(Exists(target + "\\precious.txt"));
}

}  // namespace
