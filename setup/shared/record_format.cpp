/*
 * Reads the uninstall record through the preference module, one group at a time. A missing group
 * or key leaves the record's current value in place, with kMissing telling a missing key from an
 * empty one. TaskKeyNumber and ReadTasks gather only the task keys the group really holds, ordered
 * by number. TaskNumber and IsFullPath are small parsers for task texts and paths.
 */
#include "record_format.h"

#include <map>

#include "pref.h"

namespace {

// No value can hold a line end, so this default tells a missing key from an
// empty one.
const std::string kMissing = "\n";

void ReadText(const char* key, std::string& into)
{
    // kMissing comes back only when the key is absent, and then into keeps its value.
    std::string v = PrefReadString(key, kMissing);
    if (v != kMissing) into = v;
}

void ReadGroupValues(const char* group, std::vector<std::string>& into)
{
    // A missing group or key list adds nothing to into.
    if (!PrefSelectGroup(group) || !PrefFirstKey()) return;
    while (PrefNextKey()) into.push_back(PrefKeyValue());
}

// The number n of a key named "Task" + n in decimal (letters in any case),
// 0 for any other name.
long TaskKeyNumber(const std::string& name)
{
    static const char kTask[] = "task";
    // "task" plus 1 to 10 digits, with a first digit from 1 to 9. "TASK12" gives 12, while "Task0"
    // and "Task01" give 0.
    if (name.size() < 5 || name.size() > 14 || name[4] < '1' || name[4] > '9') return 0;
    // OR with 0x20 folds ASCII capitals to lower case before the compare.
    for (std::size_t i = 0; i < 4; ++i)
        if ((name[i] | 0x20) != kTask[i]) return 0;
    long long n = 0;
    for (std::size_t i = 4; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        n = n * 10 + (name[i] - '0');
    }
    // Ten digits can exceed 32 bits: "Task9999999999" gives 0.
    return n <= 0x7FFFFFFF ? static_cast<long>(n) : 0;
}

// The done-records Task1 ... Task<number>, in the order of their numbers;
// of keys named alike the first counts. Only the keys that the group holds
// are looked at, so a huge Number costs nothing.
void ReadTasks(UninstallRecord& record)
{
    if (!PrefSelectGroup(kRecordUserTask)) return;
    // Number is read first, because keys above it are ignored.
    record.taskNumber = PrefReadLong(kRecordTaskNumber, record.taskNumber);
    std::map<long, std::string> found;
    if (PrefFirstKey()) {
        while (PrefNextKey()) {
            const long n = TaskKeyNumber(PrefKeyName());
            // A later key with the same number is skipped, so the first one counts.
            if (n > 0 && n <= record.taskNumber && found.find(n) == found.end()) found[n] = PrefKeyValue();
        }
    }
    // std::map iterates in ascending number order; empty values are dropped.
    for (const auto& task : found)
        if (!task.second.empty()) record.tasks.push_back(task.second);
}

}  // namespace

int ReadUninstallRecord(const std::string& path, UninstallRecord& record)
{
    if (!PrefOpen(path)) {
        // Closed even when the open failed.
        PrefClose();
        return 0;
    }
    if (PrefSelectGroup(kRecordSettings)) {
        ReadText(kRecordProgDir, record.progDir);
        ReadText(kRecordProgExe, record.progExe);
        ReadText(kRecordGuid, record.guid);
        ReadText(kRecordProgLink, record.progLink);
        ReadText(kRecordStartMenuDir, record.startMenu);
        ReadText(kRecordDesktopIcon, record.desktopIcon);
        record.loginAdmin = PrefReadLong(kRecordLoginAdmin, record.loginAdmin);
        ReadText(kRecordProgName, record.progName);
        ReadText(kRecordVersion, record.version);
        ReadText(kRecordMutexString, record.mutexString);
        record.script = PrefReadLong(kRecordScript, record.script);
        record.noDelAll = PrefReadLong(kRecordNoDelAll, record.noDelAll);
    }
    if (PrefSelectGroup(kRecordLanguage)) {
        // Each value lands at the index its key has in kRecordLanguageTable.
        for (int i = 0; i < kRecordLanguageKeys; ++i) ReadText(kRecordLanguageTable[i].key, record.language[i]);
    }
    if (PrefSelectGroup(kRecordStartMenu)) {
        for (int i = 0; i < kRecordStartMenuKeys; ++i) ReadText(kRecordStartMenuTable[i], record.startMenuLinks[i]);
    }
    ReadTasks(record);
    ReadGroupValues(kRecordFiles, record.files);
    ReadGroupValues(kRecordDirs, record.dirs);
    PrefClose();
    return 1;
}

int32_t TaskNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // Only one sign is taken: "--5" stops at the second '-' and gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    // Negating in unsigned arithmetic wraps instead of overflowing. For "-5", 0u - 5 becomes
    // 4294967291, which casts to -5; "4294967297" gives 1.
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

bool IsFullPath(const std::string& path)
{
    // Two leading backslashes mark a network path.
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return true;
    const char d = path.empty() ? 0 : path[0];
    // A drive letter, a colon and a backslash; "C:" or "C:x" do not count.
    return path.size() >= 3 && ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) && path[1] == ':' && path[2] == '\\';
}
