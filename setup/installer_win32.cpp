// The installer's main body on Win32: starts the modules, gathers the facts
// of this run (command line, own path, temporary folder, a new GUID, the
// user's language) and hands them to RunInstaller, then ends the modules.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "appended_package.h"
#include "archive.h"
#include "filecheck.h"
#include "guid.h"
#include "installer.h"
#include "login_window_win32.h"
#include "pref.h"
#include "program_files.h"
#include "quiet_install.h"
#include "registry.h"
#include "script.h"
#include "scoped_win32.h"
#include "setup_io.h"
#include "shortcuts.h"
#include "user_tasks.h"
#include "skin_win32.h"
#include "wizard_win32.h"

namespace {

std::string ModulePath()
{
    std::vector<char> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return "";
        if (n < buf.size()) return std::string(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

std::string TempFolder()
{
    char shortPath[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(sizeof shortPath, shortPath);
    if (n == 0 || n > MAX_PATH) return "";
    char longPath[MAX_PATH + 1] = {};
    DWORD m = GetLongPathNameA(shortPath, longPath, sizeof longPath);
    std::string folder = (m > 0 && m <= MAX_PATH) ? std::string(longPath, m) : std::string(shortPath, n);
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

// Every entry of the package appended to the program file, with paths, into
// the setup folder, read with the offsets the archive holds (counted from the
// package's first byte or from the file's). 1 when each entry was unpacked,
// or when the program file ends with its image (it carries no package); 0
// when the data after the image is no whole archive that begins where the
// image ends (a download cut short), at the first entry that cannot be
// unpacked (damaged data, data cut short, a name that would leave the folder,
// a file that cannot be written) or when the entries cannot be read to their
// end.
int ExtractPackage(const std::string& programFile, const std::string& folder)
{
    const PackagePlace package = FindPackageInFile(programFile);
    if (package.kind == kNoPackage) return 1;
    if (package.kind != kPackageFound ||
        !ArchiveOpenPart(programFile, package.base, package.offset + package.size - package.base))
        return 0;
    int r = ArchiveFirst();
    while (r == kArchiveOk) {
        if (ArchiveExtract(folder, 1) != kArchiveOk) break;
        r = ArchiveNext();
    }
    ArchiveClose();
    return r == kArchiveNoMoreEntries ? 1 : 0;
}

LoginTexts InstallerLoginTexts(const InstallState& state)
{
    const auto& t = state.texts.slot;
    return LoginTexts{t[kTextLoginWindow], t[kTextUserLabel],       t[kTextPasswordLabel],
                      t[kTextLoginButton], t[kTextLoginErrorTitle], t[kTextLoginError]};
}

// A box or the login window stops the run until it is answered: the
// wizard's progress bar shows how far the install got first.
void InstallerLogin(void* context)
{
    auto* state = static_cast<InstallState*>(context);
    ShowWaitingProgress();
    RunSetupLogin(state->logon, InstallerLoginTexts(*state));
}

SetupBoxAnswer MessageBoxAfterProgress(void* context, const std::string& title, const std::string& text,
                                       SetupBoxKind kind)
{
    ShowWaitingProgress();
    return RealSetupIo().messageBox(context, title, text, kind);
}

int CreateShortcutIo(void*, const std::string& target, const std::string& linkPath, const std::string& workingFolder,
                     const std::string& arguments, int32_t showState, const std::string& description, int32_t hotkey,
                     const std::string& iconPath, int32_t iconIndex)
{
    return CreateShortcut(target, linkPath, workingFolder, arguments, showState, description, hotkey, iconPath,
                          iconIndex);
}

int CopyOrAskFileIo(void* context, const std::string& source, const std::string& target)
{
    auto* state = static_cast<InstallState*>(context);
    return CopyOrAskFile(InstallerIo(*state), state->texts, source, target);
}

int WriteIniStringIo(void*, const std::string& file, const std::string& group, const std::string& key,
                     const std::string& value)
{
    return WriteIniEntry(file, group, key, value);
}

int ExtractProgramFilesIo(void* context, const std::string& target, const std::string& skipList,
                          const ExtractProgress* progress)
{
    auto* state = static_cast<InstallState*>(context);
    return ExtractProgramFiles(InstallerIo(*state), RealProgramArchive(), state->setupFolder, target, skipList,
                               progress);
}

void InstallerEndLogon(InstallState& state)
{
    EndLogon(state.logon.token);
    state.logon.token = nullptr;
}

// The common controls (the progress bar and the tree) serve the wizard alone:
// they are loaded when it opens, so that a quiet install goes without them
// (under Wine they took 0.03 to 0.04 s of every start-up). Kept loaded for
// the rest of the run.
int RunWizardWithCommonControls(InstallState& state, const SetupIo& io)
{
    using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    static const HMODULE controls = LoadLibraryA("comctl32.dll");
    if (auto init = controls ? LibraryProc<InitFn>(controls, "InitCommonControlsEx") : nullptr) {
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_TREEVIEW_CLASSES};
        init(&icc);
    }
    return RunWizard(state, io);
}

}  // namespace

SetupIo InstallerIo(InstallState& state)
{
    SetupIo io = RealSetupIo();
    io.context = &state;
    io.runLogin = InstallerLogin;
    io.messageBox = MessageBoxAfterProgress;
    io.createShortcut = CreateShortcutIo;
    io.copyOrAskFile = CopyOrAskFileIo;
    io.writeIniString = WriteIniStringIo;
    io.extractProgramFiles = ExtractProgramFilesIo;
    return io;
}

int InstallerMain()
{
    PrefStart();
    ArchiveInit();
    SkinStart();
    RegistryInit();
    ScriptStart();
    FileCheckInit();

    static InstallState state;  // large; one per process
    const SetupIo io = InstallerIo(state);

    InstallerHooks hooks;
    const char* line = GetCommandLineA();
    hooks.commandTail = CommandLineTail(line ? line : "");
    hooks.programFile = ModulePath();
    hooks.tempFolder = TempFolder();
    hooks.newGuid = NewGuidString();
    hooks.languageId = GetUserDefaultLangID();
    hooks.extractPackage = ExtractPackage;
    hooks.chooseLanguage = ChooseLanguage;
    hooks.quietInstall = QuietInstall;
    hooks.runWizard = RunWizardWithCommonControls;
    hooks.endLogon = InstallerEndLogon;

    RunInstaller(state, io, hooks);

    ScriptStop();
    SkinEnd();
    FileCheckEnd();
    RegistryEnd();
    ArchiveEnd();
    PrefEnd();
    return 0;
}
