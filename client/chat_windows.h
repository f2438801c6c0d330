// The chat client's windows: chat window, connection window, options window,
// wait window and About window, and the four enabling rules. The windows
// only show and collect; the client's loop decides what a click does.
#pragma once
#include <string>

// What the connection and options windows show, filled by the client logic
// from its settings and state before it opens them.
struct WindowValues {
    // options window
    int soundUse = 0;
    int soundUnavailable = 0;
    int soundPattern = 0;
    std::string nickname;  // Nick, or DefaultNickname() when the active nickname is empty
    int passwordUse = 0;
    std::string password;  // the stored password
    int autoConnect = 0;
    // connection window
    int connected = 0;
    int connectionMode = 0;      // 0: IP number, 1: computer name
    std::string serverId;        // prefills the IP field in mode 0
    std::string reportedIp;      // Names/IP
    std::string reportedServer;  // Names/Server
    std::string reportedPort;    // Names/Port
};

// Window 0. Nothing more happens when it cannot be created.
void OpenChatWindow();
// Window 1. Returns 1 once its controls exist: the caller sets its
// connection-window flag from it. 0 when the window cannot be made.
int OpenConnectionWindow(const WindowValues& values);
// Rewrites the connection window's eight value lines (label, value) with the
// server's reported data and status text; values in red, an online status
// ("Verbunden") in green.
void WriteConnectionValues(const std::string& ip, const std::string& server, const std::string& port,
                           const std::string& status);
// Window 2.
void OpenOptionsWindow(const WindowValues& values);
// Window 3, shown and activated at once; CloseClientWindow(kWaitWindow)
// closes it.
void ShowWaitWindow();
// Window 6 with its own loop until "OK" or any close box; then closes it.
void ShowAbout();

// Enabling rules 1 to 4.
void UpdateSoundOptions();
void UpdateSendButton();
void UpdateServerChangeButton();
void UpdatePasswordFields(const std::string& storedPassword);
