/*
 * Computes what the wizard shows without any window. WizardPages holds the current page, one
 * visibility flag per control and the header's text slots. WizardPagesStart resets it, and
 * WizardPageForward and WizardPageBack move one page, skipping the licence and information pages
 * when they have no text; the window side applies the flags. The folder-field rules compare
 * backslash-separated components. The start-menu part scans both Programs menus through a lister
 * callback, sorts the relative paths so each folder precedes its sub-folders, turns them into
 * levelled tree entries and maps paths to tree positions and back.
 */
#include "wizard_rules.h"

#include <algorithm>
#include <cstring>

#include "folders.h"

// ---- Pages ----------------------------------------------------------------

namespace {

void Show(WizardPages& p, std::initializer_list<int> controls, bool visible)
{
    // Only the listed flags change and every other control keeps its flag, so each page step must
    // hide what the page it leaves had shown.
    for (int c : controls) p.visible[c] = visible;
}

void Header(WizardPages& p, SetupText title, SetupText subtitle)
{
    p.titleSlot = title;
    p.subtitleSlot = subtitle;
}

// The install page in place of the header and the current page container.
void ShowInstallPage(WizardPages& p)
{
    Show(p, {kCtlHeader}, false);
    Show(p, {kCtlInstallPage, kCtlSplash, kCtlInstall}, true);
    Show(p, {kCtlNext}, false);
}

void ShowWelcomePage(WizardPages& p)
{
    Show(p, {kCtlHeader}, false);
    Show(p, {kCtlWelcomePage, kCtlSplash}, true);
    Show(p, {kCtlBack}, false);
}

}  // namespace

void WizardPagesStart(WizardPages& p, bool licence, bool readme)
{
    // Everything resets first: the page goes to welcome, every flag is hidden, Next is enabled and
    // accepted is cleared.
    p = WizardPages{};
    p.licence = licence;
    p.readme = readme;
    Show(p, {kCtlWelcomePage, kCtlSplash, kCtlNext, kCtlCancel}, true);
}

void WizardPageForward(WizardPages& p)
{
    // The page number moves first, and the switch handles the page arrived at. Without licence
    // text, 2 becomes 3; without readme text, 4 becomes 5. Forward from the install page reaches
    // 6, which is pulled back to 5 with the view unchanged.
    p.page = static_cast<int8_t>(p.page + 1);
    switch (p.page) {
        case kPageLicence:
            Show(p, {kCtlWelcomePage, kCtlSplash}, false);
            Show(p, {kCtlHeader, kCtlBack}, true);
            if (p.licence) {
                Show(p, {kCtlLicencePage}, true);
                // Next follows the Accept choice, so it stays off until the licence is accepted.
                p.nextEnabled = p.accepted;
                Header(p, kTextLicenceTitle, kTextLicenceMessage);
            } else {
                p.page = kPageSettings;
                Show(p, {kCtlSettingsPage}, true);
                Header(p, kTextSettingsTitle, kTextSettingsMessage);
            }
            break;
        case kPageSettings:
            Show(p, {kCtlLicencePage}, false);
            Show(p, {kCtlSettingsPage}, true);
            Header(p, kTextSettingsTitle, kTextSettingsMessage);
            break;
        case kPageInformation:
            Show(p, {kCtlSettingsPage}, false);
            if (p.readme) {
                Show(p, {kCtlInformationPage}, true);
                Header(p, kTextInformationTitle, kTextInformationMessage);
            } else {
                p.page = kPageInstall;
                ShowInstallPage(p);
            }
            break;
        case kPageInstall:
            Show(p, {kCtlInformationPage}, false);
            ShowInstallPage(p);
            break;
        default:
            p.page = kPageInstall;
            break;
    }
}

void WizardPageBack(WizardPages& p)
{
    // Same scheme backwards. Back from welcome reaches 0, which is pulled back to 1 with the view
    // unchanged.
    p.page = static_cast<int8_t>(p.page - 1);
    switch (p.page) {
        case kPageWelcome:
            Show(p, {kCtlLicencePage}, false);
            ShowWelcomePage(p);
            // Back to welcome re-enables Next, which the licence page may have turned off.
            p.nextEnabled = true;
            break;
        case kPageLicence:
            Show(p, {kCtlSettingsPage}, false);
            if (p.licence) {
                Show(p, {kCtlLicencePage}, true);
                Header(p, kTextLicenceTitle, kTextLicenceMessage);
            } else {
                // With no licence, Back from settings lands on welcome.
                p.page = kPageWelcome;
                ShowWelcomePage(p);
            }
            break;
        case kPageSettings:
            Show(p, {kCtlInformationPage}, false);
            Show(p, {kCtlSettingsPage}, true);
            Header(p, kTextSettingsTitle, kTextSettingsMessage);
            break;
        case kPageInformation:
            Show(p, {kCtlInstallPage, kCtlSplash, kCtlInstall}, false);
            // Leaving the install page restores Next, Cancel and the header that ShowInstallPage
            // hid.
            Show(p, {kCtlNext, kCtlCancel, kCtlHeader}, true);
            if (p.readme) {
                Show(p, {kCtlInformationPage}, true);
            } else {
                p.page = kPageSettings;
                Show(p, {kCtlSettingsPage}, true);
                Header(p, kTextSettingsTitle, kTextSettingsMessage);
            }
            break;
        default:
            p.page = kPageWelcome;
            break;
    }
}

