// The folder removal walk on a made-up file system: what is deleted, what is
// refused, and that links are removed themselves and never entered.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "remove_folder.h"

namespace {

// A plain file has all three flags false. A link with folder set is a folder link, whose contents
// are never modelled under its own path.
struct Node {
    bool folder = false;
    bool link = false;
    bool readOnly = false;
};

// Paths are kept without closing "\"; a link's target is a separate folder.
struct FakeFs {
    // Nodes are keyed by full path. searched records each folder that Search was asked to list, so
    // tests can prove a link was never entered.
    std::map<std::string, Node> nodes;
    std::vector<std::string> searched;

    // Every closing backslash is stripped: "C:\App\\" becomes "C:\App".
    static std::string Trim(std::string p)
    {
        while (!p.empty() && p.back() == '\\') p.pop_back();
        return p;
    }
    void Folder(const std::string& p) { nodes[p].folder = true; }
    // File leaves folder false when it creates the entry.
    void File(const std::string& p, bool readOnly = false) { nodes[p].readOnly = readOnly; }
    void Link(const std::string& p, bool folder = true)
    {
        nodes[p].folder = folder;
        nodes[p].link = true;
    }
    bool Has(const std::string& p) const { return nodes.count(p) != 0; }
    // ChildrenOf gives direct children only: the path must start with the folder plus "\" and
    // contain no later backslash. So "C:\App\sub\b.txt" is not a child of "C:\App".
    std::vector<std::string> ChildrenOf(const std::string& folder) const
    {
        std::vector<std::string> out;
        for (const auto& n : nodes) {
            const std::string& p = n.first;
            if (p.size() > folder.size() + 1 && p.compare(0, folder.size() + 1, folder + "\\") == 0 &&
                p.find('\\', folder.size() + 1) == std::string::npos)
                out.push_back(p.substr(folder.size() + 1));
        }
        return out;
    }
};

// "*.*" and "*" match every name. "*x" matches names ending in x, so "*.txt" matches "a.txt" but
// not "ro.dll". Any other mask must equal the name.
bool Matches(const std::string& mask, const std::string& name)
{
    if (mask == "*.*" || mask == "*") return true;
    if (mask.size() > 1 && mask[0] == '*')
        return name.size() >= mask.size() - 1 &&
               name.compare(name.size() - (mask.size() - 1), std::string::npos, mask.substr(1)) == 0;
    return mask == name;
}

bool Search(void* c, const std::string& searchPath, std::vector<FolderEntry>* entries)
{
    auto* fs = static_cast<FakeFs*>(c);
    std::size_t slash = searchPath.find_last_of('\\');
    // The search path is split at its last backslash into folder and mask, so "C:\App\*.*"
    // searches "C:\App" with "*.*".
    std::string folder = FakeFs::Trim(searchPath.substr(0, slash)), mask = searchPath.substr(slash + 1);
    fs->searched.push_back(folder);
    // Searching a missing path or a file fails without listing anything.
    if (!fs->Has(folder) || !fs->nodes[folder].folder) return false;
    bool found = Matches(mask, ".");  // an existing folder's "." matches "*.*"
    for (const std::string& name : fs->ChildrenOf(folder)) {
        if (!Matches(mask, name)) continue;
        const Node& n = fs->nodes[folder + "\\" + name];
        FolderEntry e;
        e.name = name;
        e.folder = n.folder;
        e.link = n.link;
        entries->push_back(e);
        found = true;
    }
    // The result is true when "." or any child matched, and false for an empty match.
    return found;
}
// As Wine answers: asked with a closing "\", a link reports its target, a
// plain folder.
bool IsLink(void* c, const std::string& p)
{
    auto* fs = static_cast<FakeFs*>(c);
    if (!p.empty() && p.back() == '\\') return false;
    auto it = fs->nodes.find(p);
    return it != fs->nodes.end() && it->second.link;
}
// Folders, folder links included, and read-only files cannot be deleted as files.
bool DeleteFileFake(void* c, const std::string& p)
{
    auto* fs = static_cast<FakeFs*>(c);
    auto it = fs->nodes.find(p);
    if (it == fs->nodes.end() || it->second.folder || it->second.readOnly) return false;
    fs->nodes.erase(it);
    return true;
}
bool RemoveFolderFake(void* c, const std::string& p)
{
    auto* fs = static_cast<FakeFs*>(c);
    std::string path = FakeFs::Trim(p);
    auto it = fs->nodes.find(path);
    // A read-only entry cannot be removed. A plain folder is removed only once it has no children,
    // while a link goes regardless.
    if (it == fs->nodes.end() || it->second.readOnly) return false;
    if (!it->second.link && !fs->ChildrenOf(path).empty()) return false;
    fs->nodes.erase(it);
    return true;
}
// Clearing read-only is what lets a forced removal delete ro.dll afterwards.
void SetNormal(void* c, const std::string& p)
{
    auto* fs = static_cast<FakeFs*>(c);
    auto it = fs->nodes.find(FakeFs::Trim(p));
    if (it != fs->nodes.end()) it->second.readOnly = false;
}

class RemoveFolderRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        ops.context = &fs;
        ops.search = Search;
        ops.isLink = IsLink;
        ops.deleteFile = DeleteFileFake;
        ops.removeFolder = RemoveFolderFake;
        ops.setNormal = SetNormal;
        fs.Folder("C:");
        fs.Folder("C:\\App");
        fs.File("C:\\App\\a.txt");
        fs.File("C:\\App\\ro.dll", true);
        fs.Folder("C:\\App\\sub");
        fs.File("C:\\App\\sub\\b.txt");
        fs.Link("C:\\App\\junction");  // points at C:\Target
        fs.Link("C:\\App\\file.lnk", false);
        fs.Folder("C:\\Target");
        fs.File("C:\\Target\\precious.txt");
    }
    FakeFs fs;
    FolderOps ops;
};

