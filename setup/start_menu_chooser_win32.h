// The start-menu chooser (window 2): the folders of both Programs menus as a
// tree (kCtlChooserTree) with an Apply button (kCtlChooserApply), shown
// modal over the wizard by the settings page's second Change button.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct SetupIo;
struct SetupTexts;

// Shows the chooser over owner (disabled meanwhile) with the folder named by
// current selected as deep as it exists, and waits for Apply or a close: the
// selected folder; "" when the chooser was closed or cannot be made; current
// when Apply found nothing selected (after a box that says so).
std::string ChooseStartMenuFolder(HWND owner, const std::string& current, const SetupTexts& texts, const SetupIo& io);

// The chooser's window with an empty tree, hidden, centred over owner (the
// screen when there is none); nullptr when it cannot be made.
HWND OpenFolderWindow(HWND owner, const SetupTexts& texts);
// Both Programs menus' sub-folders, sorted (see CollectStartMenuFoldersFrom).
void CollectStartMenuFolders(std::vector<std::string>& list);
// The open chooser's tree: the position of the item that matches path as
// deep as it exists (-1 for none), and the path of the selected item ("").
int FindTreeItemByPath(const std::string& path);
std::string SelectedTreePath();
