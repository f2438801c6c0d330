// The wizard's rules that need no window: page navigation as a state of
// visible controls, the four folder-field rules, and the start-menu folder
// list and tree.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "text_slots.h"
#include "wizard_controls.h"

// ---- Pages ----------------------------------------------------------------

// Controls whose visibility the page logic changes.
constexpr WizardControl kPageControls[] = {
    kCtlHeader,          kCtlBack,        kCtlNext,         kCtlCancel,      kCtlInstall, kCtlFinish,
    kCtlInformationPage, kCtlLicencePage, kCtlSettingsPage, kCtlWelcomePage, kCtlSplash,  kCtlInstallPage};

// The pages in their order.
enum WizardPage : int8_t {
    kPageWelcome = 1,
    kPageLicence = 2,
    kPageSettings = 3,
    kPageInformation = 4,
    kPageInstall = 5,
};

struct WizardPages {
    int8_t page = kPageWelcome;               // a WizardPage
    bool licence = false;                     // the licence editor holds text
    bool readme = false;                      // the information editor holds text
    bool accepted = false;                    // kCtlAccept is selected
    bool nextEnabled = true;                  // kCtlNext
    SetupText titleSlot = kTextLicenceTitle;  // the header's texts
    SetupText subtitleSlot = kTextLicenceMessage;
    bool visible[kWizardControlCount] = {};
};

// The first view: the welcome page, the splash area, Next and Cancel.
void WizardPagesStart(WizardPages& p, bool licence, bool readme);
void WizardPageForward(WizardPages& p);
void WizardPageBack(WizardPages& p);

// ---- Folder fields ----------------------------------------------------------

// The non-empty components of a path split at backslashes.
std::vector<std::string> PathComponents(const std::string& path);
// Whether the components of part occur, in a row and exactly (case
// included), among the components of path. An empty part counts as
// contained only when allowEmpty is set.
bool PathContainsComponents(const std::string& path, const std::string& part, bool allowEmpty);
// Whether the last component of path equals name exactly (an empty name:
// always).
bool PathEndsWithComponent(const std::string& path, const std::string& name);

// The install-folder field lost the focus: its new text.
std::string InstallFolderRule(const std::string& field, const std::string& programFolderName);
// The folder browser chose a folder ("" = cancelled): the field's new text,
// or "" when nothing changes.
std::string InstallFolderChangeRule(const std::string& chosen, const std::string& programFolderName);
// The start-menu field lost the focus: its new text.
std::string StartMenuFolderRule(const std::string& field, const std::string& proposal);
// The start-menu chooser returned chosen ("" = closed): the field's new text,
// or "" when nothing changes.
std::string StartMenuChangeRule(const std::string& chosen, const std::string& proposal);

// ---- Start-menu folders and the tree ----------------------------------------

// 1 when an element of list equals text exactly, else 0.
int ListContains(const std::string& text, const std::vector<std::string>& list);

// The sub-folder names of a folder (ending in "\"), without "." and "..",
// without links (junctions, symbolic links) and without files.
using FolderLister = std::vector<std::string> (*)(void* context, const std::string& folder);

// Folders below this depth are not scanned: a loop of links that the lister
// could not tell from folders still ends.
constexpr int kMaxScanDepth = 24;

// Adds the paths, relative to base, of every folder below folder to list
// (the deeper ones first, each path once). Returns 0.
int ScanFolders(const std::string& folder, std::vector<std::string>& list, const std::string& base, FolderLister lister,
                void* context, int depth = 0);

// Sorts start-menu paths component by component: components compared
// byte-wise with A-Z taken as a-z (the exact bytes break ties), a folder
// before its sub-folders and those before the next sibling.
void SortStartMenuFolders(std::vector<std::string>& list);

// The list of both Programs menus ("" = not found), sorted.
void CollectStartMenuFoldersFrom(const std::string& userMenu, const std::string& commonMenu,
                                 std::vector<std::string>& list, FolderLister lister, void* context);

struct TreeEntry {
    std::string text;
    int level = 0;
};

// One tree entry per path: the last component at the level given by the
// number of backslashes.
std::vector<TreeEntry> TreeEntriesOf(const std::vector<std::string>& list);
// The position of the item that matches path as deep as it exists, or -1.
int FindTreeItemIn(const std::vector<TreeEntry>& items, const std::string& path);
// The path of the item at position index ("" for -1).
std::string TreePathOf(const std::vector<TreeEntry>& items, int index);
