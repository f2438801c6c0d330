// The script module: one Script Control per process that runs VBScript and
// JScript texts, and the constant lines put in front of a setup or uninstall
// script. ScriptStart readies COM at program start; the control itself (and
// its script engine) is made when the first script needs it, so a run
// without a script never pays for it. Without the control every operation
// does nothing.
#pragma once
#include <string>
#include <utility>
#include <vector>

enum ScriptLanguage { kScriptNone, kScriptVB, kScriptJS };

// The platform side of the module: COM and the Script Control's calls. The
// programs use the real one (ScriptStart); tests start the module with
// their own (ScriptStartWith).
struct ScriptHost {
    void (*startCom)() = nullptr;  // COM for this thread
    void (*endCom)() = nullptr;    // balances startCom
    // A new control, reset, language "VBScript"; nullptr when it cannot be made.
    void* (*createControl)() = nullptr;
    void (*releaseControl)(void* control) = nullptr;
    void (*setLanguage)(void* control, const std::string& name) = nullptr;
    long (*setTimeout)(void* control, long milliseconds) = nullptr;
    long (*addCode)(void* control, const std::string& text) = nullptr;
};

// The module's state: the host between start and stop, the control (made
// on first use, or none) and the status of the last text handed to it.
struct ScriptState {
    const ScriptHost* host = nullptr;  // set from start to stop
    bool createTried = false;          // the control is made at most once per start
    void* control = nullptr;
    long lastStatus = 0;
};
ScriptState& ScriptModule();

// Start: COM for this thread. Returns 0.
int ScriptStart();
int ScriptStartWith(const ScriptHost& host);
// End: releases the control when one was made, balances COM. Returns 0.
int ScriptStop();
// The control, made on the first call after the start (reset, language
// "VBScript"); nullptr when it cannot be made or the module is not started.
void* ScriptControl();
// "VBScript" or "JScript".
void ScriptSetLanguage(const std::string& name);
// The control's status code.
long ScriptSetTimeout(long milliseconds);
// Runs the text's global code; returns the control's status (0 = ran without
// error), also kept in ScriptModule().lastStatus. Nothing is shown.
long ScriptAddCode(const std::string& text);

// The script file's language from its extension: the text after the last "."
// when no "\" or "/" follows it, lower-cased: "vbs" or "js".
ScriptLanguage ScriptLanguageOf(const std::string& path);

// One constant line ending in CR LF, its value escaped so that it stays one
// string of the language.
std::string ScriptConstantLine(ScriptLanguage language, const std::string& name, const std::string& value);

// The text handed to the control: the constant lines (for kScriptVB and
// kScriptJS), then every line of the file followed by CR LF; a line ends at
// CR, LF, CR LF or a zero byte.
std::string ScriptTextWithConstants(ScriptLanguage language,
                                    const std::vector<std::pair<std::string, std::string>>& constants,
                                    const std::string& fileBytes);

// Runs a script file (.vbs or .js) with the constants in front: 1 when the
// text was handed to the control, 0 when the file cannot be opened or its
// extension is neither.
int RunScriptFile(const std::string& path, const std::vector<std::pair<std::string, std::string>>& constants);

// The time-out set before each script, in milliseconds.
constexpr long kScriptTimeout = 20000;
