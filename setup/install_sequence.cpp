#include "install_sequence.h"

#include "folders.h"
#include "installer.h"
#include "pref.h"
#include "setup_io.h"
#include "text.h"
#include "wizard.h"

namespace {

constexpr int kFolderDesktop = 0;  // the shell's code of the user's desktop

void Append(const InstallPageUi& ui, const std::string& line) { ui.appendLog(ui.context, line); }
void Drain(const InstallPageUi& ui) { ui.drain(ui.context); }

}  // namespace

bool ProgExeIsProgram(const std::string& progExe)
{
    const std::size_t dot = progExe.rfind('.');
    if (dot == std::string::npos || progExe.find_first_of("\\/", dot) != std::string::npos) return false;
    return TextEqualNoCase(progExe.substr(dot + 1), "exe");
}

int InstallFolderAccepted(InstallState& state, const SetupIo& io, const InstallSteps& steps, const InstallPageUi& ui)
{
    if (!steps.checkInstallFolder) return 1;
    return steps.checkInstallFolder(state, io, AddBackslash(ui.text(ui.context, kCtlInstallFolder)));
}

void RunInstallSequence(InstallState& state, const SetupIo& io, const InstallSteps& steps, const InstallPageUi& ui)
{
    const auto& t = state.texts.slot;
    SetupSettings& s = state.settings;
    void* c = ui.context;

    ui.show(c, kCtlPrompt, 0);
    ui.show(c, kCtlStatus, 1);
    ui.show(c, kCtlLog, 1);
    ui.show(c, kCtlBack, 0);
    ui.show(c, kCtlInstall, 0);
    ui.setChecked(c, kCtlStartProgram, 0);

    ui.setText(c, kCtlStatus, t[kTextInstallStatus] + " .....");
    Drain(ui);

    // The folder in the full form that the install-folder check accepted.
    state.installDir = AddBackslash(ui.text(c, kCtlInstallFolder));
    if (io.fullPath) {
        const std::string full = io.fullPath(io.context, state.installDir);
        if (!full.empty()) state.installDir = AddBackslash(full);
    }
    io.setEnvironment(io.context, "InstallDir", state.installDir);

    // setup.ini is read once here: the keys of Info and the link name of
    // StartMenue (the program-file step may use the preference module itself).
    PrefOpen(state.setupIni);
    PrefSelectGroup("Info");
    state.date = PrefReadString("Date", "");
    state.author = PrefReadString("Author", "");
    state.email = PrefReadString("EMail", "");
    PrefSelectGroup("StartMenue");
    s.progLink = PrefReadString("ProgLink", state.titel);
    PrefClose();

    std::string title = state.titel;
    if (!state.version.empty()) title += "  -  Version " + state.version;
    if (!state.date.empty()) title += "   (" + state.date + ")";
    Append(ui, title);
    std::string author = state.author.empty() ? std::string() : "\xA9 " + state.author;
    if (!state.email.empty()) author += "   ( " + state.email + " )";
    Append(ui, author);
    Append(ui, "");
    Drain(ui);

    Append(ui, t[kTextCopyProgramFiles] + " .....");
    Drain(ui);

    ui.show(c, kCtlProgress, 1);
    if (steps.installProgramFiles) steps.installProgramFiles(state, io, ui.progress, c);
    ui.setLogLine(c, 3, t[kTextCopyProgramFiles] + "   -->   *** " + t[kTextCompleted] + " ***");
    Append(ui, "");
    Drain(ui);

    if (!s.progLink.empty() && s.noUninstall == 0) {
        if (steps.writeUninstallEntry)
            steps.writeUninstallEntry(state, io, s.progLink, state.titel + "  " + state.version, state.author, s.web,
                                      state.email, state.installDir + state.progExe,
                                      state.installDir + "uninstall.exe");
        Append(ui, t[kTextCreateUninstallEntry]);
        Drain(ui);
    }

    const int desktop = ui.checked(c, kCtlDesktop);
    // Without a desktop folder there is no desktop link, as in the quiet
    // install: nothing is made in the installer's current folder.
    const std::string desktopFolder = desktop ? io.specialFolder(io.context, kFolderDesktop) : std::string();
    if (!desktopFolder.empty()) {
        Append(ui, t[kTextCreateDesktopIcon]);
        Drain(ui);
        state.desktopLink = AddBackslash(desktopFolder) + s.progLink + ".lnk";
        // (The link writer comes with the shortcut module; a table without
        // it makes no link.)
        if (io.createShortcut)
            io.createShortcut(io.context, state.installDir + state.progExe, state.desktopLink, state.installDir, "", 1,
                              "", 0, "|", 0);
    }

    if (ui.checked(c, kCtlNoStartMenu)) s.startMenu = 0;
    const std::string startMenuField = ui.text(c, kCtlStartMenuFolder);
    if (s.startMenu) {
        Append(ui, t[kTextCreateStartMenuLinks]);
        Drain(ui);
        if (steps.createStartMenuEntries) steps.createStartMenuEntries(state, io, AddBackslash(startMenuField));
    }

    if (!state.guid.empty()) {
        const std::string key = ToolKeyPath(state.guid);
        io.regWriteString(io.context, kToolKeyRoot, key, "InstallDir", state.installDir);
        // The chosen start-menu folder, in the form of its proposal, so that
        // the next install offers it again ("" when none was made).
        io.regWriteString(io.context, kToolKeyRoot, key, "StartMenu", s.startMenu ? startMenuField : "");
        io.regWriteString(io.context, kToolKeyRoot, key, "DesktopIcon", desktop ? "1" : "0");
    }

    Append(ui, t[kTextCreateMoreLinks]);
    if (steps.runUserTasks) steps.runUserTasks(state, io);
    if (s.noUninstall == 0 && steps.writeUninstallRecord) steps.writeUninstallRecord(state, io);
    if (!s.scriptFile.empty() && io.fileExistsNonEmpty(io.context, state.setupFolder + s.scriptFile) &&
        steps.runSetupScript)
        steps.runSetupScript(state, state.setupFolder + s.scriptFile);

    ui.show(c, kCtlProgress, 0);
    ui.setText(c, kCtlStatus, t[kTextInstallDone]);
    if (ProgExeIsProgram(state.progExe)) {
        ui.setChecked(c, kCtlStartProgram, s.startProg ? 1 : 0);
        ui.show(c, kCtlStartProgram, 1);
    }
    // Input made while the last steps ran (a registered library or a script
    // may block for seconds) is dropped once Cancel is gone, so that a
    // click on Cancel cannot act on Finish in its place. Nothing drains
    // after Finish shows: a click on Finish or a close request made as soon
    // as it shows waits in the queue for the wizard's loop.
    ui.show(c, kCtlCancel, 0);
    Drain(ui);
    ui.show(c, kCtlFinish, 1);
}
