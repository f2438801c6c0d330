/*
 * Keeps the one script module's state in a function-local static and routes every control call
 * through the host given at start. ScriptStartWith resets the state and starts COM; ScriptControl
 * makes the control on first use, at most once per start, and the setters and ScriptAddCode go
 * through it. ScriptStop releases the control and resets the state. RunScriptFile reads a file
 * whole, builds its text with the constant lines in front and hands it to the control.
 */
#include "script.h"

#include "sysio.h"
#include "text.h"

ScriptLanguage ScriptLanguageOf(const std::string& path)
{
    std::size_t dot = path.find_last_of('.');
    // A dot followed by a separator belongs to a folder name, so "dir.x\file" has no extension.
    if (dot == std::string::npos || path.find_first_of("\\/", dot) != std::string::npos) return kScriptNone;
    const std::string ext = path.substr(dot + 1);
    if (TextEqualAsciiNoCase(ext, "vbs")) return kScriptVB;
    if (TextEqualAsciiNoCase(ext, "js")) return kScriptJS;
    return kScriptNone;
}

std::string ScriptConstantLine(ScriptLanguage language, const std::string& name, const std::string& value)
{
    std::string line;
    if (language == kScriptVB) {
        line = "Const " + name + " = \"";
        for (char c : value) {
            line += c;
            // VBScript doubles a quote inside a string: the value a"b gives Const N = "a""b".
            if (c == '"') line += '"';
        }
        return line + "\"\r\n";
    }
    if (language == kScriptJS) {
        // The engine refuses "const"; "var" defines the same names.
        line = "var " + name + (name == "akProgDir" ? "  = \"" : " = \"");
        for (char c : value) {
            // JScript escapes a backslash or quote with a backslash: the value C:\x gives var N =
            // "C:\\x";.
            if (c == '\\' || c == '"') line += '\\';
            line += c;
        }
        return line + "\";\r\n";
    }
    // For kScriptNone the line stays empty.
    return line;
}

std::string ScriptTextWithConstants(ScriptLanguage language,
                                    const std::vector<std::pair<std::string, std::string>>& constants,
                                    const std::string& fileBytes)
{
    std::string text;
    if (language != kScriptNone)
        for (const auto& c : constants) text += ScriptConstantLine(language, c.first, c.second);
    std::string line;
    bool open = false;  // a line has begun and not yet ended
    for (std::size_t i = 0; i < fileBytes.size(); ++i) {
        char c = fileBytes[i];
        if (c == '\r' || c == '\n' || c == '\0') {
            text += line + "\r\n";
            line.clear();
            open = false;
            // A CR LF pair counts as one line end, while a lone CR, a lone LF or a zero byte each
            // end a line, so "a\r\nb" gives two lines, not three.
            if (c == '\r' && i + 1 < fileBytes.size() && fileBytes[i + 1] == '\n') ++i;
        } else {
            line += c;
            open = true;
        }
    }
    // A last line without an ending still gets its CR LF; a file that ends in a line end adds no
    // empty line.
    if (open) text += line + "\r\n";
    return text;
}

ScriptState& ScriptModule()
{
    static ScriptState state;
    return state;
}

int ScriptStartWith(const ScriptHost& host)
{
    ScriptState& m = ScriptModule();
    m = ScriptState();
    // The host is kept by pointer, so it must outlive the module until ScriptStop; the COM host is
    // a static.
    m.host = &host;
    host.startCom();
    return 0;
}

int ScriptStop()
{
    ScriptState& m = ScriptModule();
    // A stop before any start, or a second stop, does nothing.
    if (!m.host) return 0;
    if (m.control) m.host->releaseControl(m.control);
    m.host->endCom();
    m = ScriptState();
    return 0;
}

void* ScriptControl()
{
    ScriptState& m = ScriptModule();
    if (!m.host) return nullptr;
    // A failed creation is not retried until the next start.
    if (!m.createTried) {
        m.createTried = true;
        m.control = m.host->createControl();
    }
    return m.control;
}

void ScriptSetLanguage(const std::string& name)
{
    if (void* c = ScriptControl()) ScriptModule().host->setLanguage(c, name);
}

long ScriptSetTimeout(long milliseconds)
{
    void* c = ScriptControl();
    return c ? ScriptModule().host->setTimeout(c, milliseconds) : 0;
}

long ScriptAddCode(const std::string& text)
{
    void* c = ScriptControl();
    if (!c) return 0;
    ScriptModule().lastStatus = ScriptModule().host->addCode(c, text);
    return ScriptModule().lastStatus;
}

int RunScriptFile(const std::string& path, const std::vector<std::pair<std::string, std::string>>& constants)
{
    std::string bytes;
    {
        SysFile file = SysFileOpen(path, SysOpen::Read);
        if (!file) return 0;
        char chunk[8192];
        for (std::size_t n; (n = SysFileRead(file.get(), chunk, sizeof(chunk))) > 0;) bytes.append(chunk, n);
    }
    ScriptLanguage language = ScriptLanguageOf(path);
    if (language == kScriptNone) return 0;
    std::string text = ScriptTextWithConstants(language, constants, bytes);
    ScriptSetLanguage(language == kScriptVB ? "VBScript" : "JScript");
    ScriptSetTimeout(kScriptTimeout);
    // The status of the added code is not checked; the result is 1 once the text has been handed
    // over.
    ScriptAddCode(text);
    return 1;
}
