/*
 * Performs the user tasks listed in setup.ini. RunUserTasks reads every task text first, then
 * RunUserTask takes field 1's low byte as the type and hands a TaskRun to one handler per type.
 * Fields are "|"-separated and numbered from 1. Handlers act through the SetupIo table (links,
 * copies, registry and INI writes, programs, boxes). Several of them append a done-record
 * "type|details" to state.doneTasks, which the uninstall record later stores.
 */
#include "user_tasks.h"

#include <vector>

#include "associations.h"
#include "folders.h"
#include "installer.h"
#include "placeholders.h"
#include "pref.h"
#include "record_format.h"
#include "registry.h"
#include "setup_io.h"
#include "sysio.h"
#include "text.h"

namespace {

constexpr const char* kSetupUserTaskGroup = "UserTask";
// The icon a web link gets, at index 0, when its task names no usable icon.
constexpr const char* kWebLinkIcon = "C:\\WINDOWS\\system32\\url.dll";

// Folder codes of SetupIo::specialFolder.
constexpr int kFolderDesktop = 0;
constexpr int kFolderStartup = 7;

// Both placeholders stand for the installation folder, and every occurrence of each is replaced.
std::string ReplaceInstallDir(const std::string& text, const std::string& installDir)
{
    return TextReplaceAll(TextReplaceAll(text, "%InstallDir%", installDir), "%ProgDir%", installDir);
}

// One task being performed.
struct TaskRun {
    // TaskRun holds references to the state, the io table and the task text, so it lives only for
    // the one RunUserTask call that builds it.
    InstallState& state;
    const SetupIo& io;
    const std::string& text;
    std::string linkName, icon;  // of types 0 to 4
    // -1, read from field 4, means no icon file is looked up.
    int8_t iconIndex = 0;
};

// Field 1 of a task text is its type; the handlers read their arguments from field 2 on.
std::string Field(const TaskRun& t, int n) { return TextField(t.text, n, '|'); }

void Done(TaskRun& t, int type, const std::string& fields)
{
    // Type T with details D gives the record "T|D".
    t.state.doneTasks.push_back(std::to_string(type) + "|" + fields);
}

// A drive or network path stays; a text with exactly two "%" has its
// placeholders resolved; anything else lies in the installation folder.
std::string TwoPercent(const TaskRun& t, const std::string& x)
{
    if (IsFullPath(x)) return x;
    if (TextCountChar(x, '%') == 2) return ResolvePlaceholders(t.io, x, 1);
    // A relative path is appended to installDir as it stands; no separator is added here.
    return t.state.installDir + x;
}

// A special folder that is found and exists, else "".
std::string ExistingFolder(const TaskRun& t, int code)
{
    std::string folder = t.io.specialFolder(t.io.context, code);
    // A folder name that does not exist on disk counts as not found, so no link is made there.
    if (folder.empty() || !t.io.folderExists(t.io.context, folder)) return std::string();
    return folder;
}

// Link name, icon and icon index of types 0 to 4; false when the name is
// empty (also when it is ".lnk" alone or ends in a separator): such a task
// makes no link.
bool PrepareLink(TaskRun& t)
{
    t.linkName = Field(t, 2);
    // ".lnk" is added unless the name already ends in it, so "App" gives "App.lnk". An empty name,
    // or one ending in a separator, yields the file name ".lnk" alone, and the task is dropped.
    if (t.linkName.size() < 4 || t.linkName.compare(t.linkName.size() - 4, 4, ".lnk") != 0) t.linkName += ".lnk";
    if (FileNamePart(t.linkName) == ".lnk") return false;
    t.iconIndex = TaskByte(Field(t, 4));
    // "|" stands for no icon. It stays when the index is -1, when field 5 is empty, or when the
    // named file is missing or empty.
    t.icon = "|";
    if (t.iconIndex != -1 && !Field(t, 5).empty()) {
        t.icon = TwoPercent(t, Field(t, 5));
        if (!t.io.fileExistsNonEmpty(t.io.context, t.icon)) t.icon = "|";
    }
    return true;
}

void MakeLink(TaskRun& t, const std::string& target, const std::string& linkPath, const std::string& workingFolder,
              const std::string& arguments)
{
    t.io.createShortcut(t.io.context, target, linkPath, workingFolder, arguments, 1, "", 0, t.icon, t.iconIndex);
}

void ProgramLink(TaskRun& t, int type, const std::string& linkPath)
{
    const std::string target = TwoPercent(t, Field(t, 3));
    // Field 3 is the target. The link starts in the target's folder, with field 6 as its
    // arguments.
    MakeLink(t, target, linkPath, FolderPart(target), Field(t, 6));
    Done(t, type, linkPath);
}

// Types 0 (desktop) and 4 (Startup folder).
void FileLink(TaskRun& t, int type)
{
    // Only desktop links use the desktop folder; every other type passed here goes to the Startup
    // folder.
    const std::string folder = ExistingFolder(t, type == kTaskDesktopLink ? kFolderDesktop : kFolderStartup);
    if (folder.empty() || !PrepareLink(t)) return;
    ProgramLink(t, type, folder + t.linkName);
}

void StartMenuLink(TaskRun& t)
{
    if (t.state.startMenuDir.empty() || !PrepareLink(t)) return;
    const std::string linkPath = t.state.startMenuDir + t.linkName;
    // The link name may hold sub-folders of its own, so the link's folder is created before the
    // link.
    t.io.makePath(t.io.context, FolderPart(linkPath));
    ProgramLink(t, kTaskStartMenuLink, linkPath);
}

// Types 2 (desktop) and 3 (start-menu folder).
void WebLink(TaskRun& t, int type)
{
    const std::string folder = type == kTaskDesktopWebLink ? ExistingFolder(t, kFolderDesktop) : t.state.startMenuDir;
    if (folder.empty() || !PrepareLink(t)) return;
    // A web link without a usable icon shows the system URL icon.
    if (t.icon == "|") {
        t.icon = kWebLinkIcon;
        t.iconIndex = 0;
    }
    const std::string linkPath = folder + t.linkName;
    // Field 3, the address, is the target exactly as written: no placeholders are resolved and no
    // working folder is set.
    MakeLink(t, Field(t, 3), linkPath, "", "");
    Done(t, type, linkPath);
}

void FileCopy(TaskRun& t)
{
    // Field 4 (the folder) and field 2 (the name) form the target. Other placeholders are resolved
    // only when the result is still not a full path, and a target that stays relative is dropped.
    std::string target = ReplaceInstallDir(Field(t, 4) + Field(t, 2), t.state.installDir);
    if (!IsFullPath(target)) target = ResolvePlaceholders(t.io, target, 1);
    if (!IsFullPath(target)) return;
    t.io.makePath(t.io.context, FolderPart(target));
    // Only a file that was copied is the install's to delete: a file whose
    // replacement the user declined, or that could not be copied, may be
    // another program's.
    if (t.io.copyOrAskFile(t.io.context, t.state.setupFolder + Field(t, 3), target) == 1)
        Done(t, kTaskFileCopy, target);
}

void RegistryString(TaskRun& t)
{
    // Field 2 is the root as a number. An unknown root or an empty key writes nothing and records
    // nothing. The record holds the root, key and value name, but not the value.
    const uint32_t root = static_cast<uint32_t>(TaskNumber(Field(t, 2)));
    const std::string key = Field(t, 3), name = Field(t, 4);
    if (!IsKnownRootKey(root) || key.empty()) return;
    t.io.regWriteString(t.io.context, root, key, name, ReplaceInstallDir(Field(t, 5), t.state.installDir));
    Done(t, kTaskRegistryString, std::to_string(root) + "|" + key + "|" + name);
}

void IniEntry(TaskRun& t)
{
    // Replacement order: general placeholders first, then %StartMenuDir%, then the installation
    // folder, then %LanguageID% (0 when no language matched). The file name is taken relative to
    // installDir, and no done-record is made.
    std::string value = ResolvePlaceholders(t.io, Field(t, 5), 0);
    value = TextReplaceAll(value, "%StartMenuDir%", t.state.startMenuDir);
    value = ReplaceInstallDir(value, t.state.installDir);
    value = TextReplaceAll(value, "%LanguageID%", std::to_string(t.state.texts.languageNumber));
    t.io.writeIniString(t.io.context, t.state.installDir + Field(t, 2), Field(t, 3), Field(t, 4), value);
}

void Library(TaskRun& t)
{
    // The test runs on the raw field, before placeholders are resolved. Only a library in the
    // program folder gets a done-record (the system folder and the library path). Any other
    // library is copied from the setup folder under its file name, whatever the copy's result.
    const bool programFolder = Field(t, 2).find("%ProgDir%") != std::string::npos;
    const std::string folder =
        TextReplaceAll(ResolvePlaceholders(t.io, Field(t, 2), 0), "%ProgDir%", t.state.installDir);
    const std::string library = folder + Field(t, 3);
    const std::string system = t.io.specialFolder(t.io.context, kFolderSystem);
    if (system.empty() || !IsFullPath(library)) return;
    if (programFolder)
        Done(t, kTaskLibrary, AddBackslash(system) + "|" + library);
    else
        t.io.copyOrAskFile(t.io.context, t.state.setupFolder + FileNamePart(library), library);
    unsigned long exitCode = 0;
    // A non-zero low byte in field 4 registers the library silently with regsvr32; zero runs the
    // file itself. Both wait for the program to end.
    if (TaskByte(Field(t, 4)) != 0)
        t.io.startProgram(t.io.context, system + "regsvr32.exe", "/S \"" + library + "\"", FolderPart(library),
                          kProgramWait, &exitCode);
    else
        t.io.startProgram(t.io.context, library, "", FolderPart(library), kProgramWait, &exitCode);
}

void Association(TaskRun& t)
{
    const std::string program = t.state.installDir + Field(t, 2);
    const std::string extension = Field(t, 3);
    // The program is installDir + field 2. An empty extension, or a program path without a file
    // name, does nothing.
    if (extension.empty() || FileNamePart(program).empty()) return;
    const int8_t iconIndex = TaskByte(Field(t, 5));
    const std::string icon = TwoPercent(t, Field(t, 6));
    std::string iconText;
    // The icon goes in as "path,index" (index 2 gives "icon.ico,2") only when the index is not -1
    // and the file exists and is not empty; otherwise no icon is written.
    if (iconIndex != -1 && t.io.fileExistsNonEmpty(t.io.context, icon) == 1)
        iconText = icon + "," + std::to_string(iconIndex);
    // A field 7 of "1" asks first. Extension "txt" shows as "*.txt" in the question, and any
    // answer but Yes drops the association and its record.
    if (Field(t, 7) == "1") {
        const std::string question =
            TextReplaceAll(t.state.texts.slot[kTextAssociateQuestion], "$Extension", "*." + extension) + "  ";
        if (t.io.messageBox(t.io.context, t.state.texts.slot[kTextAssociateTitle], question, kBoxQuestionYesNo) !=
            kAnswerYes)
            return;
    }
    AssociateExtension(t.io, extension, Field(t, 4), program, iconText);
    // The record keeps the extension and the program's file name, not its folder.
    Done(t, kTaskAssociation, extension + "|" + FileNamePart(program));
}

}  // namespace

