// The setup text table and the choice of the language file.
#include "texts.h"

#include "command_line.h"
#include "pref.h"
#include "text.h"

namespace {

// One slot of the table: where the language file keeps it and its English
// default ("" for the slots whose default names the title or the version).
struct TextSlot {
    // The index into SetupTexts::slot that this row fills.
    SetupText slot;
    const char* group;
    // Group and key name where the language file holds the text.
    const char* key;
    // Used when the file lacks the key; the rows with "" get their text from the title and version
    // in SetSetupTextDefaults.
    const char* english;
};

// In the order in which the language file is read.
constexpr TextSlot kTextSlots[] = {
    {kTextDiskSpace, "Install", "Msg0", "Required disk space:"},
    {kTextCopyProgramFiles, "Install", "Msg1", "Copy Program Files"},
    {kTextCreateDesktopIcon, "Install", "Msg2", "Create Desktop Icon"},
    {kTextCreateStartMenuLinks, "Install", "Msg3", "Create Startmenu Shortcuts"},
    {kTextCreateUninstallEntry, "Install", "Msg5", "Create Uninstaller Entry"},
    {kTextCreateMoreLinks, "Install", "Msg6", "Create additional Links"},
    {kTextCompleted, "Install", "Ready", "Completed"},
    {kTextHelpLink, "Install", "Help", "Help"},
    {kTextHomepageLink, "Install", "Homepage", "Homepage"},
    {kTextUninstallLink, "Install", "Uninstall", "Uninstall"},
    {kTextWelcomeTitle, "Page01", "Titel", ""},
    {kTextWelcomeMessage, "Page01", "Msg1", ""},
    {kTextWelcomeNext, "Page01", "Msg2", "Click 'Next' to continue installation."},
    {kTextWelcomeCloseOthers, "Page01", "Msg3", "Please close all other applications before continuing."},
    {kTextLicenceTitle, "Page02", "Titel", "Licence Agreement"},
    {kTextLicenceMessage, "Page02", "Msg", "Please read the following information before continuing."},
    {kTextAccept, "Page02", "AcceptYes", "I accept the agreement"},
    {kTextDecline, "Page02", "AcceptNo", "I do not accept the agreement"},
    {kTextSettingsTitle, "Page03", "Titel", "Setup Settings"},
    {kTextSettingsMessage, "Page03", "Msg", "Installation Directory, StartMenu Folder and Desktop Icon"},
    {kTextInstallFolderLabel, "Page03", "ProgDir", "Install program in this directory:"},
    {kTextStartMenuLabel, "Page03", "MenuDir", "StartMenu folder for Program Shortcuts:"},
    {kTextNoStartMenu, "Page03", "NoStartMenu", "Create no startmenu entry."},
    {kTextDesktopIcon, "Page03", "DesktopIcon", "Create a desktop icon"},
    {kTextInformationTitle, "Page04", "Titel", "Information"},
    {kTextInformationMessage, "Page04", "Msg", "A short description of the program"},
    {kTextInstallTitle, "Page05", "Titel1", ""},
    {kTextInstallPrompt, "Page05", "Msg", "Click 'Install' to start installation!"},
    {kTextInstallStatus, "Page05", "Install", ""},
    {kTextStartProgram, "Page05", "RunProg", "Start program after closing Ambrisk."},
    {kTextInstallDone, "Page05", "Ready", "Installation completed"},
    {kTextStartMenuErrorTitle, "Requester", "RQ1_Titel", "Select Start Menu Folder"},
    {kTextStartMenuError, "Requester", "RQ1_Msg", "No valid start menu folder."},
    {kTextBrowseTitle, "Requester", "RQ2_Titel", "Please select a directory"},
    {kTextChooserTitle, "Requester", "RQ3_Titel", "Select Directory"},
    {kTextWarningTitle, "Requester", "RQ4_Titel", "Ambrisk - Warning"},
    {kTextCloseProgram, "Requester", "RQ4_Msg", ""},
    {kTextThenPressOk, "Requester", "RQ4_Msg2", "Then press OK!"},
    {kTextAssociateTitle, "Requester", "RQ5_Titel", "Associate File Extension"},
    {kTextAssociateQuestion, "Requester", "RQ5_Msg", "Associate File Extension '$Extension' with the program?"},
    {kTextCopyErrorTitle, "Requester", "RQ6_Titel", "Error - Copy File"},
    {kTextCopyError, "Requester", "RQ6_Msg", "Copying file(s) failed."},
    {kTextLoginErrorTitle, "Requester", "RQ7_Titel", "Error - Login"},
    {kTextLoginError, "Requester", "RQ7_Msg", "Login failed."},
    {kTextVersionWindow, "FileVersion", "Window", "Copy File"},
    {kTextVersionFrameOld, "FileVersion", "FrameOld", "Current File Version"},
    {kTextVersionFrameNew, "FileVersion", "FrameNew", "New File Version"},
    {kTextVersionQuestion, "FileVersion", "Msg", "Replace the current file with this file version?"},
    {kTextVersionLabel, "FileVersion", "Version", "Version:"},
    {kTextLanguageLabel, "FileVersion", "Lang", "Language:"},
    {kTextDescriptionLabel, "FileVersion", "Desc", "Description:"},
    {kTextNotAvailable, "FileVersion", "NotAvailable", "--- not available ---"},
    {kTextLoginWindow, "LoginAdmin", "Window", "Login as administrator"},
    {kTextUserLabel, "LoginAdmin", "User", "Username:"},
    {kTextPasswordLabel, "LoginAdmin", "Password", "Password:"},
    {kTextLoginButton, "Buttons", "Login", "Login"},
    {kTextNextButton, "Buttons", "Next", "Next"},
    {kTextBackButton, "Buttons", "Back", "Back"},
    {kTextApplyButton, "Buttons", "Apply", "Apply"},
    {kTextCancelButton, "Buttons", "Cancel", "Cancel"},
    {kTextChangeButton, "Buttons", "Change", "Change"},
    {kTextInstallButton, "Buttons", "Install", "Install"},
    {kTextFinishButton, "Buttons", "Finish", "Exit"},
    {kTextYesButton, "Buttons", "Yes", "Yes"},
    {kTextNoButton, "Buttons", "No", "No"},
    {kTextUninstallerTitle, "Uninstaller", "Titel", "uninstall Program"},
    {kTextUninstallerMessage, "Uninstaller", "Msg", "Program files And registry entries will be removed."},
    {kTextUninstallerVersion, "Uninstaller", "Version", "Version"},
    {kTextUninstallerInfo, "Uninstaller", "UninstInfo", "Remove the following Program from your computer:"},
    {kTextUninstallerDeleteAll, "Uninstaller", "DelAll",
     "Delete all(!) files in the directory (including user files)."},
    {kTextUninstallerError, "Uninstaller", "Error", "Uninstalling Program Not possible."},
    {kTextUninstallerStatus, "Uninstaller", "Status", "Uninstalling completed."},
    {kTextUninstallerOk, "Uninstaller", "OK", "OK"},
    {kTextUninstallerCancel, "Uninstaller", "Cancel", "Cancel"},
    {kTextUninstallerReady, "Uninstaller", "Ready", "Ready"},
};

// The two titles shown in two lines: "|" stands for a line feed.
bool IsTwoLineSlot(int slot) { return slot == kTextWelcomeTitle || slot == kTextInstallTitle; }

// Cuts text to kSetupTextMax characters; shorter text passes unchanged.
std::string Bounded(std::string text)
{
    if (text.size() > kSetupTextMax) text.resize(kSetupTextMax);
    return text;
}

}  // namespace

