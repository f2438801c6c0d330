// The wizard's window-free rules: page navigation, the folder fields, and the
// start-menu folder list and tree.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "wizard_rules.h"

namespace {

// ---- Pages -----------------------------------------------------------------------

// The visible page controls, as a compact text ("1 5 6 7 16" ...).
std::string Visible(const WizardPages& p)
{
    // The text is built by walking kPageControls in that array's order, not the order the controls
    // were shown; an empty string means none of the listed controls is visible.
    std::string out;
    for (int id : kPageControls)
        if (p.visible[id]) out += (out.empty() ? "" : " ") + std::to_string(id);
    return out;
}

// One move and the state expected right after it; a title of 0 means the header slot is not
// checked for that step.
struct PageStep {
    char move;  // 'N' next, 'B' back, 'A' accept, 'D' decline
    int page;
    const char* visible;
    bool next;
    int title;
};

// Every walk starts on the welcome page with the same four controls, whatever the licence and
// readme flags are. 'A' and 'D' set accepted and nextEnabled directly, as the licence radio
// buttons would, without calling the navigation functions.
void Walk(bool licence, bool readme, const std::vector<PageStep>& steps)
{
    WizardPages p;
    WizardPagesStart(p, licence, readme);
    EXPECT_EQ(Visible(p), "6 7 26 30");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const PageStep& s = steps[i];
        if (s.move == 'N') WizardPageForward(p);
        if (s.move == 'B') WizardPageBack(p);
        if (s.move == 'A') p.accepted = p.nextEnabled = true;
        if (s.move == 'D') p.accepted = p.nextEnabled = false;
        // The trace is set after the move, so a failed expectation names the step index and its
        // move letter.
        SCOPED_TRACE("step " + std::to_string(i) + " " + s.move);
        EXPECT_EQ(p.page, s.page);
        EXPECT_EQ(Visible(p), s.visible);
        EXPECT_EQ(p.nextEnabled, s.next);
        if (s.title) {
            EXPECT_EQ(p.titleSlot, s.title);
        }
    }
}

// With both flags off, pages 2 and 4 are passed over in both directions: 1 -> 3 -> 5, then 5 -> 3
// -> 1.
TEST(WizardPages, WithoutLicenceAndReadmeBothPagesArePassedOverBothWays)
{
    Walk(false, false,
         {
             {'N', 3, "1 5 6 7 16", true, 22},
             {'N', 5, "5 7 8 30 31", true, 0},
             {'B', 3, "1 5 6 7 16", true, 22},
             {'B', 1, "6 7 26 30", true, 0},
         });
}

// Arriving on page 2 disables Next until the licence is accepted, and going back to page 1 enables
// it again. Returning to page 2 from page 3 leaves Next as it was.
TEST(WizardPages, LicenceNeedsAcceptingAndBackToWelcomeEnablesNext)
{
    Walk(true, false,
         {
             {'N', 2, "1 5 6 7 12", false, 18},
             {'A', 2, "1 5 6 7 12", true, 18},
             {'D', 2, "1 5 6 7 12", false, 18},
             {'B', 1, "6 7 26 30", true, 0},
             {'N', 2, "1 5 6 7 12", false, 18},
             {'A', 2, "1 5 6 7 12", true, 18},
             {'N', 3, "1 5 6 7 16", true, 22},
             {'B', 2, "1 5 6 7 12", true, 18},  // Next keeps its state
         });
}

// The readme page sits at 4, between settings (3) and install (5), and keeps header slot 28 when
// it is reached again with Back.
TEST(WizardPages, ReadmePageBetweenSettingsAndInstall)
{
    Walk(false, true,
         {
             {'N', 3, "1 5 6 7 16", true, 22},
             {'N', 4, "1 5 6 7 10", true, 28},
             {'N', 5, "5 7 8 30 31", true, 0},
             {'B', 4, "1 5 6 7 10", true, 28},  // header still T28
             {'B', 3, "1 5 6 7 16", true, 22},
         });
}

// Back on page 1 and Forward on page 5 leave the page where it is; page 5 is set directly here,
// without its controls.
TEST(WizardPages, OutOfRangeMovesStayOnTheEndPages)
{
    WizardPages p;
    WizardPagesStart(p, false, false);
    WizardPageBack(p);
    EXPECT_EQ(p.page, 1);
    EXPECT_EQ(Visible(p), "6 7 26 30");
    p.page = 5;
    WizardPageForward(p);
    EXPECT_EQ(p.page, 5);
}

// ---- Folder rules --------------------------------------------------------------------