int8_t TaskByte(const std::string& text)
{
    // Only the low 8 bits count, read as signed: "255" gives -1 and "256" gives 0.
    return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(TaskNumber(text)) & 0xFFu));
}

int IniFileEditable(const std::string& bytes)
{
    if (bytes.size() >= 2) {
        const unsigned char a = static_cast<unsigned char>(bytes[0]), b = static_cast<unsigned char>(bytes[1]);
        // A UTF-16 byte-order mark (FF FE or FE FF), or any NUL byte, refuses the file; empty
        // content passes.
        if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) return 0;
    }
    return bytes.find('\0') == std::string::npos ? 1 : 0;
}

int WriteIniEntry(const std::string& file, const std::string& group, const std::string& key, const std::string& value)
{
    // The preference module holds one open file, so whatever is open is closed before this file is
    // read and then opened.
    PrefClose();
    // A missing file is not read, and PrefOpen creates it. An existing file is read whole; a
    // failed size or a short read leaves it untouched (0).
    if (SysFile f = SysFileOpen(file, SysOpen::Read)) {
        const long long size = SysFileSize(f.get());
        if (size < 0) return 0;
        std::string bytes(static_cast<std::size_t>(size), '\0');
        if (size > 0 && SysFileRead(f.get(), &bytes[0], bytes.size()) != bytes.size()) return 0;
        if (!IniFileEditable(bytes)) return 0;
    }
    PrefOpen(file);
    if (!group.empty()) PrefSelectGroup(group);
    PrefWriteString(key, value);
    // 1 only when PrefClose reports success.
    return PrefClose() ? 1 : 0;
}

