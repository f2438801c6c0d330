// Preference files: the INI-like text files in which every program keeps its
// settings ("[Group]" lines, "Key = Value" lines and "; comment" lines).
//
// One preference file is open per program at a time. The reader is forgiving
// (anything that is neither a group nor a comment line is a key line), names
// compare case-insensitively for A-Z/a-z, and the file is rewritten only at
// close and only when something was written. A file that begins with the
// UTF-8 byte-order mark is kept in UTF-8: each 8-bit byte of a text stands for
// the code point of the same number.
#pragma once
#include <string>

// Module start and end. PrefEnd closes a file that is still open exactly as
// PrefClose does; every program calls it from its shutdown.
void PrefStart();
void PrefEnd();

// Closes the open file, creates (or truncates) fileName; non-zero on success,
// 0 when it cannot be created (reads then give defaults, writes do nothing).
int PrefCreate(const std::string& fileName);

// Closes the open file, opens fileName for reading and writing (read-only when
// that fails) and parses it. Non-zero when opened (also when empty); on 0 the
// name is remembered and a write creates the file at close.
int PrefOpen(const std::string& fileName);

// Closes the open file and takes text as the content of a preference file
// that has no file behind it: reads, writes and enumeration work as on a
// file, and closing writes nothing. Always non-zero.
int PrefOpenText(const std::string& text);

// The text that closing would write for the open file as it stands now (""
// when none is open), whether or not anything was written.
std::string PrefText();

// "" selects the group-less section (result 1). Otherwise selects the first
// group of that name (1) or keeps it as pending (0); a write creates it.
int PrefSelectGroup(const std::string& group);

// Value of key in the current section, blanks and tabs trimmed; defaultText
// when the key is missing, the group is pending or no file is open.
std::string PrefReadString(const std::string& key, const std::string& defaultText);

// Value read as a signed decimal 32-bit number (leading white space, optional
// sign, digits up to the first other character; no digits give 0).
long PrefReadLong(const std::string& key, long defaultValue);

// Sets key in the current section (appending the pending group and the key
// as needed). PrefWriteLong writes the 32-bit number in signed decimal.
void PrefWriteString(const std::string& key, const std::string& text);
void PrefWriteLong(const std::string& key, long value);

// Key enumeration of the current section in file order: PrefFirstKey puts the
// position before the first key (1, or 0 when no file is open or the group is
// pending); PrefNextKey steps to the next key line (1) or reports the end (0);
// PrefKeyValue gives the value at the position, read as PrefReadString does
// ("" before the first PrefNextKey); PrefKeyName gives the key's name as the
// file spells it.
int PrefFirstKey();
int PrefNextKey();
std::string PrefKeyValue();
std::string PrefKeyName();

// Rewrites the file when something was written, then releases everything.
// The new text goes to a temporary file in the same folder, which replaces
// the file (or becomes it, when opening found none) only once it is complete.
// Non-zero when nothing was to be written or the file now holds the new
// text; 0 when it could not be written, and the file stays as it was. A file
// that could only be opened for reading keeps its text as well (0).
int PrefClose();
