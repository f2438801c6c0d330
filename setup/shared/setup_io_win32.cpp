/*
 * Builds the real table of operating-system actions that setup code calls through SetupIo. Each
 * entry is a small adapter that ignores its context pointer and forwards to a Windows call or a
 * shared helper; some turn BOOL results into 1 or 0. RealSetupIo makes the table once and hands
 * out the same instance, and entries not filled here keep the table's defaults. One piece of state
 * is shared: the held program that StartProgramIo records and that the held-program entries query,
 * end or release. Batch files take three steps: BatchPathIo picks a path cmd can read,
 * WriteBatchIo writes the text in the OEM code page, and StartBatchIo launches the file hidden.
 */
#include <windows.h>
#include <setupapi.h>
#include <shellapi.h>

#include "filecheck.h"
#include "folders.h"
#include "logon.h"
#include "process_win32.h"
#include "registry.h"
#include "remove_folder.h"
#include "registry_win32.h"
#include "running.h"
#include "scoped_win32.h"
#include "script.h"
#include "setup_io.h"
#include "window_win32.h"

namespace {

// The one held program of the real table.
struct RealIoState {
    RunningProgram held;
};
// The state is a function-local static, made on the first call and shared by every later call.
RealIoState& IoState()
{
    static RealIoState state;
    return state;
}

int FileExistsNonEmptyIo(void*, const std::string& path) { return FileExistsNonEmpty(path); }
int FolderExistsIo(void*, const std::string& path) { return FolderExists(path); }
int MakePathIo(void*, const std::string& path) { return MakePath(path); }
int CreateFolderIo(void*, const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) ? 1 : 0; }
int RemoveFolderIo(void*, const std::string& folder, const std::string& pattern, int recursive, int forced)
{
    return RemoveFolder(folder, pattern, recursive, forced);
}
std::string SpecialFolderIo(void*, int code) { return SpecialFolder(code); }
void SetEnvironmentIo(void*, const std::string& name, const std::string& value)
{
    SetEnvironmentVariableA(name.c_str(), value.c_str());
}
int RegWriteStringIo(void*, uint32_t root, const std::string& key, const std::string& name, const std::string& text)
{
    return RegWriteString(root, key, name, text);
}
std::string RegReadStringIo(void*, uint32_t root, const std::string& key, const std::string& name)
{
    return RegReadString(root, key, name);
}
int StartProgramIo(void*, const std::string& path, const std::string& params, const std::string& folder,
                   ProgramWait wait, unsigned long* exitCode)
{
    // The started program is recorded in the one shared held slot, which is where
    // HeldProgramRunningIo, EndHeldProgramIo and ReleaseHeldProgramIo look.
    return StartProgram(path, params, folder, wait, exitCode, &IoState().held);
}
int HeldProgramRunningIo(void*) { return IoState().held.StillRunning() ? 1 : 0; }
void EndHeldProgramIo(void*) { IoState().held.Terminate(); }
void ReleaseHeldProgramIo(void*) { IoState().held.Release(); }
// A negative wait becomes 0 instead of wrapping to a huge DWORD; for example, -5 would otherwise
// cast to 4294967291 ms.
void PauseIo(void*, int milliseconds) { Sleep(static_cast<DWORD>(milliseconds > 0 ? milliseconds : 0)); }
int ProgramRunningIo(void*, const std::string& mutexName, const std::string& progExe)
{
    return CheckProgramRunning(mutexName, progExe);
}
SetupBoxAnswer MessageBoxIo(void*, const std::string& title, const std::string& text, SetupBoxKind kind)
{
    // An error box with OK is the starting choice, and each later test overrides it for one kind,
    // so an unknown kind shows an error box. The OK/Cancel warning makes Cancel the default
    // button, so Enter does not confirm it.
    UINT flags = MB_OK | MB_ICONERROR;
    if (kind == kBoxWarningOkCancel) flags = MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2;
    if (kind == kBoxQuestionYesNo) flags = MB_YESNO | MB_ICONQUESTION;
    if (kind == kBoxWarningOk) flags = MB_OK | MB_ICONWARNING;
    // The MessageBox return value is cast directly to SetupBoxAnswer, with no mapping.
    return static_cast<SetupBoxAnswer>(ShowMessageBox(GetActiveWindow(), title, text, flags));
}
int IsAdministratorIo(void*) { return IsAdministrator(); }
void PromptRebootIo(void*) { SetupPromptReboot(nullptr, nullptr, FALSE); }
int WindowsVersionTestIo(void*) { return WindowsVersionTest(); }
std::string FullPathIo(void*, const std::string& path)
{
    char buf[MAX_PATH + 1] = {};
    // The buffer holds MAX_PATH + 1 characters. A result above MAX_PATH is the size a longer path
    // would need, so that result and 0 (failure) both give an empty string.
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
    if (n == 0 || n > MAX_PATH) return std::string();
    return std::string(buf, n);
}
int IsProtectedFolderIo(void*, const std::string& fullFolder) { return IsProtectedFolder(fullFolder); }
int RunScriptIo(void*, const std::string& path, const std::vector<std::pair<std::string, std::string>>& constants)
{
    return RunScriptFile(path, constants);
}
int DeleteFileIo(void*, const std::string& path) { return DeleteFileA(path.c_str()) ? 1 : 0; }
int IsDirectoryEmptyIo(void*, const std::string& folder) { return IsDirectoryEmpty(folder); }
int RegRemoveValueIo(void*, uint32_t root, const std::string& key, const std::string& name)
{
    return RegRemoveValue(root, key, name);
}
int RegRemoveKeyIo(void*, uint32_t root, const std::string& key) { return RegRemoveKey(root, key); }
int RegKeyEmptyIo(void*, uint32_t root, const std::string& key)
{
    ScopedKey h;
    if (RegOpenKeyExA(RootKeyHandle(root), key.c_str(), 0, KEY_QUERY_VALUE, h.Out()) != ERROR_SUCCESS) return 0;
    // Both counts start at 1 so that a failed query can never read as empty. Any failure to open
    // or query the key yields 0 (not empty).
    DWORD subkeys = 1, values = 1;
    const LONG r = RegQueryInfoKeyA(h.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                    nullptr, nullptr, nullptr);
    return r == ERROR_SUCCESS && subkeys == 0 && values == 0 ? 1 : 0;
}
// The text in the OEM code page, in which cmd reads a batch file (into oem
// when given); false when that form does not read back as the text: the
// conversion put look-alikes in (a curly quote as '"', a per-mille sign as
// '%', '?' for what the code page lacks), and cmd would act on what the
// look-alikes say.
bool FaithfulOem(const std::string& text, std::string* oem)
{
    // Refused: empty text, text longer than 0x10000 bytes, and text holding a NUL.
    if (text.empty() || text.size() > 0x10000 || text.find('\0') != std::string::npos) return false;
    // Each buffer gets one spare byte so that o.c_str() stays terminated. Both conversions map
    // exactly n bytes one to one, so the results keep text's size.
    std::string o(text.size() + 1, '\0'), back(text.size() + 1, '\0');
    const DWORD n = static_cast<DWORD>(text.size());
    if (!CharToOemBuffA(text.c_str(), &o[0], n) || !OemToCharBuffA(o.c_str(), &back[0], n)) return false;
    o.resize(text.size());
    back.resize(text.size());
    // Round trip: a character that became a look-alike or '?' converts back to something
    // different, so any mismatch rejects the text.
    if (back != text) return false;
    if (oem) *oem = o;
    return true;
}
std::string BatchPathIo(void*, const std::string& path, BatchPathUse use)
{
    // A path fits when it survives the OEM round trip and, when it starts the batch itself, holds
    // no '%', which cmd would read as a variable reference.
    auto fits = [use](const std::string& p) {
        return FaithfulOem(p, nullptr) && (use != kPathStartsBatch || p.find('%') == std::string::npos);
    };
    if (fits(path)) return path;
    char shortPath[MAX_PATH + 1] = {};
    // Fallback: the 8.3 short name, tested the same way. An empty result means neither form fits,
    // the call failed, or the name needed a larger buffer.
    const DWORD n = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::string();
    const std::string s(shortPath, n);
    return fits(s) ? s : std::string();
}
int WriteBatchIo(void*, const std::string& path, const std::string& text)
{
    // The text in the code page that cmd reads; never written through an
    // existing file or link of that name.
    std::string oem;
    if (!FaithfulOem(text, &oem)) return 0;
    // CREATE_NEW fails if the name exists again after this delete, so the write never goes into a
    // file or link that appeared in between.
    DeleteFileA(path.c_str());
    ScopedFile h(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return 0;
    DWORD written = 0;
    const BOOL ok = WriteFile(h.Get(), oem.data(), static_cast<DWORD>(oem.size()), &written, nullptr);
    // The handle is closed before the check because the file was opened with no sharing, and a
    // failed file must be deletable.
    h.Reset();
    if (!ok || written != oem.size()) {
        DeleteFileA(path.c_str());
        return 0;
    }
    return 1;
}
int StartBatchIo(void*, const std::string& path, const std::string& folder)
{
    HINSTANCE r =
        ShellExecuteA(nullptr, "open", path.c_str(), nullptr, folder.empty() ? nullptr : folder.c_str(), SW_HIDE);
    // ShellExecute signals success with a value above 32; smaller values are error codes.
    return reinterpret_cast<INT_PTR>(r) > 32 ? 1 : 0;
}
int IsLinkIo(void*, const std::string& path) { return IsLinkPath(path); }
std::string TempFolderIo(void*)
{
    char temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(sizeof temp, temp);
    // A result above MAX_PATH is the buffer size needed, so a temp path too long for the buffer
    // gives an empty string, as does failure.
    return n > 0 && n <= MAX_PATH ? std::string(temp, n) : std::string();
}

SetupIo MakeRealSetupIo()
{
    SetupIo io;
    io.fileExistsNonEmpty = FileExistsNonEmptyIo;
    io.folderExists = FolderExistsIo;
    io.makePath = MakePathIo;
    io.createFolder = CreateFolderIo;
    io.removeFolder = RemoveFolderIo;
    io.specialFolder = SpecialFolderIo;
    io.setEnvironment = SetEnvironmentIo;
    io.regWriteString = RegWriteStringIo;
    io.regReadString = RegReadStringIo;
    io.startProgram = StartProgramIo;
    io.heldProgramRunning = HeldProgramRunningIo;
    io.endHeldProgram = EndHeldProgramIo;
    io.releaseHeldProgram = ReleaseHeldProgramIo;
    io.pause = PauseIo;
    io.programRunning = ProgramRunningIo;
    io.messageBox = MessageBoxIo;
    io.isAdministrator = IsAdministratorIo;
    // runLogin keeps its default here: the login window needs the
    // installer's own logon state and texts, so the installer copies this
    // table and fills runLogin (and context) with its own.
    io.promptReboot = PromptRebootIo;
    io.windowsVersionTest = WindowsVersionTestIo;
    io.fullPath = FullPathIo;
    io.isProtectedFolder = IsProtectedFolderIo;
    io.runScript = RunScriptIo;
    // createShortcut, copyOrAskFile, writeIniString and extractProgramFiles
    // are the installer's own modules: its copy of this table fills them;
    // in the uninstaller they keep their defaults.
    io.deleteFile = DeleteFileIo;
    io.isDirectoryEmpty = IsDirectoryEmptyIo;
    io.regRemoveValue = RegRemoveValueIo;
    io.regRemoveKey = RegRemoveKeyIo;
    io.regKeyEmpty = RegKeyEmptyIo;
    io.batchPath = BatchPathIo;
    io.writeBatch = WriteBatchIo;
    io.startBatch = StartBatchIo;
    io.isLink = IsLinkIo;
    io.tempFolder = TempFolderIo;
    // showStatus and keepAnswering belong to the uninstaller's window: filled there.
    return io;
}

}  // namespace

const SetupIo& RealSetupIo()
{
    // A function-local static: built once on the first call, even if threads race, and returned by
    // reference afterwards.
    static const SetupIo io = MakeRealSetupIo();
    return io;
}
