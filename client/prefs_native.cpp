// Native stand-in for the login name: the USER variable of the environment.
#include <cstdlib>

#include "prefs.h"

std::string DefaultNickname()
{
    const char* user = std::getenv("USER");
    return NicknameFromLoginName(user ? std::string(user).substr(0, 255) : std::string());
}
