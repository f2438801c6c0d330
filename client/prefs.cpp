#include "prefs.h"

#include <algorithm>
#include <vector>

#include "pack.h"
#include "pref.h"
#include "sysio.h"

ClientSettings g_settings;

void SettingsStart() { g_settings = ClientSettings(); }

void SettingsEnd() { g_settings = ClientSettings(); }

std::string ScrambleValue(const std::string& text, int mode)
{
    int shift;
    if (mode == 0)
        shift = 256 - kScrambleShift;
    else if (mode == 1)
        shift = kScrambleShift;
    else
        return std::string();
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char shifted = static_cast<unsigned char>((static_cast<unsigned char>(c) + shift) & 0xFF);
        if (shifted != 0) out += static_cast<char>(shifted);
    }
    return out;
}

std::string NicknameFromLoginName(const std::string& loginName) { return loginName.substr(0, loginName.find(' ')); }

namespace {

// One line of preferences.prefs as the client writes it, in file order.
struct PrefItem {
    const char* group;  // "" for the group-less section
    const char* key;
    bool number;
    long value;        // numbers
    std::string text;  // texts, already scrambled
    bool reported;     // server data of the last \information, not the user's own
};

// A scrambled text as it can stand in a value: the preference reader ends a
// value at CR, LF or NUL, so those bytes (which no typed text holds, but a
// server's report might) are left out rather than splitting the line.
std::string StoredText(const std::string& text)
{
    std::string out;
    for (char c : ScrambleValue(text, 0))
        if (c != '\r' && c != '\n') out += c;
    return out;
}

std::vector<PrefItem> PreferenceItems(const ClientSettings& s)
{
    return {
        {"", "AutoConnect", true, s.autoConnect, {}, false},
        {"", "ConnectionMode", true, s.connectionMode, {}, false},
        {"Sound", "Use", true, s.soundUse, {}, false},
        {"Sound", "Mode", true, s.soundPattern, {}, false},
        {"Password", "Use", true, s.passwordUse, {}, false},
        {"Password", "PIN", false, 0, StoredText(s.password), false},
        {"Password", "Question", false, 0, StoredText(s.question), false},
        {"Password", "Answer", false, 0, StoredText(s.answer), false},
        {"Names", "Nick", false, 0, StoredText(s.nick), false},
        {"Names", "ID", false, 0, StoredText(s.serverId), false},
        {"Names", "Server", false, 0, StoredText(s.reportedServer), true},
        {"Names", "Port", false, 0, StoredText(s.reportedPort), true},
        {"Names", "IP", false, 0, StoredText(s.reportedIp), true},
    };
}

// The preference text of the items as the preference writer lays it out.
std::string ItemsText(const std::vector<PrefItem>& items)
{
    PrefOpenText("");
    std::string group;
    for (const PrefItem& item : items) {
        if (group != item.group) {
            group = item.group;
            PrefSelectGroup(group);
        }
        if (item.number)
            PrefWriteLong(item.key, item.value);
        else
            PrefWriteString(item.key, item.text);
    }
    std::string text = PrefText();
    PrefClose();
    return text;
}

// preferences.prefs as a pack file with one entry at level 0 that holds the
// text followed by NUL bytes up to 512 bytes. A text longer than that (only
// a foreign or hand-made file holds one; SavePreferences never writes it) is
// packed whole rather than cut. The old file stays when the new one cannot be
// written completely.
void StorePreferences(std::string text)
{
    if (text.size() < kPreferencesEntrySize) text.resize(kPreferencesEntrySize, '\0');
    PackWriteFile(kPreferencesFile, text.data(), static_cast<long>(text.size()), 0);
}

// start.prefs with FirstStart = 0, put in place only once complete.
void StoreStartFile()
{
    PrefOpenText("");
    PrefWriteLong("FirstStart", 0);
    const std::string text = PrefText();
    PrefClose();
    SysWriteFileReplacing(kStartFile, text.data(), text.size());
}

}  // namespace

bool PreferenceText(const ClientSettings& s, std::string* text)
{
    std::vector<PrefItem> items = PreferenceItems(s);
    *text = ItemsText(items);
    if (text->size() <= kPreferencesEntrySize) return true;
    // Too long. The server's report only informs, so it gives way: the room
    // that the user's own values leave is shared among its fields, the
    // shortest first, each cut to at most an even share of what is left.
    std::size_t own = text->size();
    std::vector<PrefItem*> reported;
    for (PrefItem& item : items) {
        if (!item.reported) continue;
        own -= item.text.size();
        reported.push_back(&item);
    }
    if (own > kPreferencesEntrySize) return false;
    std::sort(reported.begin(), reported.end(),
              [](const PrefItem* a, const PrefItem* b) { return a->text.size() < b->text.size(); });
    std::size_t room = kPreferencesEntrySize - own;
    for (std::size_t i = 0; i < reported.size(); ++i) {
        std::string& value = reported[i]->text;
        value.resize(std::min(value.size(), room / (reported.size() - i)));
        room -= value.size();
    }
    *text = ItemsText(items);
    return true;
}

void LoadPreferences()
{
    ClientSettings& s = g_settings;
    // The entry is read in memory; preferences.prefs itself is only ever
    // replaced by a complete new file.
    const bool packed = PackOpen(kPreferencesFile) != 0;
    std::string text;
    if (packed) {
        const unsigned char* entry = PackNextEntry();
        long size = PackEntrySize();
        if (entry && size > 0) text.assign(reinterpret_cast<const char*>(entry), static_cast<std::size_t>(size));
        PackClose();

        PrefOpenText(text);
        PrefSelectGroup("");
        s.autoConnect = PrefReadLong("AutoConnect", 0);
        s.connectionMode = PrefReadLong("ConnectionMode", 0);
        PrefSelectGroup("Sound");
        s.soundUse = PrefReadLong("Use", 1);
        s.soundPattern = PrefReadLong("Mode", 0);
        PrefSelectGroup("Password");
        s.passwordUse = PrefReadLong("Use", 0);
        s.password = ScrambleValue(PrefReadString("PIN", ""), 1);
        s.question = ScrambleValue(PrefReadString("Question", ScrambleValue(kDefaultQuestion, 0)), 1);
        s.answer = ScrambleValue(PrefReadString("Answer", ""), 1);
        PrefSelectGroup("Names");
        s.nick = ScrambleValue(PrefReadString("Nick", ""), 1);
        s.serverId = ScrambleValue(PrefReadString("ID", ""), 1);
        s.reportedServer = ScrambleValue(PrefReadString("Server", ""), 1);
        s.reportedPort = ScrambleValue(PrefReadString("Port", ""), 1);
        s.reportedIp = ScrambleValue(PrefReadString("IP", ""), 1);
        PrefClose();
    }
    // start.prefs stays open until the next preference-file operation.
    if (PrefOpen(kStartFile)) s.firstStart = PrefReadLong("FirstStart", 1);
    if (s.firstStart == 1 || s.nick.empty()) s.nick = DefaultNickname();
    if (packed) StorePreferences(text);
}

bool SavePreferences()
{
    std::string text;
    const bool fits = PreferenceText(g_settings, &text);
    if (fits) StorePreferences(text);
    StoreStartFile();
    return fits;
}