TEST_F(RemoveFolderRules, ForcedRecursiveTakesEverythingButTheLinkTarget)
{
    // Forced recursive removal returns 1 after removing the folder itself. The junction's target
    // keeps its file, and the junction was never searched.
    EXPECT_EQ(RemoveFolderWith(ops, "C:\\App\\", "*.*", 1, 1), 1);
    EXPECT_FALSE(fs.Has("C:\\App"));
    EXPECT_FALSE(fs.Has("C:\\App\\junction"));
    EXPECT_TRUE(fs.Has("C:\\Target\\precious.txt"));
    for (const std::string& s : fs.searched) EXPECT_NE(s, "C:\\App\\junction");
}

TEST_F(RemoveFolderRules, WithoutOptionsReadOnlyFilesAndSubfoldersStay)
{
    // Without a mask or options, only the deletable files at the top go: a.txt and the file link.
    // The read-only file, the subfolder and the junction stay, and the result is 0 because the
    // folder remains.
    EXPECT_EQ(RemoveFolderWith(ops, "C:\\App", "", 0, 0), 0);
    EXPECT_FALSE(fs.Has("C:\\App\\a.txt"));
    EXPECT_FALSE(fs.Has("C:\\App\\file.lnk"));
    EXPECT_TRUE(fs.Has("C:\\App\\ro.dll"));
    EXPECT_TRUE(fs.Has("C:\\App\\sub\\b.txt"));
    EXPECT_TRUE(fs.Has("C:\\App\\junction"));
}

TEST_F(RemoveFolderRules, RecursiveWithoutForcedLeavesReadOnlyFile)
{
    // Recursion removes sub, but without forced ro.dll cannot be deleted, so App stays and the
    // result is 0.
    EXPECT_EQ(RemoveFolderWith(ops, "C:\\App", "*.*", 1, 0), 0);
    EXPECT_TRUE(fs.Has("C:\\App\\ro.dll"));
    EXPECT_FALSE(fs.Has("C:\\App\\sub"));
}

TEST_F(RemoveFolderRules, PatternOnlyMatchingFiles)
{
    // The mask limits deletion to matching top-level files; files in sub are untouched without
    // recursion.
    EXPECT_EQ(RemoveFolderWith(ops, "C:\\App", "*.txt", 0, 0), 0);
    EXPECT_FALSE(fs.Has("C:\\App\\a.txt"));
    EXPECT_TRUE(fs.Has("C:\\App\\ro.dll"));
    EXPECT_TRUE(fs.Has("C:\\App\\sub\\b.txt"));
}

TEST_F(RemoveFolderRules, RefusedAndMissingFolders)
{
    for (const char* folder : {"", "C:", "C:\\", "\\", "\\\\server\\share\\", "\\\\server"})
        EXPECT_EQ(RemoveFolderWith(ops, folder, "*.*", 1, 1), 0) << folder;
    EXPECT_TRUE(fs.searched.empty());
    // A folder that does not exist gives 0 and leaves the rest of the tree alone.
    EXPECT_EQ(RemoveFolderWith(ops, "C:\\Missing", "*.*", 1, 1), 0);
    EXPECT_TRUE(fs.Has("C:\\App\\a.txt"));
}

TEST_F(RemoveFolderRules, ALinkGivenAsTheFolderIsRemovedItself)
{
    // The link is given with one backslash, with two, and with a forward slash. Every form must be
    // treated as the link itself.
    for (const char* link : {"C:\\App\\junction\\", "C:\\App\\junction\\\\", "C:\\App\\junction/"}) {
        SCOPED_TRACE(link);
        // SetUp is called again because the previous pass removed the junction; the remaining
        // nodes are re-added as well.
        SetUp();
        fs.searched.clear();
        // A link counts as empty without being listed.
        EXPECT_EQ(IsDirectoryEmptyWith(ops, link), 1);
        EXPECT_EQ(RemoveFolderWith(ops, link, "*.*", 1, 1), 1);
        EXPECT_FALSE(fs.Has("C:\\App\\junction"));
        EXPECT_TRUE(fs.Has("C:\\Target\\precious.txt"));
        EXPECT_TRUE(fs.searched.empty());  // never entered
    }
    EXPECT_EQ(IsDirectoryEmptyWith(ops, "C:\\App\\file.lnk"), 1);
}

TEST_F(RemoveFolderRules, EmptyTest)
{
    fs.Folder("C:\\Empty");
    EXPECT_EQ(IsDirectoryEmptyWith(ops, "C:\\Empty"), 1);
    EXPECT_EQ(IsDirectoryEmptyWith(ops, "C:\\Empty\\"), 1);
    // A missing folder counts as empty. A drive root and the empty string do not.
    EXPECT_EQ(IsDirectoryEmptyWith(ops, "C:\\Missing"), 1);
    EXPECT_EQ(IsDirectoryEmptyWith(ops, "C:\\App\\sub"), 0);
    EXPECT_EQ(IsDirectoryEmptyWith(ops, "C:\\App"), 0);
    EXPECT_EQ(IsDirectoryEmptyWith(ops, "C:\\"), 0);
    EXPECT_EQ(IsDirectoryEmptyWith(ops, ""), 0);
    EXPECT_EQ(RemoveFolderWith(ops, "C:\\Empty", "", 0, 0), 1);  // "." is found
}

}  // namespace