// ---- Folder fields ----------------------------------------------------------

std::vector<std::string> PathComponents(const std::string& path)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    // The loop runs up to i == size so the piece after the last backslash is taken. Empty pieces
    // from leading, trailing or doubled backslashes are dropped, so "\a\\b\" gives {"a","b"}.
    while (i <= path.size()) {
        std::size_t end = path.find('\\', i);
        if (end == std::string::npos) end = path.size();
        if (end > i) out.push_back(path.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

bool PathContainsComponents(const std::string& path, const std::string& part, bool allowEmpty)
{
    const auto want = PathComponents(part);
    if (want.empty()) return allowEmpty;
    const auto have = PathComponents(path);
    // The wanted components must follow each other: "C:\P\App" contains "P\App" but not "App\P",
    // and case counts.
    return std::search(have.begin(), have.end(), want.begin(), want.end()) != have.end();
}

bool PathEndsWithComponent(const std::string& path, const std::string& name)
{
    if (name.empty()) return true;
    const auto have = PathComponents(path);
    // A path with no components never ends in a non-empty name.
    return !have.empty() && have.back() == name;
}

namespace {
std::string JoinFolder(const std::string& folder, const std::string& name) { return AddBackslash(folder) + name; }
}  // namespace

std::string InstallFolderRule(const std::string& field, const std::string& programFolderName)
{
    const std::string t = AddBackslash(field);
    // Adds the program folder unless its components already occur anywhere. Field "C:\Programs"
    // with name "App" gets "App" joined on, while "C:\App\Old" stays as typed. An empty name gives
    // AddBackslash(field).
    if (!PathContainsComponents(t, programFolderName, false)) return t + programFolderName;
    return field;
}

std::string InstallFolderChangeRule(const std::string& chosen, const std::string& programFolderName)
{
    if (chosen.empty()) return "";
    // Only the last component is checked here: "D:\App" is kept, while "D:\Tools" becomes
    // "D:\Tools" joined with "App".
    if (PathEndsWithComponent(chosen, programFolderName)) return chosen;
    return JoinFolder(chosen, programFolderName);
}

std::string StartMenuFolderRule(const std::string& field, const std::string& proposal)
{
    // An empty field takes the proposal. A field holding the proposal's components in a row, or
    // any field when the proposal is empty, stays as it is; otherwise the proposal is appended.
    if (field.empty()) return proposal;
    if (PathContainsComponents(field, proposal, true)) return field;
    return JoinFolder(field, proposal);
}

std::string StartMenuChangeRule(const std::string& chosen, const std::string& proposal)
{
    if (chosen.empty()) return "";
    const std::size_t cut = proposal.rfind('\\');
    // Only the proposal's last component is joined: proposal "Group\App" and chosen "X" give "X"
    // joined with "App". A proposal ending in "\" has an empty last part, and chosen is then kept.
    const std::string last = cut == std::string::npos ? proposal : proposal.substr(cut + 1);
    if (PathEndsWithComponent(chosen, last)) return chosen;
    return JoinFolder(chosen, last);
}

// ---- Start-menu folders and the tree ----------------------------------------

int ListContains(const std::string& text, const std::vector<std::string>& list)
{
    return std::find(list.begin(), list.end(), text) != list.end() ? 1 : 0;
}

int ScanFolders(const std::string& folder, std::vector<std::string>& list, const std::string& base, FolderLister lister,
                void* context, int depth)
{
    // The depth limit stops the scan even when the lister reports a folder loop.
    if (depth >= kMaxScanDepth) return 0;
    const std::string f = AddBackslash(folder);
    for (const std::string& name : lister(context, f)) {
        if (name.empty() || name == "." || name == "..") continue;
        // Sub-folders are added before their parent, so deeper paths come first. The base prefix
        // is cut when present. A path already listed, such as one found in both menus, is kept
        // once; the linear search makes this quadratic in the number of folders.
        ScanFolders(f + name, list, base, lister, context, depth + 1);
        const std::string full = f + name;
        const std::string relative = full.compare(0, base.size(), base) == 0 ? full.substr(base.size()) : full;
        if (!ListContains(relative, list)) list.push_back(relative);
    }
    return 0;
}

namespace {

int CompareFolded(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        // Only ASCII A-Z are folded; other bytes compare as unsigned values.
        if (x != y) return x < y ? -1 : 1;
    }
    // A prefix sorts before the longer text.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

bool StartMenuOrder(const std::string& a, const std::string& b)
{
    const auto ca = PathComponents(a), cb = PathComponents(b);
    const std::size_t n = std::min(ca.size(), cb.size());
    for (std::size_t i = 0; i < n; ++i) {
        int c = CompareFolded(ca[i], cb[i]);
        // Components equal but for case still get a fixed order by their exact bytes: "A" comes
        // before "a".
        if (c == 0 && ca[i] != cb[i]) c = ca[i] < cb[i] ? -1 : 1;
        if (c != 0) return c < 0;
    }
    // When all shared components are equal, fewer components come first: "A" before "A\B", and
    // "A\B" before "B".
    return ca.size() < cb.size();
}

}  // namespace

void SortStartMenuFolders(std::vector<std::string>& list)
{
    // stable_sort keeps identical paths in their input order.
    std::stable_sort(list.begin(), list.end(), StartMenuOrder);
}

void CollectStartMenuFoldersFrom(const std::string& userMenu, const std::string& commonMenu,
                                 std::vector<std::string>& list, FolderLister lister, void* context)
{
    list.clear();
    // The user menu is scanned first, and a relative path it already has is not added again from
    // the common menu.
    if (!userMenu.empty()) ScanFolders(userMenu, list, userMenu, lister, context);
    if (!commonMenu.empty()) ScanFolders(commonMenu, list, commonMenu, lister, context);
    SortStartMenuFolders(list);
}

std::vector<TreeEntry> TreeEntriesOf(const std::vector<std::string>& list)
{
    std::vector<TreeEntry> out;
    for (const std::string& path : list) {
        TreeEntry e;
        // Text is the last component and level is the backslash count: "A\B\C" gives "C" at level
        // 2.
        const std::size_t cut = path.rfind('\\');
        e.text = cut == std::string::npos ? path : path.substr(cut + 1);
        e.level = static_cast<int>(std::count(path.begin(), path.end(), '\\'));
        out.push_back(e);
    }
    return out;
}

int FindTreeItemIn(const std::vector<TreeEntry>& items, const std::string& path)
{
    if (items.empty()) return -1;
    std::vector<std::string> parts;
    std::size_t i = 0;
    for (;;) {
        std::size_t end = path.find('\\', i);
        // Splits at every backslash and, unlike PathComponents, keeps empty parts.
        parts.push_back(path.substr(i, end == std::string::npos ? std::string::npos : end - i));
        if (end == std::string::npos) break;
        i = end + 1;
    }
    std::size_t k = 0;
    int d = 0, r = -1;
    // Walks the sorted entries with d as the depth sought. Deeper entries (inside a non-matching
    // sibling) are skipped, a shallower one ends the search because the matched parent's children
    // are over, and a match moves one level down. Items A(0), B(1), C(0) with path "A\X" give 0: A
    // matches, B does not, and C ends the walk.
    for (std::size_t n = 0; n < items.size(); ++n) {
        const int l = items[n].level;
        if (l > d) continue;
        if (l < d) break;
        if (items[n].text == parts[k]) {
            r = static_cast<int>(n);
            ++k;
            ++d;
            if (k >= parts.size()) break;
        }
    }
    return r;
}

std::string TreePathOf(const std::vector<TreeEntry>& items, int index)
{
    // Any index outside the list, -1 included, gives "".
    if (index < 0 || index >= static_cast<int>(items.size())) return "";
    std::string t = items[static_cast<std::size_t>(index)].text;
    int l = items[static_cast<std::size_t>(index)].level;
    // Each earlier entry with a lower level is the nearest ancestor of the part built so far:
    // items A(0), B(1), C(2) with index 2 give "A\B\C".
    for (int i = index - 1; i >= 0 && l > 0; --i) {
        const TreeEntry& e = items[static_cast<std::size_t>(i)];
        if (e.level < l) {
            t = e.text + "\\" + t;
            l = e.level;
        }
    }
    return t;
}
