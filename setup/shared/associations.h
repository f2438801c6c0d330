// File associations: the registry keys that tie a file extension to a
// program, in the two layouts that the Windows version test chooses between.
// One table serves both programs: the installer writes its rows, the
// uninstaller removes the same keys (and the parents that writing made) in
// the removal order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "registry_keys.h"

// What a written value holds.
enum class AssocData {
    None,         // the key is only removed (a parent that writing made)
    OpenCommand,  // "\"" + program path + "\" \"%1\""
    FileType,     // extension + "_auto_file"
    Description,  // the description, or the application name when it is empty
    Icon,         // the icon text; the row is written only when it is not empty
    Application,  // the application name
};

// One registry key of a layout, with the key path filled in.
struct AssocEntry {
    uint32_t root;
    std::string key;
    std::string valueName;  // "" = the key's default value
    AssocData data;
    std::string text;  // the data written (AssociationWrites only)
    bool removeValue;  // removal: the value first, then the key; else the key alone
};

// The open command of a program path.
std::string AssociationOpenCommand(const std::string& programPath);

// The rows to write, in writing order, for the layout that the Windows
// version test chose (applicationsLayout = the test is true).
std::vector<AssocEntry> AssociationWrites(bool applicationsLayout, const std::string& extension,
                                          const std::string& description, const std::string& programPath,
                                          const std::string& iconText);

// The keys to remove, in removal order, for an extension and an application
// name (text stays empty).
std::vector<AssocEntry> AssociationRemovals(bool applicationsLayout, const std::string& extension,
                                            const std::string& appName);