void SetSetupTextDefaults(SetupTexts& texts, const std::string& titel, const std::string& version)
{
    // Every slot is cleared first, so a slot with no table row ends up empty and keeps no old
    // text.
    for (std::string& s : texts.slot) s.clear();
    for (const TextSlot& t : kTextSlots) texts.slot[t.slot] = t.english;
    // '|' marks the line break of the two-line titles and is turned into '\n' below: titel "Foo"
    // gives "Welcome to the installation of\n'Foo'".
    texts.slot[kTextWelcomeTitle] = "Welcome to the installation of|'" + titel + "'";
    texts.slot[kTextWelcomeMessage] =
        "Ambrisk will now install '" + titel + "' version " + version + " on your computer.";
    texts.slot[kTextInstallTitle] = "Installation of|'" + titel + "'";
    texts.slot[kTextInstallStatus] = "Install Program '" + titel + "'";
    texts.slot[kTextCloseProgram] = "Close Program '" + titel + "' first!";
    for (int slot : {kTextWelcomeTitle, kTextInstallTitle})
        texts.slot[slot] = TextReplaceChar(texts.slot[slot], '|', '\n');
    // Bounding comes after the title is put in, so a long title cannot push a slot past
    // kSetupTextMax.
    for (std::string& text : texts.slot) text = Bounded(text);
}

