#include <string>

#include "associations.h"
#include "folders.h"
#include "removal_rules.h"
#include "text.h"
#include "uninstaller.h"

namespace {

// Whether an open command as the installer writes it ("<path>" "%1") starts
// the program of this application name.
bool CommandStartsApp(const std::string& command, const std::string& appName)
{
    const std::string tail = "\" \"%1\"";
    if (command.size() < tail.size() + 2 || command[0] != '"' ||
        command.compare(command.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    return TextEqualAsciiNoCase(FileNamePart(command.substr(1, command.size() - tail.size() - 1)), appName);
}

}  // namespace

void RemoveAssociation(const SetupIo& io, const std::string& extension, const std::string& appName)
{
    if (extension.empty() || appName.empty()) return;
    if (extension.find_first_of("\\/") != std::string::npos || appName.find_first_of("\\/") != std::string::npos)
        return;
    const bool applications = io.windowsVersionTest(io.context) != 0;
    // Whose the description and icon rows are is decided before anything goes:
    // the file type's keys belong to the install while the extension still
    // points at them, the application's keys while its command starts it.
    const bool ownsFileType =
        io.regReadString(io.context, kRootClasses, "." + extension, "") == extension + "_auto_file";
    const bool ownsApplication = CommandStartsApp(
        io.regReadString(io.context, kRootLocalMachine, "Software\\Classes\\" + appName + "\\shell\\open\\command", ""),
        appName);
    for (const AssocEntry& e : AssociationRemovals(applications, extension, appName)) {
        if (e.removeValue) {
            const std::string now = io.regReadString(io.context, e.root, e.key, e.valueName);
            bool owned = false;
            switch (e.data) {
                case AssocData::OpenCommand:
                    owned = CommandStartsApp(now, appName);
                    break;
                case AssocData::FileType:
                    owned = now == extension + "_auto_file";
                    break;
                case AssocData::Application:
                    owned = TextEqualAsciiNoCase(now, appName);
                    break;
                case AssocData::Description:
                case AssocData::Icon:
                    owned = applications ? ownsFileType : ownsApplication;
                    break;
                case AssocData::None:
                    break;
            }
            if (owned) io.regRemoveValue(io.context, e.root, e.key, e.valueName);
        }
        RemoveKeyWhenEmpty(io, e.root, e.key);
    }
}
