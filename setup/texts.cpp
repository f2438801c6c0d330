// The setup text table and the choice of the language file.
#include "texts.h"

#include "command_line.h"
#include "pref.h"
#include "text.h"

namespace {

// One slot of the table: where the language file keeps it and its English
// default ("" for the slots whose default names the title or the version).
struct TextSlot {
    int slot;
    const char* group;
    const char* key;
    const char* english;
};

// In the order in which the language file is read.
constexpr TextSlot kTextSlots[] = {
    {2, "Install", "Msg0", "Required disk space:"},
    {3, "Install", "Msg1", "Copy Program Files"},
    {4, "Install", "Msg2", "Create Desktop Icon"},
    {5, "Install", "Msg3", "Create Startmenu Shortcuts"},
    {7, "Install", "Msg5", "Create Uninstaller Entry"},
    {8, "Install", "Msg6", "Create additional Links"},
    {9, "Install", "Ready", "Completed"},
    {10, "Install", "Help", "Help"},
    {11, "Install", "Homepage", "Homepage"},
    {12, "Install", "Uninstall", "Uninstall"},
    {13, "Page01", "Titel", ""},
    {14, "Page01", "Msg1", ""},
    {15, "Page01", "Msg2", "Click 'Next' to continue installation."},
    {16, "Page01", "Msg3", "Please close all other applications before continuing."},
    {18, "Page02", "Titel", "Licence Agreement"},
    {19, "Page02", "Msg", "Please read the following information before continuing."},
    {20, "Page02", "AcceptYes", "I accept the agreement"},
    {21, "Page02", "AcceptNo", "I do not accept the agreement"},
    {22, "Page03", "Titel", "Setup Settings"},
    {23, "Page03", "Msg", "Installation Directory, StartMenu Folder and Desktop Icon"},
    {24, "Page03", "ProgDir", "Install program in this directory:"},
    {25, "Page03", "MenuDir", "StartMenu folder for Program Shortcuts:"},
    {26, "Page03", "NoStartMenu", "Create no startmenu entry."},
    {27, "Page03", "DesktopIcon", "Create a desktop icon"},
    {28, "Page04", "Titel", "Information"},
    {29, "Page04", "Msg", "A short description of the program"},
    {30, "Page05", "Titel1", ""},
    {32, "Page05", "Msg", "Click 'Install' to start installation!"},
    {33, "Page05", "Install", ""},
    {34, "Page05", "RunProg", "Start program after closing Ambrisk."},
    {35, "Page05", "Ready", "Installation completed"},
    {36, "Requester", "RQ1_Titel", "Select Start Menu Folder"},
    {37, "Requester", "RQ1_Msg", "No valid start menu folder."},
    {38, "Requester", "RQ2_Titel", "Please select a directory"},
    {39, "Requester", "RQ3_Titel", "Select Directory"},
    {40, "Requester", "RQ4_Titel", "Ambrisk - Warning"},
    {41, "Requester", "RQ4_Msg", ""},
    {42, "Requester", "RQ4_Msg2", "Then press OK!"},
    {43, "Requester", "RQ5_Titel", "Associate File Extension"},
    {44, "Requester", "RQ5_Msg", "Associate File Extension '$Extension' with the program?"},
    {45, "Requester", "RQ6_Titel", "Error - Copy File"},
    {46, "Requester", "RQ6_Msg", "Copying file(s) failed."},
    {47, "Requester", "RQ7_Titel", "Error - Login"},
    {48, "Requester", "RQ7_Msg", "Login failed."},
    {49, "FileVersion", "Window", "Copy File"},
    {50, "FileVersion", "FrameOld", "Current File Version"},
    {51, "FileVersion", "FrameNew", "New File Version"},
    {52, "FileVersion", "Msg", "Replace the current file with this file version?"},
    {53, "FileVersion", "Version", "Version:"},
    {54, "FileVersion", "Lang", "Language:"},
    {55, "FileVersion", "Desc", "Description:"},
    {56, "FileVersion", "NotAvailable", "--- not available ---"},
    {57, "LoginAdmin", "Window", "Login as administrator"},
    {58, "LoginAdmin", "User", "Username:"},
    {59, "LoginAdmin", "Password", "Password:"},
    {60, "Buttons", "Login", "Login"},
    {61, "Buttons", "Next", "Next"},
    {62, "Buttons", "Back", "Back"},
    {63, "Buttons", "Apply", "Apply"},
    {64, "Buttons", "Cancel", "Cancel"},
    {65, "Buttons", "Change", "Change"},
    {66, "Buttons", "Install", "Install"},
    {67, "Buttons", "Finish", "Exit"},
    {68, "Buttons", "Yes", "Yes"},
    {69, "Buttons", "No", "No"},
    {70, "Uninstaller", "Titel", "uninstall Program"},
    {71, "Uninstaller", "Msg", "Program files And registry entries will be removed."},
    {72, "Uninstaller", "Version", "Version"},
    {73, "Uninstaller", "UninstInfo", "Remove the following Program from your computer:"},
    {74, "Uninstaller", "DelAll", "Delete all(!) files in the directory (including user files)."},
    {75, "Uninstaller", "Error", "Uninstalling Program Not possible."},
    {76, "Uninstaller", "Status", "Uninstalling completed."},
    {77, "Uninstaller", "OK", "OK"},
    {78, "Uninstaller", "Cancel", "Cancel"},
    {79, "Uninstaller", "Ready", "Ready"},
};

// The two titles shown in two lines: "|" stands for a line feed.
bool IsTwoLineSlot(int slot) { return slot == 13 || slot == 30; }

std::string Bounded(std::string text)
{
    if (text.size() > kSetupTextMax) text.resize(kSetupTextMax);
    return text;
}

}  // namespace

