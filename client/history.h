// History entries of the current connection and the history files that keep
// their transcripts: pack files in the folder History of the current folder.
#pragma once
#include <string>
#include <vector>

// Separates the fields of a history entry; the first field is the kind.
constexpr char kHistoryMark = '\x8b';

// The entries of the current connection in the order they were made, and the
// moments that name and frame its transcript (date values).
struct HistoryState {
    std::vector<std::string> entries;
    int joinTime = 0;
    int joinDate = 0;
    int leaveTime = 0;
};
extern HistoryState g_history;

void HistoryStart();
void HistoryEnd();

// Entries by kind; times are "%hh:%ii:%ss" texts.
std::string IncomingMessageEntry(const std::string& nickname, const std::string& time, const std::string& text);
std::string OwnMessageEntry(const std::string& time, const std::string& text);
std::string NewUserEntry(const std::string& nickname, const std::string& time);
std::string DisconnectedEntry(const std::string& nickname, const std::string& time);

// "%hh:%ii:%ss" of a date value.
std::string HistoryTime(int value);

// The folder of the history files, with its final separator.
std::string HistoryFolder();

// "History\Verlauf_DD-MM-YY_HH-MM-SS.his" for a connection made at that date
// and time (the folder separator is the platform's).
std::string HistoryFileName(int joinDate, int joinTime);

// The German plain-text transcript of a connection, lines ended by CR LF.
std::string TranscriptText(int joinDate, int joinTime, int leaveTime, const std::vector<std::string>& entries);

// Writes the history file of the connection that g_history describes (when
// the folder History exists) and empties the list of entries in every case.
// True when the history file was written. Each file is written under a
// temporary name first: a failed write leaves an older file of the same name
// as it was, and the plain copy stays when the packed one failed.
bool WriteHistoryFile();

// The file part of a name: the text after its last "\" or "/", a leading
// double quote skipped, up to the next double quote.
std::string FilePartOfName(const std::string& name);

// The transcript that a history file holds: its first entry up to its first
// NUL byte. False when the file cannot be opened (*opened false) or holds no
// readable entry (*opened true).
bool ReadHistoryFile(const std::string& path, std::string* text, bool* opened);

// ---- The history reader (Windows) ----------------------------------------

// Opens the history reader (window 4) showing the history file at path.
void OpenHistoryReader(const std::string& path);

// Replaces the reader's text with the transcript of the history file at
// path. A path that cannot be opened changes nothing; a file without a
// readable entry closes the reader and shows an error.
void LoadHistoryFile(const std::string& path);

constexpr const char* kHistoryUnreadableText = "Die Datei kann nicht korrekt gelesen werden!";
