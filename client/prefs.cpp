#include "prefs.h"

#include <cstdio>
#include <vector>

#include "pack.h"
#include "pref.h"
#include "sysio.h"

ClientSettings g_settings;

void SettingsStart()
{
    g_settings = ClientSettings();
}

void SettingsEnd()
{
    g_settings = ClientSettings();
}

std::string ScrambleValue(const std::string& text, int mode)
{
    int shift;
    if (mode == 0) shift = 256 - kScrambleShift;
    else if (mode == 1) shift = kScrambleShift;
    else return std::string();
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char shifted = static_cast<unsigned char>((static_cast<unsigned char>(c) + shift) & 0xFF);
        if (shifted != 0) out += static_cast<char>(shifted);
    }
    return out;
}

std::string NicknameFromLoginName(const std::string& loginName)
{
    return loginName.substr(0, loginName.find(' '));
}

namespace {

// One line of preferences.prefs as the client writes it, in file order.
struct PrefItem {
    const char* group;   // "" for the group-less section
    const char* key;
    bool number;
    long value;          // numbers
    std::string text;    // texts, already scrambled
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
        {"", "AutoConnect", true, s.autoConnect, {}},
        {"", "ConnectionMode", true, s.connectionMode, {}},
        {"Sound", "Use", true, s.soundUse, {}},
        {"Sound", "Mode", true, s.soundPattern, {}},
        {"Password", "Use", true, s.passwordUse, {}},
        {"Password", "PIN", false, 0, StoredText(s.password)},
        {"Password", "Question", false, 0, StoredText(s.question)},
        {"Password", "Answer", false, 0, StoredText(s.answer)},
        {"Names", "Nick", false, 0, StoredText(s.nick)},
        {"Names", "ID", false, 0, StoredText(s.serverId)},
        {"Names", "Server", false, 0, StoredText(s.reportedServer)},
        {"Names", "Port", false, 0, StoredText(s.reportedPort)},
        {"Names", "IP", false, 0, StoredText(s.reportedIp)},
    };
}

std::string NumberText(long value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
    return buf;
}

// The whole content of a file, or false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string* out)
{
    SysFile f = SysFileOpen(path, SysOpen::Read);
    if (!f) return false;
    out->clear();
    char buf[4096];
    std::size_t n;
    while ((n = SysFileRead(f.get(), buf, sizeof buf)) > 0) out->append(buf, n);
    return true;
}

// Last step of loading and saving: preferences.prefs, plain at this point,
// becomes a pack file with one entry at level 0 that holds the text followed
// by NUL bytes up to 512 bytes. A text longer than that (only a foreign or
// hand-made file holds one; SavePreferences never writes it) is packed whole
// rather than cut.
void RepackPreferences()
{
    std::string text;
    if (!ReadWholeFile(kPreferencesFile, &text)) return;
    if (text.size() < kPreferencesEntrySize) text.resize(kPreferencesEntrySize, '\0');
    PackCreate(kPreferencesFile);
    PackAddMemory(text.data(), static_cast<long>(text.size()), 0);
    PackClose();
}

} // namespace

std::size_t PreferenceTextLength(const ClientSettings& s)
{
    std::size_t length = 0;
    std::string group;
    for (const PrefItem& item : PreferenceItems(s)) {
        if (group != item.group) {
            group = item.group;
            length += group.size() + 4;  // "[" group "]" CR LF
        }
        std::string value = item.number ? NumberText(item.value) : item.text;
        length += std::string(item.key).size() + 3 + value.size() + 2;  // key " = " value CR LF
    }
    return length;
}

void LoadPreferences()
{
    ClientSettings& s = g_settings;
    if (PackOpen(kPreferencesFile)) {
        const unsigned char* entry = PackNextEntry();
        long size = PackEntrySize();
        SysFile out = SysFileOpen(kPreferencesUnpackFile, SysOpen::Create);
        if (out && entry && size > 0) SysFileWrite(out.get(), entry, static_cast<std::size_t>(size));
        out.reset();
        PackClose();
    }
    std::remove(kPreferencesFile);
    std::rename(kPreferencesUnpackFile, kPreferencesFile);

    if (PrefOpen(kPreferencesFile)) {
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
    RepackPreferences();
}

bool SavePreferences()
{
    const ClientSettings& s = g_settings;
    bool fits = PreferenceTextLength(s) <= kPreferencesEntrySize;
    if (fits && PrefCreate(kPreferencesFile)) {
        std::string group;
        for (const PrefItem& item : PreferenceItems(s)) {
            if (group != item.group) {
                group = item.group;
                PrefSelectGroup(group);
            }
            if (item.number) PrefWriteLong(item.key, item.value);
            else PrefWriteString(item.key, item.text);
        }
        PrefClose();
        RepackPreferences();
    }
    if (PrefCreate(kStartFile)) PrefWriteLong("FirstStart", 0);
    return fits;
}