int LoadSetupTexts(SetupTexts& texts, const std::string& path, const std::string& titel, const std::string& version)
{
    // The defaults are built on each call, so a missing key falls back to the text for this titel
    // and version.
    SetupTexts defaults;
    SetSetupTextDefaults(defaults, titel, version);
    for (std::string& s : texts.slot) s.clear();
    PrefOpen(path);
    std::string group;
    // Table order keeps each group's keys together, so a group is selected only when it changes,
    // which here means once per group.
    for (const TextSlot& t : kTextSlots) {
        if (group != t.group) {
            group = t.group;
            PrefSelectGroup(group);
        }
        std::string text = PrefReadString(t.key, defaults.slot[t.slot]);
        // The file's texts use '|' for the break of the two titles too; defaults already hold '\n'
        // and pass unchanged.
        if (IsTwoLineSlot(t.slot)) text = TextReplaceChar(text, '|', '\n');
        texts.slot[t.slot] = Bounded(text);
    }
    PrefClose();
    // Returns 1 whatever PrefOpen and the reads did.
    return 1;
}

// The number of '|' characters, taken as the entry count, which assumes each entry ends in '|':
// "a.lng#7|b.lng#9|" counts 2.
int CountListItems(const std::string& list) { return static_cast<int>(TextCountChar(list, '|')); }

// Field n of the '|'-separated list, then field 1 of that entry split at '#'.
std::string LanguageEntryFile(const std::string& list, int n) { return TextField(TextField(list, n, '|'), 1, '#'); }

std::string MatchLanguage(SetupTexts& texts, const std::string& list, unsigned languageId)
{
    // Only the low nine bits of the id are compared: 0x0407 & 0x1FF gives 7.
    texts.languageNumber = static_cast<long>(languageId & 0x1FF);
    std::string result;
    const int entries = CountListItems(list);
    // Each entry reads "file#number". An entry without '#' gets number 0 and keeps its whole text
    // as the file. When several entries match, the last one wins.
    for (int i = 1; i <= entries; ++i) {
        const std::string entry = TextField(list, i, '|');
        const std::size_t hash = entry.find('#');
        const long number = hash == std::string::npos ? 0 : SetupDecimalValue(entry.substr(hash + 1));
        if (number == texts.languageNumber) result = entry.substr(0, hash);
    }
    // Empty when no entry carries the number.
    return result;
}

std::string ChooseLanguageFile(SetupTexts& texts, const std::string& list, unsigned languageId,
                               std::string (*chooser)(const std::string& list))
{
    // With at most one entry there is nothing to choose, so the text up to the first '#' or '|' is
    // the file: "setup.lng#7|" gives "setup.lng", and an empty list gives "". languageNumber is
    // not set on this path.
    if (CountListItems(list) <= 1) return list.substr(0, list.find_first_of("#|"));
    std::string file = MatchLanguage(texts, list, languageId);
    // The chooser is asked only when no entry matched; without one the result stays empty.
    if (file.empty() && chooser) file = chooser(list);
    return file;
}
