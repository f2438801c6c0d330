// The chat client's start-up, main loop and shutdown (ClientMain), and the
// state that only the main loop keeps.
#pragma once
#include <cstdint>
#include <string>

#include "chat_windows.h"

struct ClientMainState {
    int connectionWindowOpen = 0;  // 1 while the connection window's controls exist
    int exitFlag = 0;              // set by "Beenden"; ends the main loop
    int soundUnavailable = 0;      // the sound service could not be started
    std::string historyFileName;   // what the last history file dialog returned
};
extern ClientMainState g_client;

void ClientMainStart();
void ClientMainEnd();

// What the options and connection windows show, from the settings and the
// connection state.
WindowValues CurrentWindowValues();

// The question before a history file is deleted.
std::string HistoryDeleteQuestion(const std::string& fileName);

// The whole life of the client; returns the exit code, always 0.
int ClientMain();

// How the exit waits for the offline sound: whether the sound still plays, a
// clock in milliseconds (it may wrap) and a short pause between two looks.
struct SoundWaitHooks {
    int (*isPlaying)(int sound);
    uint32_t (*nowMs)();
    void (*pause)();
};
// How much longer than its own length a sound is waited for.
constexpr uint32_t kSoundWaitMarginMs = 1000;
// Waits while the sound plays, but no longer than lengthMs and the margin
// from now, so that a sound device that never stops cannot hold up the exit.
// 1 when the sound has ended, 0 when the wait was cut off.
int WaitForSoundEnd(int sound, uint32_t lengthMs, const SoundWaitHooks& hooks);

// Texts of the main loop.
constexpr const char* kNotConnectedText = "Es besteht derzeit keine Verbindung zu einem laufenden Server!";
constexpr const char* kNoServerChosenText = "Sie haben noch gar keinen Server gew\xe4hlt!";
constexpr const char* kWelcomeTitle = "Herzlich Willkommen!";
constexpr const char* kWelcomeText =
    "Herzlich Willkommen bei 'Korvane Parlin 2'!\n\nSie starten dieses Programm zum ersten Mal. "
    "M\xf6"
    "chten Sie sich die Hilfe-Datei ansehen?";
constexpr const char* kSoundFailedText =
    "Die Soundinitialisierung ist fehlgeschlagen. Sie k\xf6nnen also keine Soundeffekte verwenden!";
constexpr const char* kHistoryDialogTitle = "Verlaufs-Datei w\xe4hlen...";
// The network message: the port number follows it, then kNetworkFailedTail.
constexpr const char* kNetworkFailedText =
    "Das Netzwerk konnte nicht initialisiert werden!\n\xdc"
    "berpr\xfc"
    "fen Sie die angeschlossene Hardware "
    "und vergewissern Sie sich, dass der Port ";
constexpr const char* kNetworkFailedTail = " noch frei ist!";
