#include "running.h"

#include "text.h"

bool ProcessNameMatches(const std::string& exeFile, const std::string& wanted)
{
    std::string name = TextUpper(exeFile);
    std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    return name == TextUpper(wanted);
}

int MutexSaysRunning(bool gotHandle, unsigned long error)
{
    const unsigned long kAlreadyExists = 183, kAccessDenied = 5;
    if (gotHandle) return error == kAlreadyExists ? 1 : 0;
    return error == kAccessDenied ? 1 : 0;
}
