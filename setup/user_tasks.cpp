#include "user_tasks.h"

#include <vector>

#include "associations.h"
#include "installer.h"
#include "placeholders.h"
#include "pref.h"
#include "record_format.h"
#include "setup_io.h"
#include "sysio.h"
#include "text.h"

namespace {

constexpr const char* kSetupUserTaskGroup = "UserTask";
constexpr const char* kWebLinkIcon = "C:\\WINDOWS\\system32\\url.dll";

// Folder codes of SetupIo::specialFolder.
constexpr int kFolderDesktop = 0;
constexpr int kFolderStartup = 7;
constexpr int kFolderSystem = -2;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// What precedes the last "\" or "/", that character included ("" when none).
std::string FolderPart(const std::string& path)
{
    std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string FilePart(const std::string& path)
{
    std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string WithBackslash(const std::string& folder)
{
    return !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
}

std::string ReplaceInstallDir(const std::string& text, const std::string& installDir)
{
    return ReplaceAll(ReplaceAll(text, "%InstallDir%", installDir), "%ProgDir%", installDir);
}

// One task being performed.
class Task {
public:
    Task(InstallState& state, const SetupIo& io, const std::string& text) : state_(state), io_(io), text_(text) {}

    void Run()
    {
        int8_t type = TaskByte(Field(1));
        switch (type) {
        case kTaskDesktopLink:
        case kTaskStartupLink: FileLink(type); break;
        case kTaskStartMenuLink: StartMenuLink(); break;
        case kTaskDesktopWebLink:
        case kTaskStartMenuWebLink: WebLink(type); break;
        case kTaskFileCopy: FileCopy(); break;
        case kTaskRegistryString: RegistryString(); break;
        case kTaskIniEntry: IniEntry(); break;
        case kTaskLibrary: Library(); break;
        case kTaskAssociation: Association(); break;
        default: break;
        }
    }

private:
    std::string Field(int n) const { return TextField(text_, n, '|'); }

    void Done(int type, const std::string& fields) { state_.doneTasks.push_back(std::to_string(type) + "|" + fields); }

    // A drive or network path stays; a text with exactly two "%" has its
    // placeholders resolved; anything else lies in the installation folder.
    std::string TwoPercent(const std::string& x) const
    {
        if (IsFullPath(x)) return x;
        if (TextCountChar(x, '%') == 2) return ResolvePlaceholders(io_, x, 1);
        return state_.installDir + x;
    }

    // A special folder that is found and exists, else "".
    std::string ExistingFolder(int code) const
    {
        std::string folder = io_.specialFolder(io_.context, code);
        if (folder.empty() || !io_.folderExists(io_.context, folder)) return std::string();
        return folder;
    }

    // Link name, icon and icon index of types 0 to 4.
    void PrepareLink()
    {
        linkName_ = Field(2);
        if (linkName_.size() < 4 || linkName_.compare(linkName_.size() - 4, 4, ".lnk") != 0) linkName_ += ".lnk";
        iconIndex_ = TaskByte(Field(4));
        icon_ = "|";
        if (iconIndex_ != -1 && !Field(5).empty()) {
            icon_ = TwoPercent(Field(5));
            if (!io_.fileExistsNonEmpty(io_.context, icon_)) icon_ = "|";
        }
    }

    void MakeLink(const std::string& target, const std::string& linkPath, const std::string& workingFolder,
                  const std::string& arguments)
    {
        io_.createShortcut(io_.context, target, linkPath, workingFolder, arguments, 1, "", 0, icon_, iconIndex_);
    }

    void ProgramLink(int type, const std::string& linkPath)
    {
        const std::string target = TwoPercent(Field(3));
        MakeLink(target, linkPath, FolderPart(target), Field(6));
        Done(type, linkPath);
    }

    // Types 0 (desktop) and 4 (Startup folder).
    void FileLink(int type)
    {
        const std::string folder = ExistingFolder(type == kTaskDesktopLink ? kFolderDesktop : kFolderStartup);
        if (folder.empty()) return;
        PrepareLink();
        ProgramLink(type, folder + linkName_);
    }

    void StartMenuLink()
    {
        if (state_.startMenuDir.empty()) return;
        PrepareLink();
        const std::string linkPath = state_.startMenuDir + linkName_;
        io_.makePath(io_.context, FolderPart(linkPath));
        ProgramLink(kTaskStartMenuLink, linkPath);
    }

    // Types 2 (desktop) and 3 (start-menu folder).
    void WebLink(int type)
    {
        const std::string folder =
            type == kTaskDesktopWebLink ? ExistingFolder(kFolderDesktop) : state_.startMenuDir;
        if (folder.empty()) return;
        PrepareLink();
        if (icon_ == "|") {
            icon_ = kWebLinkIcon;
            iconIndex_ = 0;
        }
        const std::string linkPath = folder + linkName_;
        MakeLink(Field(3), linkPath, "", "");
        Done(type, linkPath);
    }

    void FileCopy()
    {
        std::string target = ReplaceInstallDir(Field(4) + Field(2), state_.installDir);
        if (!IsFullPath(target)) target = ResolvePlaceholders(io_, target, 1);
        if (!IsFullPath(target)) return;
        Done(kTaskFileCopy, target);
        io_.makePath(io_.context, FolderPart(target));
        io_.copyOrAskFile(io_.context, state_.setupFolder + Field(3), target);
    }

    void RegistryString()
    {
        const uint32_t root = static_cast<uint32_t>(TaskNumber(Field(2)));
        const std::string key = Field(3), name = Field(4);
        if (!IsTaskRootKey(root) || key.empty()) return;
        io_.regWriteString(io_.context, root, key, name, ReplaceInstallDir(Field(5), state_.installDir));
        Done(kTaskRegistryString, std::to_string(root) + "|" + key + "|" + name);
    }

    void IniEntry()
    {
        std::string value = ResolvePlaceholders(io_, Field(5), 0);
        value = ReplaceAll(value, "%StartMenuDir%", state_.startMenuDir);
        value = ReplaceInstallDir(value, state_.installDir);
        value = ReplaceAll(value, "%LanguageID%", std::to_string(state_.texts.languageNumber));
        io_.writeIniString(io_.context, state_.installDir + Field(2), Field(3), Field(4), value);
    }

    void Library()
    {
        const bool programFolder = Field(2).find("%ProgDir%") != std::string::npos;
        const std::string folder = ReplaceAll(ResolvePlaceholders(io_, Field(2), 0), "%ProgDir%", state_.installDir);
        const std::string library = folder + Field(3);
        const std::string system = io_.specialFolder(io_.context, kFolderSystem);
        if (system.empty() || !IsFullPath(library)) return;
        if (programFolder)
            Done(kTaskLibrary, WithBackslash(system) + "|" + library);
        else
            io_.copyOrAskFile(io_.context, state_.setupFolder + FilePart(library), library);
        unsigned long exitCode = 0;
        if (TaskByte(Field(4)) != 0)
            io_.startProgram(io_.context, system + "regsvr32.exe", "/S \"" + library + "\"", FolderPart(library),
                             kProgramWait, &exitCode);
        else
            io_.startProgram(io_.context, library, "", FolderPart(library), kProgramWait, &exitCode);
    }

    void Association()
    {
        const std::string program = state_.installDir + Field(2);
        const std::string extension = Field(3);
        if (extension.empty() || FilePart(program).empty()) return;
        const int8_t iconIndex = TaskByte(Field(5));
        const std::string icon = TwoPercent(Field(6));
        std::string iconText;
        if (iconIndex != -1 && io_.fileExistsNonEmpty(io_.context, icon) == 1)
            iconText = icon + "," + std::to_string(iconIndex);
        if (Field(7) == "1") {
            const std::string text = ReplaceAll(state_.texts.slot[44], "$Extension", "*." + extension) + "  ";
            if (io_.messageBox(io_.context, state_.texts.slot[43], text, kBoxQuestionYesNo) != kAnswerYes) return;
        }
        AssociateExtension(io_, extension, Field(4), program, iconText);
        Done(kTaskAssociation, extension + "|" + FilePart(program));
    }

    InstallState& state_;
    const SetupIo& io_;
    const std::string& text_;
    std::string linkName_, icon_;
    int8_t iconIndex_ = 0;
};

}  // namespace

int32_t TaskNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

int8_t TaskByte(const std::string& text)
{
    return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(TaskNumber(text)) & 0xFFu));
}

