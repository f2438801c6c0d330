// ReadSettings: command line, tool key and setup.ini merged into the
// proposals and flags of the wizard and the quiet install.
#include "settings.h"

#include "installer.h"
#include "placeholders.h"
#include "pref.h"
#include "setup_io.h"
#include "text.h"

std::string ProgramFolderName(const std::string& defaultDir)
{
    std::string text = defaultDir;
    // With exactly two "%", everything up to the second one is dropped:
    // "%ProgramFiles%\Tools\Editor\" leaves "\Tools\Editor\".
    if (TextCountChar(text, '%') == 2) text = text.substr(text.find('%', text.find('%') + 1) + 1);
    const int backslashes = static_cast<int>(TextCountChar(text, '\\'));
    if (backslashes == 0) return text;
    const bool endsInBackslash = text.back() == '\\';
    // The last non-empty field is taken: "\Tools\Editor\" has 3 "\" and ends in one, so field 3,
    // "Editor"; "\Tools\Editor" has 2, so field 3 again. back() is reached only when a "\" exists,
    // so text is never empty there.
    return TextField(text, endsInBackslash ? backslashes : backslashes + 1, '\\');
}

namespace {

std::string ReadToolValue(const SetupIo& io, const std::string& keyPath, const char* name)
{
    return io.regReadString(io.context, kToolKeyRoot, keyPath, name);
}

// A flag of group Task: the number kept in 8 bits.
uint8_t ReadFlag(const char* key) { return static_cast<uint8_t>(PrefReadLong(key, 0) & 0xFF); }

std::string FirstNonEmpty(const std::string& a, const std::string& b, const std::string& c)
{
    return !a.empty() ? a : !b.empty() ? b : c;
}

}  // namespace

void ReadSettings(InstallState& state, const SetupIo& io)
{
    SetupSettings& s = state.settings;
    const std::string keyPath = ToolKeyPath(state.guid);
    const std::string toolInstallDir = ReadToolValue(io, keyPath, "InstallDir");
    const std::string toolStartMenu = ReadToolValue(io, keyPath, "StartMenu");
    const std::string toolDesktopIcon = ReadToolValue(io, keyPath, "DesktopIcon");

    // Each read goes to the group last selected, so every read must stay under its PrefSelectGroup
    // call.
    PrefOpen(state.setupIni);
    PrefSelectGroup("Info");
    s.web = PrefReadString("Web", "");

    PrefSelectGroup("Settings");
    // The tool key's InstallDir is only DefaultDir's fallback; the proposal below prefers the
    // command-line switch, then the tool key, then DefaultDir, with relative paths put under
    // Program Files.
    const std::string defaultDir = PrefReadString("DefaultDir", toolInstallDir);
    // The name comes from the unresolved DefaultDir text, so its placeholder is cut off rather
    // than replaced.
    s.programFolderName = ProgramFolderName(defaultDir);
    s.installFolder =
        ResolvePlaceholders(io, FirstNonEmpty(state.switches.installFolder, toolInstallDir, defaultDir), 1);
    s.noCopyList = PrefReadString("NoCopyExt", "");

    PrefSelectGroup("StartMenue");
    // This DefaultDir is StartMenue's own key, read only as the last choice.
    s.startMenuFolder = FirstNonEmpty(state.switches.startMenu, toolStartMenu, PrefReadString("DefaultDir", ""));
    s.progLink = PrefReadString("ProgLink", state.titel);

    PrefSelectGroup("Task");
    // A non-empty tool key value wins over setup.ini's Desktop.
    s.desktop = !toolDesktopIcon.empty() ? SetupDecimalValue(toolDesktopIcon)
                                         : static_cast<int32_t>(PrefReadLong("Desktop", 0));
    s.startProg = ReadFlag("StartProg");
    s.reboot = ReadFlag("Reboot");
    s.noUninstall = ReadFlag("NoUninstall");
    s.startMenu = ReadFlag("StartMenu");
    s.scriptFile = PrefReadString("ScriptFile", "");
    PrefClose();
}
