/*
 * Builds, from one row table, the registry entries that link a file extension to a program, in one
 * of two layouts. AssociationWrites takes the chosen layout's rows that have a write step, sorts
 * them by that step and fills each entry's text from its data kind. AssociationRemovals takes
 * every row of the layout in table order, which lists deeper keys ahead of their parents. EntryOf
 * turns a row into a key path built from either the extension or the application name.
 */
#include "associations.h"

#include <algorithm>

#include "folders.h"

namespace {

// Selects which name goes between a row's prefix and suffix.
enum class Part { Extension, Application };

// A key path: prefix + the extension or the application name + suffix.
struct AssocRow {
    // true for the Applications layout, false for the Classes layout; each call works on one of
    // them.
    bool applications;  // the layout the row belongs to
    uint32_t root;
    const char* prefix;
    Part part;
    const char* suffix;
    const char* valueName;
    AssocData data;
    int writeStep;  // order of writing; 0 = not written
    // Whether removal deletes the row's value; the rows with false are never written and name only
    // parent keys.
    bool removeValue;
};

// Each layout's rows in removal order.
constexpr AssocRow kRows[] = {
    // Applications layout.
    {true, kRootClasses, "Applications\\", Part::Application, "\\shell\\open\\command", "", AssocData::OpenCommand, 1,
     true},
    {true, kRootClasses, "Applications\\", Part::Application, "\\shell\\open", "", AssocData::None, 0, false},
    {true, kRootClasses, "Applications\\", Part::Application, "\\shell", "", AssocData::None, 0, false},
    {true, kRootClasses, "Applications\\", Part::Application, "", "", AssocData::None, 0, false},
    {true, kRootClasses, "", Part::Extension, "_auto_file\\DefaultIcon", "", AssocData::Icon, 4, true},
    {true, kRootClasses, "", Part::Extension, "_auto_file", "", AssocData::Description, 3, true},
    {true, kRootClasses, ".", Part::Extension, "", "", AssocData::FileType, 2, true},
    {true, kRootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.", Part::Extension, "",
     "Application", AssocData::Application, 5, true},
    // Classes layout.
    {false, kRootLocalMachine, "Software\\Classes\\.", Part::Extension, "", "", AssocData::Application, 1, true},
    {false, kRootLocalMachine, "Software\\Classes\\", Part::Application, "\\DefaultIcon", "", AssocData::Icon, 3, true},
    {false, kRootLocalMachine, "Software\\Classes\\", Part::Application, "\\shell\\open\\command", "",
     AssocData::OpenCommand, 4, true},
    {false, kRootLocalMachine, "Software\\Classes\\", Part::Application, "\\shell\\open", "", AssocData::None, 0,
     false},
    {false, kRootLocalMachine, "Software\\Classes\\", Part::Application, "\\shell", "", AssocData::None, 0, false},
    {false, kRootLocalMachine, "Software\\Classes\\", Part::Application, "", "", AssocData::Description, 2, true},
};

AssocEntry EntryOf(const AssocRow& row, const std::string& extension, const std::string& appName)
{
    AssocEntry e;
    e.root = row.root;
    // The extension comes without its dot, since the "." prefixes add it: extension "txt" and app
    // "tool.exe" give ".txt" and "Software\Classes\tool.exe\DefaultIcon".
    e.key = row.prefix + (row.part == Part::Extension ? extension : appName) + row.suffix;
    e.valueName = row.valueName;
    e.data = row.data;
    e.removeValue = row.removeValue;
    return e;
}

}  // namespace

// The program path is quoted and the opened file stands as "%1": C:\App\tool.exe becomes
// "C:\App\tool.exe" "%1".
std::string AssociationOpenCommand(const std::string& programPath) { return "\"" + programPath + "\" \"%1\""; }

std::vector<AssocEntry> AssociationWrites(bool applicationsLayout, const std::string& extension,
                                          const std::string& description, const std::string& programPath,
                                          const std::string& iconText)
{
    const std::string app = FileNamePart(programPath);
    std::vector<const AssocRow*> rows;
    for (const AssocRow& row : kRows)
        if (row.applications == applicationsLayout && row.writeStep != 0) rows.push_back(&row);
    // Write steps are distinct within a layout (1 to 5 and 1 to 4), so the unstable sort still
    // gives one fixed order.
    std::sort(rows.begin(), rows.end(),
              [](const AssocRow* a, const AssocRow* b) { return a->writeStep < b->writeStep; });

    std::vector<AssocEntry> out;
    for (const AssocRow* row : rows) {
        // With no icon text, the DefaultIcon row is left out rather than written empty.
        if (row->data == AssocData::Icon && iconText.empty()) continue;
        AssocEntry e = EntryOf(*row, extension, app);
        switch (row->data) {
            case AssocData::OpenCommand:
                e.text = AssociationOpenCommand(programPath);
                break;
            case AssocData::FileType:
                // Extension "txt" gives "txt_auto_file", the key named by the Applications
                // layout's _auto_file rows.
                e.text = extension + "_auto_file";
                break;
            case AssocData::Description:
                // An empty description falls back to the program's file name.
                e.text = description.empty() ? app : description;
                break;
            case AssocData::Icon:
                e.text = iconText;
                break;
            case AssocData::Application:
                e.text = app;
                break;
            case AssocData::None:
                break;
        }
        out.push_back(e);
    }
    return out;
}

std::vector<AssocEntry> AssociationRemovals(bool applicationsLayout, const std::string& extension,
                                            const std::string& appName)
{
    std::vector<AssocEntry> out;
    // Removals also keep the zero-step parent rows, and they take appName as given, whereas the
    // writes derive it from the program path.
    for (const AssocRow& row : kRows)
        if (row.applications == applicationsLayout) out.push_back(EntryOf(row, extension, appName));
    return out;
}
