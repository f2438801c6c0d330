#include "process.h"

std::string BuildProgramCommandLine(const std::string& path, const std::string& params)
{
    std::string line = (!path.empty() && path[0] == '"') ? path : "\"" + path + "\"";
    if (!params.empty()) line += " " + params;
    return line;
}
