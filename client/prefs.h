// The client's settings and the two files that keep them between runs in the
// current folder: preferences.prefs (a pack file holding one 512-byte entry:
// the preference text followed by NUL bytes; its texts pass through the value
// scrambler) and start.prefs (a plain preference file with FirstStart).
#pragma once
#include <cstddef>
#include <string>

// Settings, global to the client. SettingsStart gives the start values that
// stay in force when preferences.prefs cannot be read.
struct ClientSettings {
    long autoConnect = 0;
    long connectionMode = 0;  // 0: server ID is an IP number, 1: a computer name
    long soundUse = 0;
    long soundPattern = 0;  // 0 "Standard", 1 "Fun"
    long passwordUse = 0;
    std::string password;        // the stored password
    std::string question;        // secret question
    std::string answer;          // secret answer
    std::string nick;            // configured nickname
    std::string serverId;        // IP number or computer name to connect to
    std::string reportedServer;  // computer name, port text and IP number that
    std::string reportedPort;    // the last \information carried
    std::string reportedIp;
    long firstStart = 1;  // 1 until the settings were saved once
};
extern ClientSettings g_settings;

void SettingsStart();
void SettingsEnd();

constexpr const char* kPreferencesFile = "preferences.prefs";
// The plain stage of preferences.prefs that older runs kept beside it for a
// moment; the client no longer makes it.
constexpr const char* kPreferencesUnpackFile = "preferences.prefspak";
constexpr const char* kStartFile = "start.prefs";

// Room for the preference text in preferences.prefs.
constexpr std::size_t kPreferencesEntrySize = 512;

// The question that a preferences.prefs without a Question key gives.
constexpr const char* kDefaultQuestion = "[Beispiel] Wie lautet deine Handynummer?";

// Shift of the value scrambler.
constexpr int kScrambleShift = 3;

// The value scrambler only keeps the stored texts from being read at a
// glance; it is reversible by design, since the password recovery shows the
// stored password again, and it is no protection against anyone who can read
// the file. Mode 0 (store) lowers every character's code by kScrambleShift
// modulo 256, mode 1 (read) raises it; a character whose shifted code would
// be 0 is left out. Any other mode gives "".
std::string ScrambleValue(const std::string& text, int mode);

// The login name up to its first blank ("" for an empty name).
std::string NicknameFromLoginName(const std::string& loginName);

// The Windows login name of the user (at most 255 characters) up to its
// first blank; "" when the name cannot be read.
std::string DefaultNickname();

// Sets the settings from preferences.prefs and start.prefs, then stores
// preferences.prefs packed again.
void LoadPreferences();

// Writes both files from the settings, each under a temporary name that
// replaces the old file only once the new one is complete, so a failed write
// leaves the old file as it was. The preference text must fit the 512-byte
// entry: when the user's own values do not fit, preferences.prefs is left
// exactly as it was (no setting is cut or lost from the stored file) and the
// result is false; start.prefs is written either way.
bool SavePreferences();

// The preference text that SavePreferences writes for s. When it is too long
// for the entry, the server data of the last \information (Server, Port, IP)
// are cut until it fits; false when even the user's own values alone do not
// fit (*text is then the whole text).
bool PreferenceText(const ClientSettings& s, std::string* text);

// Shown when the settings cannot be saved because they do not fit.
constexpr const char* kPreferencesTooLong =
    "Die Einstellungen sind zu lang f\xfcr die Einstellungsdatei und wurden nicht gespeichert!";

// ---- The options window's buttons and the password prompt (Windows) ------

// SavePreferences, telling the user when the settings did not fit.
bool SaveSettings();

// The options window's apply button: takes its settings, checks them, saves
// and closes the window.
void ApplyOptions();

// The options window's change button: sets a new password from the two password
// fields and asks for the secret question and answer.
void ChangePassword();

// The start-up password prompt. True when the user passed it; false when the
// prompt was closed or the secret answer was wrong (the program then ends).
bool AskPassword();

// The input dialog: a small modal window with a prompt, a text field preset
// with text and a default button "OK". Enter gives the field's text, Escape
// gives "". The program's other windows are disabled meanwhile.
std::string InputDialog(const std::string& title, const std::string& prompt, const std::string& text);

// Control IDs of the input dialog, for tests.
constexpr int kInputDialogFieldId = 100;
constexpr int kInputDialogPromptId = 101;
