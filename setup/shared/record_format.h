// The uninstall record (uninstall.dat in the installation folder): the names
// of its groups and keys, the user-task types of its done-records, and a
// reader for the uninstaller. The installer writes the record
// (WriteUninstallRecord); the uninstaller only reads it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "text_slots.h"

constexpr const char* kRecordFileName = "uninstall.dat";

// Groups.
constexpr const char* kRecordSettings = "Settings";
constexpr const char* kRecordLanguage = "Language";
constexpr const char* kRecordStartMenu = "StartMenu";
constexpr const char* kRecordUserTask = "UserTask";
constexpr const char* kRecordFiles = "Files";
constexpr const char* kRecordDirs = "Dirs";

// Keys of [Settings] that the installer writes, in the order it writes them.
constexpr const char* kRecordProgDir = "ProgDir";
constexpr const char* kRecordProgExe = "ProgExe";
constexpr const char* kRecordGuid = "GUID";
constexpr const char* kRecordProgLink = "ProgLink";
constexpr const char* kRecordStartMenuDir = "StartMenu";
constexpr const char* kRecordDesktopIcon = "DesktopIcon";
constexpr const char* kRecordLoginAdmin = "LoginAdmin";
// Keys of [Settings] that only the package's copy of the record holds.
constexpr const char* kRecordProgName = "ProgName";
constexpr const char* kRecordVersion = "Version";
constexpr const char* kRecordMutexString = "MutexString";
constexpr const char* kRecordScript = "Script";
constexpr const char* kRecordNoDelAll = "NoDelAll";

// [Language]: the uninstaller's texts, taken from setup text slots. Mutex
// joins two slots with "|" (secondSlot 0: one slot).
struct RecordLanguageKey {
    const char* key;
    int slot;
    int secondSlot;
};
constexpr int kRecordLanguageKeys = 17;
constexpr RecordLanguageKey kRecordLanguageTable[kRecordLanguageKeys] = {
    {"Titel", kTextUninstallerTitle, 0},
    {"Msg", kTextUninstallerMessage, 0},
    {"Version", kTextUninstallerVersion, 0},
    {"UninstInfo", kTextUninstallerInfo, 0},
    {"DelAll", kTextUninstallerDeleteAll, 0},
    {"Error", kTextUninstallerError, 0},
    {"Mutex", kTextCloseProgram, kTextThenPressOk},
    {"Status", kTextUninstallerStatus, 0},
    {"Logon", kTextLoginWindow, 0},
    {"User", kTextUserLabel, 0},
    {"Password", kTextPasswordLabel, 0},
    {"RQ_Titel", kTextLoginErrorTitle, 0},
    {"RQ_Msg", kTextLoginError, 0},
    {"OK", kTextUninstallerOk, 0},
    {"Cancel", kTextUninstallerCancel, 0},
    {"Ready", kTextUninstallerReady, 0},
    {"Login", kTextLoginButton, 0},
};

// [StartMenu]: the start-menu links, in this order.
constexpr int kRecordStartMenuKeys = 5;
constexpr const char* kRecordStartMenuTable[kRecordStartMenuKeys] = {"Program", "AddExe", "Help", "Homepage",
                                                                     "Uninstall"};

// [UserTask]: Number, then Task1 ... Task<Number>.
constexpr const char* kRecordTaskNumber = "Number";
inline std::string RecordTaskKey(long i) { return "Task" + std::to_string(i); }

// User-task types (field 1 of a task text and of a done-record).
enum UserTaskType : int {
    kTaskDesktopLink = 0,
    kTaskStartMenuLink = 1,
    kTaskDesktopWebLink = 2,
    kTaskStartMenuWebLink = 3,
    kTaskStartupLink = 4,
    kTaskFileCopy = 5,
    kTaskRegistryString = 6,
    kTaskNothing = 7,
    kTaskIniEntry = 8,
    kTaskLibrary = 9,
    kTaskAssociation = 10,
};

// What an uninstall record holds. Every member starts with the value that
// counts when the record lacks the key; ReadUninstallRecord keeps a member's
// current value when its key is missing, so a caller may set other defaults
// (the uninstaller's own texts, say) before reading.
struct UninstallRecord {
    // [Settings]
    std::string progDir, progExe = "-1", guid, progLink, startMenu, desktopIcon;
    long loginAdmin = 0;
    std::string progName, version, mutexString;
    long script = 0, noDelAll = 0;
    // [Language], in the order of kRecordLanguageTable.
    std::string language[kRecordLanguageKeys];
    // [StartMenu], in the order of kRecordStartMenuTable.
    std::string startMenuLinks[kRecordStartMenuKeys];
    // [UserTask]: Number as a 32-bit number; the non-empty done-records of
    // Task1 ... Task<Number> in that order.
    long taskNumber = 0;
    std::vector<std::string> tasks;
    // [Files] and [Dirs]: every value in file order, as written (also empty
    // ones; the caller decides which it uses).
    std::vector<std::string> files, dirs;
};

// Reads the record at path through the preference module (the file is closed
// again, nothing written). 1 when the file could be opened, else 0 (record
// unchanged).
int ReadUninstallRecord(const std::string& path, UninstallRecord& record);

// A decimal number as the task texts and records give them: blanks and tabs
// skipped, one sign, digits up to the first other character (none = 0),
// wrapping at 32 bits.
int32_t TaskNumber(const std::string& text);

// A drive path ("C:\...") or a network path ("\\...").
bool IsFullPath(const std::string& path);
