// Date values: a signed 32-bit count of seconds since 1970-01-01 00:00:00 in
// local wall-clock time (no time zone, no daylight saving), up to
// 2038-01-19 03:14:07. -1 means invalid.
#pragma once
#include <string>

// The value of a wall-clock date and time, or -1 when the parts are invalid
// or the moment lies outside 1970-01-01 00:00:00 .. 2038-01-19 03:14:07.
int DateFromParts(int year, int month, int day, int hour, int minute, int second);

// The local clock as a date value.
int DateNow();

// The mask with the tokens %yyyy %yy %mm %dd %hh %ii %ss (any letter case)
// replaced by the parts of value; any other "%" is copied.
std::string FormatDateValue(const std::string& mask, int value);

// Parts of a date value; all 0 for a negative value.
int DateYear(int value);
int DateMonth(int value);
int DateDay(int value);
int DateHour(int value);
int DateMinute(int value);
int DateSecond(int value);
int DateDayOfWeek(int value);  // 0 Sunday .. 6 Saturday

// Kinds of file time for FileDateValue.
enum { kFileDateCreation = 0, kFileDateLastAccess = 1, kFileDateLastWrite = 2 };

// A file's time of the given kind (other kinds mean creation) in local time as
// a date value (-1 outside the date range, as DateFromParts); 0 when the file
// cannot be found or its time cannot be converted.
int FileDateValue(const std::string& path, int kind);
