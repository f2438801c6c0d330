/*
 * Holds the main loop's own state and the parts of ClientMain that need no window: the values the
 * options and connection windows start from, the question asked before a history file is deleted,
 * and the bounded wait for the exit sound.
 */
#include "client_main.h"

#include "connection.h"
#include "history.h"
#include "prefs.h"

ClientMainState g_client;

void ClientMainStart() { g_client = ClientMainState(); }

void ClientMainEnd() { g_client = ClientMainState(); }

WindowValues CurrentWindowValues()
{
    const ClientSettings& s = g_settings;
    WindowValues v;
    v.soundUse = static_cast<int>(s.soundUse);
    v.soundUnavailable = g_client.soundUnavailable;
    v.soundPattern = static_cast<int>(s.soundPattern);
    // While the connection holds no active nickname, the default nickname is shown instead of the
    // nickname setting.
    v.nickname = g_connection.activeNickname.empty() ? DefaultNickname() : s.nick;
    v.passwordUse = static_cast<int>(s.passwordUse);
    v.password = s.password;
    v.autoConnect = static_cast<int>(s.autoConnect);
    v.connected = g_connection.connected;
    v.connectionMode = static_cast<int>(s.connectionMode);
    v.serverId = s.serverId;
    v.reportedIp = s.reportedIp;
    v.reportedServer = s.reportedServer;
    v.reportedPort = s.reportedPort;
    return v;
}

std::string HistoryDeleteQuestion(const std::string& fileName)
{
    return "Sind Sie sicher, dass Sie die Verlaufsdatei \"" + FilePartOfName(fileName) +
           "\" wirklich l\xf6schen m\xf6"
           "chten?";
}

int WaitForSoundEnd(int sound, uint32_t lengthMs, const SoundWaitHooks& hooks)
{
    // The limit is the sound's length plus the margin: a sound of 3000 ms is waited for at most
    // 4000 ms.
    const uint32_t limit = lengthMs + kSoundWaitMarginMs;
    const uint32_t start = hooks.nowMs();
    while (hooks.isPlaying(sound)) {
        // The difference is taken in uint32_t, so a clock that wraps still gives the elapsed time:
        // start 4294967000 and now 704 give 1000.
        if (static_cast<uint32_t>(hooks.nowMs() - start) >= limit) return 0;
        hooks.pause();
    }
    return 1;
}
