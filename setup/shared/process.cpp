/*
 * Builds a command line with the program path in double quotes, and takes apart a quoted path.
 */
#include "process.h"

#include "folders.h"

std::string BuildProgramCommandLine(const std::string& path, const std::string& params)
{
    std::string line = (!path.empty() && path[0] == '"') ? path : "\"" + path + "\"";
    if (!params.empty()) line += " " + params;
    return line;
}

std::string UnquotedProgramPath(const std::string& path)
{
    if (path.empty() || path[0] != '"') return path;
    std::size_t close = path.find('"', 1);
    // With no closing quote, the rest after the opening quote is kept: "\"C:\\a b" gives "C:\\a
    // b".
    return close == std::string::npos ? path.substr(1) : path.substr(1, close - 1);
}

std::string ProgramFolderOf(const std::string& path) { return FolderPart(UnquotedProgramPath(path)); }
