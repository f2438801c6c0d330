#include "install_sequence.h"

#include "folders.h"
#include "installer.h"
#include "pref.h"
#include "setup_io.h"
#include "text.h"

namespace {

constexpr int kFolderDesktop = 0;  // the shell's code of the user's desktop

void Append(const InstallPageUi& ui, const std::string& line) { ui.appendLog(ui.context, line); }
void Drain(const InstallPageUi& ui) { ui.drain(ui.context); }

// ---- The install steps, each reported in the page's log ----

void ProgramFilesStep(const InstallRun& run)
{
    const auto& t = run.state.texts.slot;
    const InstallPageUi& ui = run.page;
    Append(ui, t[kTextCopyProgramFiles] + " .....");
    Drain(ui);

    ui.show(ui.context, kCtlProgress, 1);
    run.steps.installProgramFiles(run.state, run.io, ui.progress, ui.context);
    ui.setLogLine(ui.context, 3, t[kTextCopyProgramFiles] + "   -->   *** " + t[kTextCompleted] + " ***");
    Append(ui, "");
    Drain(ui);
}

void UninstallEntryStep(const InstallRun& run)
{
    InstallState& state = run.state;
    const SetupSettings& s = state.settings;
    if (s.progLink.empty() || s.noUninstall != 0) return;
    run.steps.writeUninstallEntry(state, run.io, s.progLink, state.titel + "  " + state.version, state.author, s.web,
                                  state.email, state.installDir + state.progExe, state.installDir + "uninstall.exe");
    Append(run.page, state.texts.slot[kTextCreateUninstallEntry]);
    Drain(run.page);
}

// Without a desktop folder there is no desktop link: nothing is made in the
// installer's current folder.
void DesktopLinkStep(const InstallRun& run)
{
    InstallState& state = run.state;
    const SetupIo& io = run.io;
    const std::string desktopFolder = run.desktopLink ? io.specialFolder(io.context, kFolderDesktop) : std::string();
    if (desktopFolder.empty()) return;
    Append(run.page, state.texts.slot[kTextCreateDesktopIcon]);
    Drain(run.page);
    state.desktopLink = AddBackslash(desktopFolder) + state.settings.progLink + ".lnk";
    io.createShortcut(io.context, state.installDir + state.progExe, state.desktopLink, state.installDir, "", 1, "", 0,
                      "|", 0);
}

void StartMenuStep(const InstallRun& run)
{
    if (!run.state.settings.startMenu) return;
    Append(run.page, run.state.texts.slot[kTextCreateStartMenuLinks]);
    Drain(run.page);
    run.steps.createStartMenuEntries(run.state, run.io, run.startMenuFolder);
}

void ToolKeyStep(const InstallRun& run)
{
    const InstallState& state = run.state;
    const SetupIo& io = run.io;
    if (!run.writeToolKey || state.guid.empty()) return;
    const std::string key = ToolKeyPath(state.guid);
    io.regWriteString(io.context, kToolKeyRoot, key, "InstallDir", state.installDir);
    // The chosen start-menu folder, in the form of its proposal, so that the
    // next install offers it again ("" when none was made).
    io.regWriteString(io.context, kToolKeyRoot, key, "StartMenu", state.settings.startMenu ? run.startMenuField : "");
    io.regWriteString(io.context, kToolKeyRoot, key, "DesktopIcon", run.desktopLink ? "1" : "0");
}

void UserTasksStep(const InstallRun& run)
{
    Append(run.page, run.state.texts.slot[kTextCreateMoreLinks]);
    run.steps.runUserTasks(run.state, run.io);
}

void UninstallRecordStep(const InstallRun& run)
{
    if (run.state.settings.noUninstall == 0) run.steps.writeUninstallRecord(run.state, run.io);
}

void SetupScriptStep(const InstallRun& run)
{
    const InstallState& state = run.state;
    const SetupIo& io = run.io;
    const std::string& file = state.settings.scriptFile;
    if (file.empty()) return;
    if (run.scriptNeedsContent && !io.fileExistsNonEmpty(io.context, state.setupFolder + file)) return;
    run.steps.runSetupScript(state, io, state.setupFolder + file);
}

// The install steps in their order.
using InstallStep = void (*)(const InstallRun& run);
constexpr InstallStep kInstallStepOrder[] = {
    ProgramFilesStep, UninstallEntryStep, DesktopLinkStep,     StartMenuStep,
    ToolKeyStep,      UserTasksStep,      UninstallRecordStep, SetupScriptStep,
};

}  // namespace

bool ProgExeIsProgram(const std::string& progExe)
{
    const std::size_t dot = progExe.rfind('.');
    if (dot == std::string::npos || progExe.find_first_of("\\/", dot) != std::string::npos) return false;
    return TextEqualNoCase(progExe.substr(dot + 1), "exe");
}

void RunInstallSteps(const InstallRun& run)
{
    for (InstallStep step : kInstallStepOrder) step(run);
}

int InstallFolderAccepted(InstallState& state, const SetupIo& io, const InstallSteps& steps, const InstallPageUi& ui)
{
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
    const std::string full = io.fullPath(io.context, state.installDir);
    if (!full.empty()) state.installDir = AddBackslash(full);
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

    // The user's choices on the pages; the input is drained while the steps
    // run, so they stand as they are now.
    InstallRun run(state, io, steps, ui);
    run.desktopLink = ui.checked(c, kCtlDesktop) != 0;
    if (ui.checked(c, kCtlNoStartMenu)) s.startMenu = 0;
    run.startMenuField = ui.text(c, kCtlStartMenuFolder);
    run.startMenuFolder = AddBackslash(run.startMenuField);
    run.writeToolKey = true;
    run.scriptNeedsContent = true;
    RunInstallSteps(run);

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