bool IsFullPath(const std::string& path)
{
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return true;
    const char d = path.empty() ? 0 : path[0];
    return path.size() >= 3 && ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) && path[1] == ':' &&
           path[2] == '\\';
}

bool IsTaskRootKey(uint32_t root) { return root >= 0x80000000u && root <= 0x80000003u; }

int IniFileEditable(const std::string& bytes)
{
    if (bytes.size() >= 2) {
        const unsigned char a = static_cast<unsigned char>(bytes[0]), b = static_cast<unsigned char>(bytes[1]);
        if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) return 0;
    }
    return bytes.find('\0') == std::string::npos ? 1 : 0;
}

int WriteIniEntry(const std::string& file, const std::string& group, const std::string& key,
                  const std::string& value)
{
    PrefClose();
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
    PrefClose();
    return 1;
}

int AssociateExtension(const SetupIo& io, const std::string& extension, const std::string& description,
                       const std::string& programPath, const std::string& iconText)
{
    const bool applications = io.windowsVersionTest(io.context) != 0;
    for (const AssocEntry& row : AssociationWrites(applications, extension, description, programPath, iconText))
        io.regWriteString(io.context, row.root, row.key, row.valueName, row.text);
    return 0;
}

void RunUserTask(InstallState& state, const SetupIo& io, const std::string& task)
{
    Task(state, io, task).Run();
}

int RunUserTasks(InstallState& state, const SetupIo& io)
{
    state.doneTasks.clear();
    // All task texts are read first: an INI-entry task opens its own file
    // through the same preference module.
    std::vector<std::string> tasks;
    PrefOpen(state.setupIni);
    PrefSelectGroup(kSetupUserTaskGroup);
    const int16_t number = static_cast<int16_t>(static_cast<uint16_t>(PrefReadLong(kRecordTaskNumber, 0) & 0xFFFF));
    for (int i = 1; i <= number; ++i) tasks.push_back(PrefReadString(RecordTaskKey(i), ""));
    PrefClose();
    for (const std::string& task : tasks)
        if (!task.empty()) RunUserTask(state, io, task);
    return 0;
}
