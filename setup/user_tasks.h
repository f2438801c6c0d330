// User tasks: the extra install actions that setup.ini's group UserTask lists
// (links, web links, file copies, registry strings, INI entries, libraries to
// register or programs to run, file associations), and the done-records that
// tell the uninstaller what to undo.
#pragma once
#include <cstdint>
#include <string>

#include "record_format.h"

struct InstallState;
struct SetupIo;

// The low 8 bits of TaskNumber, signed: the task type, icon indices and the
// register flag ("-1" and "255" both give -1).
int8_t TaskByte(const std::string& text);

// Whether an INI file's bytes may be rewritten as 8-bit text: 0 when they
// start with a UTF-16 byte-order mark or hold a NUL byte, else 1.
int IniFileEditable(const std::string& bytes);
// Sets key = value in group ("" = none) of the INI file through the
// preference module, creating the file when it is missing. An existing file
// that IniFileEditable refuses is left untouched (0), and so is a file that
// cannot be written (0). 1 when written. The preference module's open file
// is closed. For the real SetupIo table.
int WriteIniEntry(const std::string& file, const std::string& group, const std::string& key, const std::string& value);

// Writes the registry rows of a file association in the layout that the
// Windows version test chooses. 0.
int AssociateExtension(const SetupIo& io, const std::string& extension, const std::string& description,
                       const std::string& programPath, const std::string& iconText);

// Performs one task text, appending its done-record (if any) to
// state.doneTasks.
void RunUserTask(InstallState& state, const SetupIo& io, const std::string& task);

// Empties the done list and performs every task of setup.ini's group
// UserTask (state.setupIni) in order. 0.
int RunUserTasks(InstallState& state, const SetupIo& io);
