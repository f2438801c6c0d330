// Text helpers shared by all programs. Texts are 8-bit Windows-1252 strings
// held in std::string; no routine here looks at a locale.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Field n (counted from 1) of text split at every single separator byte.
// Two separators in a row give an empty field; a field beyond the last is "".
std::string TextField(std::string_view text, int n, char separator);

// All fields of text split at every single separator byte, in one pass:
// field n is element n - 1; a text with k separators gives k + 1 fields.
std::vector<std::string_view> TextSplit(std::string_view text, char separator);

// The text without the spaces (bytes 32 only) at its start and end.
std::string TextTrimSpaces(std::string_view text);

// How many times the byte c occurs in text.
std::size_t TextCountChar(std::string_view text, char c);

// Upper case as the system defines it: a-z and the bytes 224-255 map to their
// capitals (byte - 32); everything else stays.
char TextUpperChar(char c);
std::string TextUpper(std::string_view text);

// Case-insensitive equality under TextUpper.
bool TextEqualNoCase(std::string_view a, std::string_view b);

// Case-insensitive equality for the ASCII letters only: A-Z equal a-z, every
// other byte (the letters 192-255 too) only itself. For the names that are
// matched so: the preference file's keys, the uninstaller's program paths and
// application names, a script's file extension.
bool TextEqualAsciiNoCase(std::string_view a, std::string_view b);

// Every occurrence of byte from replaced by byte to.
std::string TextReplaceChar(std::string_view text, char from, char to);

// Every occurrence of what in text replaced by with, left to right; the
// replacement is not searched again.
std::string TextReplaceAll(std::string text, std::string_view what, std::string_view with);
