#include "running.h"

#include "folders.h"
#include "text.h"

bool ProcessNameMatches(const std::string& exeFile, const std::string& wanted)
{
    // A program file named with its folder (bin\prog.exe) runs as prog.exe.
    const std::string name = FileNamePart(wanted);
    return !name.empty() && TextEqualNoCase(FileNamePart(exeFile), name);
}

int MutexSaysRunning(bool gotHandle, unsigned long error)
{
    const unsigned long kAlreadyExists = 183, kAccessDenied = 5;
    if (gotHandle) return error == kAlreadyExists ? 1 : 0;
    return error == kAccessDenied ? 1 : 0;
}