void SetSetupTextDefaults(SetupTexts& texts, const std::string& titel, const std::string& version)
{
    for (std::string& s : texts.slot) s.clear();
    for (const TextSlot& t : kTextSlots) texts.slot[t.slot] = t.english;
    texts.slot[13] = "Welcome to the installation of|'" + titel + "'";
    texts.slot[14] = "Ambrisk will now install '" + titel + "' version " + version + " on your computer.";
    texts.slot[30] = "Installation of|'" + titel + "'";
    texts.slot[33] = "Install Program '" + titel + "'";
    texts.slot[41] = "Close Program '" + titel + "' first!";
    for (int slot : {13, 30}) texts.slot[slot] = TextReplaceChar(texts.slot[slot], '|', '\n');
    for (std::string& text : texts.slot) text = Bounded(text);
}

int LoadSetupTexts(SetupTexts& texts, const std::string& path, const std::string& titel, const std::string& version)
{
    SetupTexts defaults;
    SetSetupTextDefaults(defaults, titel, version);
    for (std::string& s : texts.slot) s.clear();
    PrefOpen(path);
    std::string group;
    for (const TextSlot& t : kTextSlots) {
        if (group != t.group) {
            group = t.group;
            PrefSelectGroup(group);
        }
        std::string text = PrefReadString(t.key, defaults.slot[t.slot]);
        if (IsTwoLineSlot(t.slot)) text = TextReplaceChar(text, '|', '\n');
        texts.slot[t.slot] = Bounded(text);
    }
    PrefClose();
    return 1;
}

int CountListItems(const std::string& list) { return static_cast<int>(TextCountChar(list, '|')); }

std::string LanguageEntryFile(const std::string& list, int n) { return TextField(TextField(list, n, '|'), 1, '#'); }

std::string MatchLanguage(SetupTexts& texts, const std::string& list, unsigned languageId)
{
    texts.languageNumber = static_cast<long>(languageId & 0x1FF);
    std::string result;
    const int entries = CountListItems(list);
    for (int i = 1; i <= entries; ++i) {
        const std::string entry = TextField(list, i, '|');
        const std::size_t hash = entry.find('#');
        const long number = hash == std::string::npos ? 0 : SetupDecimalValue(entry.substr(hash + 1));
        if (number == texts.languageNumber) result = entry.substr(0, hash);
    }
    return result;
}

std::string ChooseLanguageFile(SetupTexts& texts, const std::string& list, unsigned languageId,
                               std::string (*chooser)(const std::string& list))
{
    if (CountListItems(list) <= 1) return list.substr(0, list.find_first_of("#|"));
    std::string file = MatchLanguage(texts, list, languageId);
    if (file.empty() && chooser) file = chooser(list);
    return file;
}
