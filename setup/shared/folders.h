// Folders: the system's special folders by code, the path helpers, the
// Windows version test and the protected-folder rule.
#pragma once
#include <string>
#include <vector>

// Own folder codes besides the shell's CSIDL values.
constexpr int kFolderSystem = -2;
constexpr int kFolderWindows = -3;
constexpr int kFolderQuickLaunch = -5;
constexpr int kFolderProgramFiles = -6;
constexpr int kFolderOrvelle = -7;

// The folder of a code, ending in "\", or "" when it cannot be found.
std::string SpecialFolder(int code);

// text with a "\" appended unless it ends with one ("" gives "\").
std::string AddBackslash(const std::string& text);

// Creates the folder path with every missing parent: non-zero on success.
int MakePath(const std::string& path);

// 1 when bits 16-23 of GetVersion() are not all zero, else 0.
int WindowsVersionTest();

// 1 for a drive root, a share root (\\server\share) or one of the special
// folders (Program Files, Windows, System, Common Files, AppData, Documents,
// Desktop, Programs, Startup, Fonts; on 64-bit Windows both program folders
// and both Common Files), else 0.
int IsProtectedFolder(const std::string& fullFolder);

// The portable halves.
// A drive ("C:", "C:\"), the root of the current drive ("\"), a server or a
// share (\\server, \\server\share\), with or without closing separators.
bool IsRootFolder(const std::string& path);
// IsRootFolder, or equal to one of the folders of the list, compared without
// regard to case and closing separators ("/" counts as "\").
bool IsProtectedFolderIn(const std::string& fullFolder, const std::vector<std::string>& specialFolders);
// The folder of the program in an open command of the form
// "<path>" "%1": the path between the first character and the last six,
// up to and including its last "\" or "/"; "" when the command is too short
// or the path has no folder.
std::string FolderOfOpenCommand(const std::string& command);
