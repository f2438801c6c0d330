// The administrator test and the logon as another user. Under a logon the program's only thread impersonates the user
// until EndLogon.
#pragma once
#include <string>

// The logon state of one program run.
struct LogonState {
    void* token = nullptr;  // token of the logged-on user, or none
    int flag = 0;           // 1 once a logon through the login window succeeded
};

// Texts of the login window and its failure box.
struct LoginTexts {
    std::string window, user, password, login, errorTitle, errorText;
};

// 1 when the current account may open the service control manager with full
// access, else 0.
int IsAdministrator();

// Logs the user on (domain "" = ".") and impersonates it on this thread: the
// token, or nullptr when the logon or the impersonation failed (the thread
// then stays as it was, an earlier logon included). The password text is
// wiped.
void* LogonAsUser(const std::string& user, const std::string& domain, std::string& password);

// Back to the process's own account; the token is closed.
void EndLogon(void* token);
// Closes the token of a logon that a newer one has replaced (the thread keeps
// the newer impersonation); nullptr is ignored.
void ReleaseLogonToken(void* token);

// Logs the user on (domain ".") through LogonAsUser: once the new logon is
// in force, the earlier token (may be null) is closed and token holds the
// new one: true. On failure token and the thread stay as they were: false.
// The password text is wiped.
bool SwitchLogon(void*& token, const std::string& user, std::string& password);

// Seams for tests: replace the administrator test, the logon call and the
// impersonation (nullptr restores the real ones).
struct LogonSeams {
    int (*isAdministrator)() = nullptr;
    void* (*logon)(const std::string& user, const std::string& domain, const std::string& password) = nullptr;
    int (*impersonate)(void* token) = nullptr;  // 1 when the thread now impersonates the token's user
};
void SetLogonSeams(const LogonSeams& seams);
