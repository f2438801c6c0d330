// The client's handling of what a server sends, on hostile sequences of
// messages: each NUL-separated piece of the input is one receive (cut at 4096
// bytes, as the transport cuts it) handed to ApplyServerMessage. Checks what
// must hold whatever the server sends: the online list follows the notices,
// the history entries keep their kinds, the transcript can be made, and the
// settings (with the server's report in them) always fit their entry.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "chat_protocol.h"
#include "connection.h"
#include "history.h"
#include "pref.h"
#include "prefs.h"
#include "text.h"

namespace {

constexpr std::size_t kReceiveSize = 4096;
constexpr int kNow = 1188162425;  // a date value: 2007-08-26 21:07:05

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

// The settings with the server's report in them fit the 512-byte entry and
// read back with the user's own values whole and the report's fields cut
// at most.
void CheckSettingsFit()
{
    std::string text;
    Check(PreferenceText(g_settings, &text));
    Check(text.size() <= kPreferencesEntrySize);
    PrefOpenText(text);
    PrefSelectGroup("Names");
    Check(ScrambleValue(PrefReadString("Nick", ""), 1) == g_settings.nick);
    const std::string server = ScrambleValue(PrefReadString("Server", ""), 1);
    PrefClose();
    Check(server.size() <= g_settings.reportedServer.size());
}

void Apply(std::string_view message)
{
    const std::size_t onlineBefore = g_connection.onlineNicknames.size();
    const std::size_t entriesBefore = g_history.entries.size();
    ServerMessageEffect e = ApplyServerMessage(message, kNow);
    const std::size_t online = g_connection.onlineNicknames.size();
    switch (e.kind) {
        case ServerMessageEffect::Incoming:
            Check(e.nickname.find(ChatSpaceSubstitute) == std::string::npos);
            Check(e.text.find(ChatSpaceSubstitute) == std::string::npos);
            Check(online == onlineBefore);
            // What ShowIncomingMessage records, without the window.
            g_history.entries.push_back(IncomingMessageEntry(e.nickname, HistoryTime(kNow), e.text));
            break;
        case ServerMessageEffect::Information: {
            const std::size_t blanks = TextCountChar(message, ' ');
            Check(online == onlineBefore + (blanks > 5 ? blanks - 5 : 0));
            Check(g_settings.reportedIp == ChatField(message, 2));
            CheckSettingsFit();
            break;
        }
        case ServerMessageEffect::Connected:
            Check(online == onlineBefore + 1 && g_connection.onlineNicknames.back() == e.nickname);
            Check(g_history.entries.size() == entriesBefore + 1);
            break;
        case ServerMessageEffect::Disconnected:
            Check(online == onlineBefore - (e.removedNickname >= 0 ? 1 : 0));
            Check(e.removedNickname < static_cast<int>(onlineBefore));
            Check(g_history.entries.size() == entriesBefore + 1);
            break;
        case ServerMessageEffect::ServerOffline:
        case ServerMessageEffect::Ignored:
            Check(online == onlineBefore && g_history.entries.size() == entriesBefore);
            break;
    }
    for (const std::string& entry : g_history.entries) {
        const std::string kind = TextField(entry, 1, kHistoryMark);
        Check(kind == "\\message" || kind == "\\newuser" || kind == "\\disconnected");
    }
    if (e.kind == ServerMessageEffect::ServerOffline) {
        // What going offline keeps: the transcript of the connection.
        const std::string transcript = TranscriptText(kNow, kNow, kNow, g_history.entries);
        Check(transcript.size() >= 2 && transcript.compare(transcript.size() - 2, 2, "\r\n") == 0);
        g_connection.onlineNicknames.clear();
        g_history.entries.clear();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SettingsStart();
    ConnectionStart();
    HistoryStart();
    PrefStart();
    g_settings.nick = "Kai";
    g_settings.password = "geheim";
    g_settings.question = "Wie hei\xdft dein Hund?";
    g_connection.activeNickname = "Kai";
    g_connection.connected = 1;
    const char* bytes = reinterpret_cast<const char*>(data);
    std::size_t at = 0;
    while (at < size) {
        const void* nul = std::memchr(bytes + at, 0, size - at);
        const std::size_t end = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : size;
        for (std::size_t from = at; from < end; from += kReceiveSize) {
            const std::size_t n = end - from < kReceiveSize ? end - from : kReceiveSize;
            Apply(std::string_view(bytes + from, n));
        }
        at = end + 1;
    }
    CheckSettingsFit();
    PrefEnd();
    HistoryEnd();
    ConnectionEnd();
    SettingsEnd();
    return 0;
}
