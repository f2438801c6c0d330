// The installer's command line.
#include "command_line.h"

#include "text.h"

std::string CommandLineTail(const std::string& commandLine)
{
    std::size_t pos = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        std::size_t close = commandLine.find('"', 1);
        pos = close == std::string::npos ? commandLine.size() : close + 1;
    } else {
        pos = commandLine.find(' ');
        if (pos == std::string::npos) pos = commandLine.size();
    }
    return commandLine.substr(pos);
}

int32_t SetupDecimalValue(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

namespace {

// Cuts the parameters off the command line one by one. Blanks separate them.
// A parameter that begins with a double quote runs to the next one; inside an
// unquoted parameter a quoted stretch may hold blanks (/P="C:\Program Files\").
// The quotes are never part of the parameter. An empty parameter (the end of
// the line, or a quoted "") ends the reading.
class ParameterReader {
public:
    explicit ParameterReader(const std::string& text) : text_(text) {}

    std::string Next()
    {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
        std::string parameter;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            std::size_t close = text_.find('"', pos_ + 1);
            if (close == std::string::npos) close = text_.size();
            parameter = text_.substr(pos_ + 1, close - pos_ - 1);
            pos_ = close + 1;
            return parameter;
        }
        bool quoted = false;
        for (; pos_ < text_.size(); ++pos_) {
            char c = text_[pos_];
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && IsBlank(c)) {
                break;
            } else {
                parameter += c;
            }
        }
        return parameter;
    }

private:
    static bool IsBlank(char c) { return c == ' '; }

    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace

SetupSwitches ParseSetupCommandLine(const std::string& tail)
{
    SetupSwitches switches;
    ParameterReader reader(tail);
    for (std::string parameter = reader.Next(); !parameter.empty(); parameter = reader.Next()) {
        std::string key = TextUpper(std::string_view(parameter).substr(0, 2));
        std::string value = parameter.size() > 3 ? parameter.substr(3) : std::string();
        if (key == "/Q") {
            switches.quiet = 1;
        } else if (key == "/P") {
            switches.installFolder = value;
        } else if (key == "/S") {
            switches.startMenu = value;
        } else if (key == "/R") {
            switches.companionMode = static_cast<int8_t>(static_cast<uint8_t>(SetupDecimalValue(value) & 0xFF));
        }
    }
    return switches;
}
