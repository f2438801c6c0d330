/*
 * Writes the uninstall record into the installation folder through the preference module. It opens
 * the record file, then selects each group before writing that group's keys, because every write
 * goes to the group selected at that moment. It closes the file at the end and always returns 0.
 */
#include "uninstall_record.h"

#include "installer.h"
#include "pref.h"
#include "record_format.h"

int WriteUninstallRecord(InstallState& state, const SetupIo& /*io: the record goes through the preference module*/)
{
    PrefOpen(state.installDir + kRecordFileName);

    PrefSelectGroup(kRecordSettings);
    PrefWriteString(kRecordProgDir, state.installDir);
    PrefWriteString(kRecordProgExe, state.progExe);
    PrefWriteString(kRecordGuid, state.guid);
    // An empty link name becomes ProgExe up to its first ".", so "app.exe" gives "app". A name
    // without "." is kept whole, since find gives npos. The state keeps the new name.
    if (state.settings.progLink.empty()) state.settings.progLink = state.progExe.substr(0, state.progExe.find('.'));
    PrefWriteString(kRecordProgLink, state.settings.progLink);
    PrefWriteString(kRecordStartMenuDir, state.startMenuDir);
    PrefWriteString(kRecordDesktopIcon, state.desktopLink);
    PrefWriteLong(kRecordLoginAdmin, state.logon.flag ? 1 : 0);

    PrefSelectGroup(kRecordLanguage);
    for (const RecordLanguageKey& k : kRecordLanguageTable) {
        std::string text = state.texts.slot[k.slot];
        // A pair of slots is stored as one value: the first text, "|", then the second.
        if (k.secondSlot) text += "|" + state.texts.slot[k.secondSlot];
        PrefWriteString(k.key, text);
    }

    PrefSelectGroup(kRecordStartMenu);
    const StartMenuLinks& links = state.startMenuLinks;
    const std::string* paths[kRecordStartMenuKeys] = {&links.program, &links.addExe, &links.help, &links.homepage,
                                                      &links.uninstall};
    // The pointer order must match kRecordStartMenuTable's key order, entry i going to key i.
    for (int i = 0; i < kRecordStartMenuKeys; ++i) PrefWriteString(kRecordStartMenuTable[i], *paths[i]);

    PrefSelectGroup(kRecordUserTask);
    // Number comes first, then one key per done-record, numbered from 1, as RunUserTasks numbers
    // setup.ini's tasks.
    PrefWriteLong(kRecordTaskNumber, static_cast<long>(state.doneTasks.size()));
    for (std::size_t i = 0; i < state.doneTasks.size(); ++i)
        PrefWriteString(RecordTaskKey(static_cast<long>(i + 1)), state.doneTasks[i]);

    PrefClose();
    return 0;
}
