#include <windows.h>

#include "logon.h"
#include "scoped_win32.h"

namespace {

// The seams in force (all null: the real calls).
LogonSeams& Seams()
{
    static LogonSeams seams;
    return seams;
}

// Overwrites a text's bytes before it is dropped.
void Wipe(std::string& text)
{
    if (!text.empty()) SecureZeroMemory(&text[0], text.size());
    text.clear();
}

void* RealLogon(const std::string& user, const std::string& domain, const std::string& password)
{
    HANDLE token = nullptr;
    if (!LogonUserA(user.c_str(), domain.c_str(), password.c_str(), LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT,
                    &token))
        return nullptr;
    return token;
}

int RealImpersonate(void* token) { return ImpersonateLoggedOnUser(static_cast<HANDLE>(token)) ? 1 : 0; }

}  // namespace

void SetLogonSeams(const LogonSeams& seams) { Seams() = seams; }

int IsAdministrator()
{
    if (Seams().isAdministrator) return Seams().isAdministrator();
    const ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, 0xF000F));
    return manager ? 1 : 0;
}

void* LogonAsUser(const std::string& user, const std::string& domain, std::string& password)
{
    std::string where = domain.empty() ? "." : domain;
    ScopedHandle token(Seams().logon ? Seams().logon(user, where, password) : RealLogon(user, where, password));
    Wipe(password);
    if (!token) return nullptr;
    // Without the impersonation the logon is no use: the thread stays as it was.
    if (!(Seams().impersonate ? Seams().impersonate(token.Get()) : RealImpersonate(token.Get()))) return nullptr;
    return token.Release();
}

void ReleaseLogonToken(void* token) { ScopedHandle closed(token); }

void EndLogon(void* token)
{
    RevertToSelf();
    ReleaseLogonToken(token);
}

bool SwitchLogon(void*& token, const std::string& user, std::string& password)
{
    void* fresh = LogonAsUser(user, ".", password);
    if (!fresh) return false;
    // The earlier logon stayed in force until the new one had taken over.
    ReleaseLogonToken(token);
    token = fresh;
    return true;
}
