/*
 * Converts between calendar date-times and a signed 32-bit count of seconds since 1970-01-01
 * 00:00, with no time zone applied, and formats such counts through a percent-token mask.
 * DateFromParts checks the fields and builds the count from whole years, then months, then days.
 * Split walks the other way, year by year and then month by month, and every accessor and the
 * formatter go through it. DateNow and FileDateValue pass local clock readings through
 * DateFromParts, so an out-of-range reading yields -1.
 */
#include "date.h"

#include "sysio.h"
#include "text.h"

#include <cstring>

namespace {

const int kSecondsPerDay = 86400;

bool IsLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(long long year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the first day of the year (year >= 1).
long long DaysBeforeYear(long long year)
{
    long long y = year - 1;
    // Proleptic Gregorian day count. For 1970, y is 1969: 718685 + 492 - 19 + 4 = 719162, so the
    // result is 0.
    long long fromYearOne = y * 365 + y / 4 - y / 100 + y / 400;
    return fromYearOne - 719162;  // days from 0001-01-01 to 1970-01-01
}

struct Civil {
    int year, month, day, hour, minute, second, dayOfWeek;
};

Civil Split(int value)
{
    // Negative values, including the -1 returned by DateFromParts, split to all zeros, so every
    // accessor returns 0 for them.
    if (value < 0) return Civil{0, 0, 0, 0, 0, 0, 0};
    int dayNumber = value / kSecondsPerDay;
    int secondOfDay = value % kSecondsPerDay;
    Civil c;
    c.hour = secondOfDay / 3600;
    c.minute = secondOfDay / 60 % 60;
    c.second = secondOfDay % 60;
    // Day 0 was a Thursday, so it gives 4, counting Sunday as 0.
    c.dayOfWeek = (4 + dayNumber) % 7;
    int year = 1970;
    int rest = dayNumber;
    while (rest >= (IsLeapYear(year) ? 366 : 365)) {
        rest -= IsLeapYear(year) ? 366 : 365;
        ++year;
    }
    int month = 1;
    while (rest >= DaysInMonth(year, month)) {
        rest -= DaysInMonth(year, month);
        ++month;
    }
    c.year = year;
    c.month = month;
    c.day = rest + 1;
    return c;
}

void AppendTwoDigits(std::string& out, int n)
{
    // Only the last two digits of n are written, so 2024 prints as 24.
    out += static_cast<char>('0' + n / 10 % 10);
    out += static_cast<char>('0' + n % 10);
}

// Does text at pos begin with token, ignoring letter case?
bool TokenAt(const std::string& text, std::size_t pos, const char* token)
{
    std::size_t n = std::strlen(token);
    return pos + n <= text.size() && TextEqualNoCase(std::string_view(text).substr(pos, n), token);
}

}  // namespace

int DateFromParts(int year, int month, int day, int hour, int minute, int second)
{
    if (second < 0 || second > 59 || minute < 0 || minute > 59 || hour < 0 || hour > 23 || day < 1 || day > 31 ||
        month < 1 || month > 12 || year <= 0)
        return -1;
    // Catches days such as 31 April or 29 February in a common year, which the range check above
    // lets through.
    if (day > DaysInMonth(year, month)) return -1;
    long long days = DaysBeforeYear(year);
    for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
    days += day - 1;
    long long value = days * kSecondsPerDay + hour * 3600LL + minute * 60LL + second;
    // Dates before 1970, or too late for the seconds to fit in an int, give -1.
    if (value < 0 || value > 2147483647LL) return -1;
    return static_cast<int>(value);
}

int DateNow()
{
    SysLocalTime t = SysLocalNow();
    return DateFromParts(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string FormatDateValue(const std::string& mask, int value)
{
    Civil c = Split(value);
    std::string out;
    out.reserve(mask.size() + 8);
    // Tokens in the order they are tried after a "%"; the value is printed
    // with as many digits as its token has letters.
    struct Token {
        const char* text;
        int Civil::*part;
    };
    // "yyyy" is tried before "yy" so that "%yyyy" is not read as "yy" followed by the literal text
    // "yy". Matching ignores case, and with value 86400 the mask "%dd.%mm.%yyyy" gives
    // "02.01.1970".
    static const Token tokens[] = {
        {"yyyy", &Civil::year}, {"yy", &Civil::year},   {"mm", &Civil::month},  {"dd", &Civil::day},
        {"hh", &Civil::hour},   {"ii", &Civil::minute}, {"ss", &Civil::second},
    };
    std::size_t i = 0;
    while (i < mask.size()) {
        if (mask[i] != '%') {
            out += mask[i++];
            continue;
        }
        ++i;
        const Token* found = nullptr;
        for (const Token& t : tokens) {
            if (TokenAt(mask, i, t.text)) {
                found = &t;
                break;
            }
        }
        if (!found) {
            // With "%%dd", the first percent is printed on its own, and the second one then starts
            // the day token.
            out += '%';  // scanning goes on with the next character
            continue;
        }
        int value = c.*(found->part);
        std::size_t length = std::strlen(found->text);
        // For 2024, this writes 20 from 2024 / 100, and the next line writes 24.
        if (length == 4) AppendTwoDigits(out, value / 100);
        AppendTwoDigits(out, value);
        i += length;
    }
    return out;
}

int DateYear(int value) { return Split(value).year; }
int DateMonth(int value) { return Split(value).month; }
int DateDay(int value) { return Split(value).day; }
int DateHour(int value) { return Split(value).hour; }
int DateMinute(int value) { return Split(value).minute; }
int DateSecond(int value) { return Split(value).second; }
int DateDayOfWeek(int value) { return Split(value).dayOfWeek; }

int FileDateValue(const std::string& path, int kind)
{
    if (kind < 0 || kind > 2) kind = kFileDateCreation;
    SysLocalTime t;
    // An unreadable file time gives 0, the same value as 1970-01-01 00:00:00.
    if (!SysFileLocalTime(path, kind, &t)) return 0;
    return DateFromParts(t.year, t.month, t.day, t.hour, t.minute, t.second);
}