int AssociateExtension(const SetupIo& io, const std::string& extension, const std::string& description,
                       const std::string& programPath, const std::string& iconText)
{
    // A non-zero version test picks the layout AssociationWrites calls applications. Its rows are
    // written in order, and 0 is returned whatever the writes do.
    const bool applications = io.windowsVersionTest(io.context) != 0;
    for (const AssocEntry& row : AssociationWrites(applications, extension, description, programPath, iconText))
        io.regWriteString(io.context, row.root, row.key, row.valueName, row.text);
    return 0;
}

void RunUserTask(InstallState& state, const SetupIo& io, const std::string& task)
{
    // The link name and icon start empty; PrepareLink fills them.
    TaskRun t{state, io, task, std::string(), std::string(), 0};
    const int8_t type = TaskByte(Field(t, 1));
    // Types not listed here, including a field 1 that is not a known number, do nothing and leave
    // no record.
    switch (type) {
        case kTaskDesktopLink:
        case kTaskStartupLink:
            FileLink(t, type);
            break;
        case kTaskStartMenuLink:
            StartMenuLink(t);
            break;
        case kTaskDesktopWebLink:
        case kTaskStartMenuWebLink:
            WebLink(t, type);
            break;
        case kTaskFileCopy:
            FileCopy(t);
            break;
        case kTaskRegistryString:
            RegistryString(t);
            break;
        case kTaskIniEntry:
            IniEntry(t);
            break;
        case kTaskLibrary:
            Library(t);
            break;
        case kTaskAssociation:
            Association(t);
            break;
        default:
            break;  // 7 and every other type: nothing
    }
}

int RunUserTasks(InstallState& state, const SetupIo& io)
{
    // The done list restarts empty, so it holds only this run's records.
    state.doneTasks.clear();
    // All task texts are read first: an INI-entry task opens its own file
    // through the same preference module.
    std::vector<std::string> tasks;
    PrefOpen(state.setupIni);
    PrefSelectGroup(kSetupUserTaskGroup);
    // Number is read as a long and kept as a signed 16-bit count: 65535 becomes -1 and runs
    // nothing, while 70000 becomes 4464.
    const int16_t number = static_cast<int16_t>(static_cast<uint16_t>(PrefReadLong(kRecordTaskNumber, 0) & 0xFFFF));
    // A missing task key reads as "" and is skipped below.
    for (int i = 1; i <= number; ++i) tasks.push_back(PrefReadString(RecordTaskKey(i), ""));
    PrefClose();
    for (const std::string& task : tasks)
        if (!task.empty()) RunUserTask(state, io, task);
    return 0;
}