TEST(WizardFolderRules, InstallFolderFieldComparesWholeComponents)
{
    const struct {
        const char* field;
        const char* name;
        const char* result;
    } cases[] = {
        {"C:\\Apps", "Tool", "C:\\Apps\\Tool"},
        {"C:\\Apps\\Tool\\Bin", "Tool", "C:\\Apps\\Tool\\Bin"},
        {"C:\\Apps\\tool", "Tool", "C:\\Apps\\tool\\Tool"},  // exact case
        {"C:\\Tools", "Tool", "C:\\Tools\\Tool"},            // not a substring test
        {"D:\\MyToolbox\\", "Tool", "D:\\MyToolbox\\Tool"},
        {"C:\\Apps\\Tool", "Tool", "C:\\Apps\\Tool"},
        {"C:\\Apps\\", "", "C:\\Apps\\"},  // no name: only the backslash
        {"", "Tool", "\\Tool"},            // caught by the install-folder check
        {"C:\\Program Files\\My Tool", "My Tool", "C:\\Program Files\\My Tool"},
    };
    // The field text printed on a failure identifies the case.
    for (const auto& c : cases) EXPECT_EQ(InstallFolderRule(c.field, c.name), c.result) << c.field;
}

// An empty choice means the browser was cancelled, and the result stays empty. Otherwise the name
// is appended unless the chosen folder's last component already equals it; "D:\Tool\" keeps its
// backslash, while "D:\MyTool\" gets the name.
TEST(WizardFolderRules, FolderBrowserChoice)
{
    const struct {
        const char* chosen;
        const char* name;
        const char* result;
    } cases[] = {
        {"D:\\Data\\", "Tool", "D:\\Data\\Tool"},
        {"D:\\Tool\\", "Tool", "D:\\Tool\\"},
        {"D:\\MyTool\\", "Tool", "D:\\MyTool\\Tool"},
        {"D:\\Tool", "Tool", "D:\\Tool"},
        {"D:\\Data", "Tool", "D:\\Data\\Tool"},
        {"", "Tool", ""},  // cancelled: nothing changes
        {"D:\\Data\\", "", "D:\\Data\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(InstallFolderChangeRule(c.chosen, c.name), c.result) << c.chosen;
}

// An empty field takes the proposal. The field is kept when the proposal's components appear in it
// consecutively and in order. "Tool\Company" holds both names in reverse order, so the proposal is
// appended to it.
TEST(WizardFolderRules, StartMenuFieldAndChooserChoice)
{
    const struct {
        const char* field;
        const char* proposal;
        const char* result;
    } fieldCases[] = {
        {"", "Company\\Tool", "Company\\Tool"},
        {"Company\\Tool", "Company\\Tool", "Company\\Tool"},
        {"Mine\\Company\\Tool\\X", "Company\\Tool", "Mine\\Company\\Tool\\X"},
        {"Mine", "Company\\Tool", "Mine\\Company\\Tool"},
        {"Company\\Tools", "Company\\Tool", "Company\\Tools\\Company\\Tool"},
        {"Tool\\Company", "Company\\Tool", "Tool\\Company\\Company\\Tool"},  // components in a row
        {"Anything", "", "Anything"},
    };
    for (const auto& c : fieldCases) EXPECT_EQ(StartMenuFolderRule(c.field, c.proposal), c.result) << c.field;

    // The chooser adds only the proposal's last component ("Tool" from "Company\Tool"), and skips
    // it when the chosen folder already ends with it. A proposal ending in "\" has an empty last
    // component, so nothing is added.
    const struct {
        const char* chosen;
        const char* proposal;
        const char* result;
    } chooserCases[] = {
        {"Games", "Company\\Tool", "Games\\Tool"},
        {"Games\\Tool", "Company\\Tool", "Games\\Tool"},
        {"Games\\MyTool", "Company\\Tool", "Games\\MyTool\\Tool"},
        {"Games\\", "Tool", "Games\\Tool"},
        {"Games", "Company\\", "Games"},  // proposal ends in "\": nothing to add
        {"", "Tool", ""},
    };
    for (const auto& c : chooserCases) EXPECT_EQ(StartMenuChangeRule(c.chosen, c.proposal), c.result) << c.chosen;
}

// ---- Start-menu folders --------------------------------------------------------------------

// A folder tree in memory: folder path (ending in "\") -> sub-folder names.
struct FakeFolders {
    // The keys include the trailing backslash; calls counts every List call, which the depth test
    // checks.
    std::map<std::string, std::vector<std::string>> subs;
    int calls = 0;
    // The context pointer carries the fake. A folder missing from the map yields an empty list, so
    // a leaf and an absent menu look the same to the scan.
    static std::vector<std::string> List(void* c, const std::string& folder)
    {
        auto* f = static_cast<FakeFolders*>(c);
        ++f->calls;
        auto it = f->subs.find(folder);
        return it == f->subs.end() ? std::vector<std::string>{} : it->second;
    }
};

// Names present in both menus, such as Tools and Tools\Sub, appear once, and the stale entry shows
// that the list is replaced. Sorting goes by components and ignores case: "Tools\Other" comes
// before "Tools 2" although '\' sorts after ' ' byte by byte.
TEST(StartMenuFolders, BothMenusMergedOnceAndSortedByComponents)
{
    FakeFolders f;
    f.subs["U:\\"] = {"Tools", "Tools 2", "accessories", "Games"};
    f.subs["U:\\Tools\\"] = {"Sub"};
    f.subs["U:\\accessories\\"] = {"Zeta", "alpha"};
    f.subs["A:\\"] = {"Tools", "Tools-x", "Zed"};
    f.subs["A:\\Tools\\"] = {"Sub", "Other"};
    std::vector<std::string> list = {"stale"};
    CollectStartMenuFoldersFrom("U:\\", "A:\\", list, FakeFolders::List, &f);
    EXPECT_EQ(list, (std::vector<std::string>{"accessories", "accessories\\alpha", "accessories\\Zeta", "Games",
                                              "Tools", "Tools\\Other", "Tools\\Sub", "Tools 2", "Tools-x", "Zed"}));
    // The tree from that list: each folder's children follow it.
    const auto items = TreeEntriesOf(list);
    // Tree items follow the list order, so index 6 is the seventh list entry; index -1 gives an
    // empty path.
    EXPECT_EQ(TreePathOf(items, 6), "Tools\\Sub");
    EXPECT_EQ(TreePathOf(items, 7), "Tools 2");
    EXPECT_EQ(TreePathOf(items, -1), "");
}

// The empty user-menu path is skipped. "tools" and "Tools" both stay, each with its own children,
// and the upper-case one comes first. ListContains matches exact case and returns 1 or 0.
TEST(StartMenuFolders, MissingMenuSkippedAndSameNameOtherCaseKept)
{
    FakeFolders f;
    f.subs["A:\\"] = {"tools", "Tools"};
    f.subs["A:\\tools\\"] = {"b"};
    f.subs["A:\\Tools\\"] = {"a"};
    std::vector<std::string> list;
    CollectStartMenuFoldersFrom("", "A:\\", list, FakeFolders::List, &f);
    EXPECT_EQ(list, (std::vector<std::string>{"Tools", "Tools\\a", "tools", "tools\\b"}));
    EXPECT_EQ(ListContains("Tools", list), 1);
    EXPECT_EQ(ListContains("TOOLS", list), 0);
}

TEST(StartMenuFolders, ScanStopsAtTheDepthLimitOnALoop)
{
    // A folder that contains itself under another name, as a link loop would.
    FakeFolders f;
    std::string path = "M:\\";
    f.subs[path] = {"loop"};
    // This builds 101 nested levels, each listing "loop", so only the depth limit can end the
    // scan.
    for (int i = 0; i < 100; ++i) {
        path += "loop\\";
        f.subs[path] = {"loop"};
    }
    std::vector<std::string> list;
    // The scan returns 0 after exactly kMaxScanDepth List calls, with one entry per level. The
    // last entry is the top-level "loop", so deeper entries are pushed before their parents.
    EXPECT_EQ(ScanFolders("M:", list, "M:\\", FakeFolders::List, &f), 0);
    EXPECT_EQ(static_cast<int>(list.size()), kMaxScanDepth);
    EXPECT_EQ(f.calls, kMaxScanDepth);
    EXPECT_EQ(list.back(), "loop");  // deeper folders first
}

// FindTreeItemIn returns the deepest item along the path that exists. "Acc\Missing" and the
// differently cased "Acc\tools" stop at Acc (0), an unknown first component gives -1, and a
// trailing backslash is ignored. "Games\Tools\More" stops at 5, while an empty path or an empty
// item list gives -1.
TEST(StartMenuTree, FindsThePathAsDeepAsItExists)
{
    const std::vector<std::string> list = {"Acc",      "Acc\\Tools", "Acc\\Tools\\Deep",
                                           "Acc\\Zip", "Games",      "Games\\Tools"};
    const auto items = TreeEntriesOf(list);
    const struct {
        const char* path;
        int found;
    } cases[] = {
        {"Acc\\Tools", 1},         {"Acc\\Tools\\Deep", 2}, {"Acc\\Missing", 0}, {"Acc\\tools", 0},
        {"Nothing\\Tools", -1},    {"Games\\Tools", 5},     {"Acc\\Zip\\", 3},   {"", -1},
        {"Games\\Tools\\More", 5},
    };
    for (const auto& c : cases) EXPECT_EQ(FindTreeItemIn(items, c.path), c.found) << c.path;
    EXPECT_EQ(FindTreeItemIn({}, "Acc"), -1);
    EXPECT_EQ(TreePathOf(items, 2), "Acc\\Tools\\Deep");
    EXPECT_EQ(TreePathOf(items, 4), "Games");
}

}  // namespace
