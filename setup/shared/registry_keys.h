// The registry places that the installer and the uninstaller share: the
// predefined roots as numbers (the values of HKEY_CLASSES_ROOT and on, as
// tasks and records name them; registry_win32.h turns them into handles),
// the tool key that keeps the choices of the last wizard install, and the
// parent of every uninstall entry in the system's list of installed software.
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t kRootClasses = 0x80000000u;
constexpr uint32_t kRootCurrentUser = 0x80000001u;
constexpr uint32_t kRootLocalMachine = 0x80000002u;
constexpr uint32_t kRootUsers = 0x80000003u;

// HKEY_CURRENT_USER, kToolKeyVendor + "\" + GUID: the tool key of one
// installation; the uninstaller removes the vendor key when it is left empty.
constexpr uint32_t kToolKeyRoot = kRootCurrentUser;
constexpr const char* kToolKeyVendor = "SOFTWARE\\Ambrisk";
inline std::string ToolKeyPath(const std::string& guid) { return std::string(kToolKeyVendor) + "\\" + guid; }

// HKEY_LOCAL_MACHINE and the parent of every uninstall entry (ends in "\").
constexpr uint32_t kUninstallRoot = kRootLocalMachine;
constexpr const char* kUninstallParent = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
