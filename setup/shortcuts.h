// Shell links, the start-menu entries and the uninstall entry in the
// system's list of installed software.
#pragma once
#include <cstdint>
#include <string>

#include "registry_keys.h"

struct InstallState;
struct SetupIo;

// Writes one .lnk file through the shell's link object (COM around it).
// iconPath "|" = the target; iconIndex -1 = 0. 1 when the link object and its
// file interface were had (the save was asked for), else 0. Windows only.
int CreateShortcut(const std::string& target, const std::string& linkPath, const std::string& workingFolder,
                   const std::string& arguments, int32_t showState, const std::string& description, int32_t hotkey,
                   const std::string& iconPath, int32_t iconIndex);

// The start-menu folder below the user's Programs menu for a folder text
// relative to it: "" and "\" (and any text of separators only) mean the
// default, ProgExe up to its first "." (else ProgLink, else Titel); so does a
// text that would lead out of the menu ("..", a drive) or holds characters
// no folder name may hold. Ends in "\". "" when there is no Programs folder
// or no usable name at all.
std::string StartMenuFolder(const InstallState& state, const std::string& programs, const std::string& folder);

// Makes the start-menu folder and the links of setup.ini's group StartMenue
// (program, extra program, help, homepage, uninstaller) through
// io.createShortcut; sets state.startMenuDir and state.startMenuLinks. 0.
int CreateStartMenuEntries(InstallState& state, const SetupIo& io, const std::string& folder);

// The uninstall entry's key below kUninstallParent: the GUID, else the link name.
std::string UninstallEntryName(const std::string& guid, const std::string& linkName);

// Writes the seven values of the uninstall entry (HKEY_LOCAL_MACHINE) in
// their order; the uninstall command is put in double quotes. 0.
int WriteUninstallEntry(const InstallState& state, const SetupIo& io, const std::string& linkName,
                        const std::string& displayName, const std::string& publisher, const std::string& web,
                        const std::string& contact, const std::string& displayIcon,
                        const std::string& uninstallCommand);
