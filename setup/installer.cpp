// The installer's main body, portable: it reaches the system only through
// SetupIo and the hooks of the steps that live elsewhere.
#include "installer.h"

#include "pref.h"
#include "setup_io.h"
#include "text.h"

namespace {

// First pass over setup.ini: what the start-up needs before the language.
void ReadFirstSettings(InstallState& state)
{
    PrefOpen(state.setupIni);
    PrefSelectGroup("Settings");
    state.language = PrefReadString("Language", "");
    state.progExe = PrefReadString("ProgExe", "");
    PrefSelectGroup("Info");
    // Title and version end up in window texts (the wizard's caption, the
    // texts that name the program): cut like the text slots, so that the
    // windows can be made.
    state.titel = PrefReadString("Titel", "--- unkown ---").substr(0, kSetupTextMax);
    state.version = PrefReadString("Version", "").substr(0, kSetupTextMax);
    state.guid = PrefReadString("GUID", "");
    state.prgSize = PrefReadString("PrgSize", "");
    PrefSelectGroup("Task");
    std::string mutex = PrefReadString("MutexString", "");
    PrefClose();
    size_t first = mutex.find_first_not_of(' ');
    size_t last = mutex.find_last_not_of(' ');
    state.mutexString = first == std::string::npos ? "" : mutex.substr(first, last - first + 1);
}

void ShowSetupFolderError(const InstallState& state, const SetupIo& io)
{
    io.messageBox(io.context, state.texts.slot[kTextCopyErrorTitle], state.texts.slot[kTextCopyError], kBoxErrorOk);
}

// false when the folder could not be made (the box has been shown).
bool CreateSetupFolder(InstallState& state, const SetupIo& io)
{
    if (io.createFolder(io.context, state.setupFolder)) return true;
    if (!io.isAdministrator(io.context)) {
        io.runLogin(io.context);
        if (io.createFolder(io.context, state.setupFolder)) return true;
    }
    ShowSetupFolderError(state, io);
    return false;
}

// The running-program box; false when the user cancels.
bool PassRunningCheck(InstallState& state, const SetupIo& io)
{
    state.running = io.programRunning(io.context, state.mutexString, state.progExe);
    if (!state.running) return true;
    std::string text = TextReplaceAll(state.texts.slot[kTextCloseProgram], "$Titel", state.titel) + "\n" +
                       state.texts.slot[kTextThenPressOk];
    return io.messageBox(io.context, state.texts.slot[kTextWarningTitle], text, kBoxWarningOkCancel) != kAnswerCancel;
}

// BeforeAK.exe; false when it ended with exit code 1. A program that cannot
// be started counts as any other exit code.
bool PassBeforeAK(const InstallState& state, const SetupIo& io)
{
    std::string path = state.setupFolder + "BeforeAK.exe";
    if (!ModeAllowsBeforeAK(state.switches.companionMode) || !io.fileExistsNonEmpty(io.context, path)) return true;
    unsigned long code = 0;
    if (!io.startProgram(io.context, path, "", state.setupFolder, kProgramWait, &code)) return true;
    return code != 1;
}

}  // namespace

bool ModeAllowsBeforeAK(int8_t mode) { return mode == 1 || mode == 2; }
bool ModeAllowsAfterAK(int8_t mode) { return mode == 1 || mode == 3; }

void DeleteSetupFolder(const InstallState& state, const SetupIo& io)
{
    if (!state.setupFolder.empty()) io.removeFolder(io.context, state.setupFolder, "*.*", 0, 0);
}

void RunAfterAK(const InstallState& state, const SetupIo& io)
{
    std::string path = state.setupFolder + "AfterAK.exe";
    if (state.cancelled || !ModeAllowsAfterAK(state.switches.companionMode)) return;
    if (!io.fileExistsNonEmpty(io.context, path)) return;
    unsigned long code = 0;
    io.startProgram(io.context, path, "", state.setupFolder, kProgramWait, &code);
}

void FinishInstall(InstallState& state, const SetupIo& io, const InstallerHooks& hooks)
{
    if (state.logon.token && hooks.endLogon) hooks.endLogon(state);
    RunAfterAK(state, io);
    DeleteSetupFolder(state, io);
    if (state.settings.reboot) {
        io.promptReboot(io.context);
    } else if (state.settings.startProg && io.fileExistsNonEmpty(io.context, state.installDir + state.progExe)) {
        io.startProgram(io.context, state.installDir + state.progExe, "", state.installDir, kProgramNoWait, nullptr);
    }
}

void RunInstaller(InstallState& state, const SetupIo& io, const InstallerHooks& hooks)
{
    state.switches = ParseSetupCommandLine(hooks.commandTail);
    state.programFile = hooks.programFile;
    state.setupExeDir = state.programFile.substr(0, state.programFile.rfind('\\') + 1);
    io.setEnvironment(io.context, "SetupExeDir", state.setupExeDir);
    SetSetupTextDefaults(state.texts, state.titel, state.version);
    if (hooks.newGuid.empty() || hooks.tempFolder.empty()) {
        // Without a name of its own the setup folder would be the temporary
        // folder itself, whose files the finish deletes: no setup at all.
        ShowSetupFolderError(state, io);
        return;
    }
    state.setupFolder = hooks.tempFolder + hooks.newGuid + "\\";
    state.setupIni = state.setupFolder + "setup.ini";

    const bool folderMade = CreateSetupFolder(state, io);
    if (hooks.extractPackage && !hooks.extractPackage(state.programFile, state.setupFolder)) {
        // A package that cannot be unpacked whole installs nothing: what is
        // missing may be the program files, the settings or the texts, and
        // an install without them would be reported as done. The box (once,
        // when the folder's own box has not come), and the setup folder goes
        // with whatever was unpacked into it, sub-folders too: the folder
        // was made for this run under a new name.
        if (folderMade) ShowSetupFolderError(state, io);
        io.removeFolder(io.context, state.setupFolder, "*.*", 1, 0);
        return;
    }
    ReadFirstSettings(state);

    std::string file = ChooseLanguageFile(state.texts, state.language, hooks.languageId, hooks.chooseLanguage);
    LoadSetupTexts(state.texts, state.setupFolder + file, state.titel, state.version);

    if (!PassRunningCheck(state, io)) {
        DeleteSetupFolder(state, io);
        return;
    }
    if (!PassBeforeAK(state, io)) return;

    if (state.switches.quiet) {
        if (hooks.quietInstall) hooks.quietInstall(state, io);
        return;
    }
    if (!hooks.runWizard || !hooks.runWizard(state, io)) {
        // No wizard window: the finish from its second step; nothing is
        // started and no restart is asked for.
        state.settings.reboot = 0;
        state.settings.startProg = 0;
    }
    FinishInstall(state, io, hooks);
}
