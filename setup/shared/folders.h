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
// The shell's codes of the two Programs menus (CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS).
constexpr int kFolderPrograms = 2;
constexpr int kFolderCommonPrograms = 23;

// The folder of a code, ending in "\", or "" when it cannot be found.
std::string SpecialFolder(int code);

// text with a "\" appended unless it ends with one ("" gives "\").
std::string AddBackslash(const std::string& text);
// The file-name part of a path: what follows its last "\" or "/" (all of it
// when it has none). Of a program path it is the application name.
std::string FileNamePart(const std::string& path);
// What precedes the last "\" or "/" of a path, that character included (""
// when it has none).
std::string FolderPart(const std::string& path);

// Creates the folder path with every missing parent: non-zero on success.
int MakePath(const std::string& path);

// 1 when bits 16-23 of GetVersion() are not all zero, else 0.
int WindowsVersionTest();

// 1 for a drive root, a share root (\\server\share), the Windows folder or
// any folder below it, or one of the system's own folders (Program Files
// and its 32-bit twin, Common Files, ProgramData, the users folder, a
// profile, the public profile, AppData and its local, low and roaming
// folders, Documents, Downloads and the public Downloads, Desktop, the start
// menus and Programs menus, Startup, Fonts, Favorites, Saved Games, Contacts,
// Links, Searches and the like; on 64-bit Windows both program folders and
// both Common Files), else 0. Both sides are compared in their long full
// form, so a short (8.3) name of such a folder is refused as well, and by
// the folder that the name opens (the path the system gives for the opened
// folder; for a network folder its volume serial number and file index), so
// another name of it (a second drive letter for the same drive, a share of
// the drive, a link) is refused too. A folder that does not exist yet is
// judged by its nearest existing parent and the rest of its name.
int IsProtectedFolder(const std::string& fullFolder);

// The full form of a path with every existing part in its long form (a short
// 8.3 name such as C:\PROGRA~1 becomes C:\Program Files); parts that do not
// exist stay as written. "" when the system cannot make a full path.
std::string LongFullPath(const std::string& path);

// The portable halves.
// A drive ("C:", "C:\"), the root of the current drive ("\"), a server or a
// share (\\server, \\server\share\), with or without closing separators.
bool IsRootFolder(const std::string& path);
// IsRootFolder, or equal to one of the folders of the list, or equal to or
// below one of the trees, compared without regard to case and closing
// separators ("/" counts as "\").
bool IsProtectedFolderIn(const std::string& fullFolder, const std::vector<std::string>& specialFolders,
                         const std::vector<std::string>& protectedTrees = {});
// Whether path lies below folder (not folder itself), compared as above; an
// empty folder has nothing below it.
bool IsBelowFolder(const std::string& path, const std::string& folder);
// A full path and each of its parents, nearest first, up to its root: the
// path without closing separators ("/" as "\"), then its parents; the root
// itself as "C:\" or "\\server\share\" (a root gives only itself). Empty for
// a path that is no drive or share path.
std::vector<std::string> FolderAndParents(const std::string& fullPath);
// The folder of the program in a registered open command: its path up to
// and including the path's last "\" or "/". The path is what stands between
// the quotes of a command that begins with one ("<path>" "%1"), else the
// text up to its first ".exe" that ends it or is followed by a blank or tab
// (C:\Program Files\X\x.exe %1). "" when no path is found that way or the
// path has no folder.
std::string FolderOfOpenCommand(const std::string& command);
