/*
 * Checks the date value functions. A value counts seconds since 1970-01-01 00:00:00. DateFromParts
 * builds one from civil parts or returns -1, the Date getters take it apart, and FormatDateValue
 * expands the percent tokens of a mask. DateNow and FileDateValue read clock and file times.
 * Negative values give 0 for every part and zeros in formatted output, and the round-trip loop
 * ties the builder and the getters together, so a change to either shows up there.
 */
#include "date.h"
#include "scratch.h"

#include <gtest/gtest.h>

struct PartsCase {
    int y, mo, d, h, mi, s;
    int want;
};

TEST(DateFromParts, CountsCivilSecondsAndRejectsImpossibleDates)
{
    // The accepted range runs from the epoch to 2038-01-19 03:14:07, which is 2147483647, the
    // largest 32-bit int. One second later gives -1, and so does any out-of-range part such as
    // hour 24, minute 60 or month 13. Year 0 and the int extremes as years must also give -1
    // rather than wrap.
    const PartsCase cases[] = {
        {1970, 1, 1, 0, 0, 0, 0},
        {1970, 1, 2, 0, 0, 0, 86400},
        {2000, 2, 29, 12, 0, 0, 951825600},
        {2004, 2, 29, 0, 0, 0, 1078012800},
        {2038, 1, 19, 3, 14, 7, 2147483647},
        {2007, 8, 26, 21, 7, 0, 1188162420},
        {2038, 1, 19, 3, 14, 8, -1},  // one second too late
        {2001, 2, 29, 0, 0, 0, -1},
        {1900, 2, 29, 0, 0, 0, -1},  // divisible by 100, not by 400
        {2007, 4, 31, 0, 0, 0, -1},
        {2007, 6, 31, 0, 0, 0, -1},
        {2007, 2, 30, 0, 0, 0, -1},
        {1969, 12, 31, 23, 59, 59, -1},
        {2038, 1, 20, 0, 0, 0, -1},
        {2007, 13, 1, 0, 0, 0, -1},
        {2007, 0, 1, 0, 0, 0, -1},
        {2007, 1, 0, 0, 0, 0, -1},
        {2007, 1, 32, 0, 0, 0, -1},
        {2007, 1, 1, 24, 0, 0, -1},
        {2007, 1, 1, 0, 60, 0, -1},
        {2007, 1, 1, 0, 0, 60, -1},
        {2007, 1, 1, -1, 0, 0, -1},
        {0, 1, 1, 0, 0, 0, -1},
        {-2147483647 - 1, 1, 1, 0, 0, 0, -1},
        {2147483647, 12, 31, 23, 59, 59, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateFromParts(c.y, c.mo, c.d, c.h, c.mi, c.s), c.want)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
}

TEST(DateParts, TakeValuesApartAndRoundTrip)
{
    int v = DateFromParts(2007, 8, 26, 21, 7, 3);
    EXPECT_EQ(DateYear(v), 2007);
    EXPECT_EQ(DateMonth(v), 8);
    EXPECT_EQ(DateDay(v), 26);
    EXPECT_EQ(DateHour(v), 21);
    EXPECT_EQ(DateMinute(v), 7);
    EXPECT_EQ(DateSecond(v), 3);
    // Day of week counts from 0 for Sunday, so the epoch, a Thursday, gives 4.
    EXPECT_EQ(DateDayOfWeek(v), 0);  // a Sunday
    EXPECT_EQ(DateDayOfWeek(0), 4);  // Thursday
    EXPECT_EQ(DateYear(2147483647), 2038);
    EXPECT_EQ(DateDay(2147483647), 19);
    // Negative values are no valid dates, and each getter, day of week included, answers 0 for
    // them.
    for (int part : {DateYear(-1), DateMonth(-5), DateDay(-1), DateHour(-1), DateMinute(-1), DateSecond(-1),
                     DateDayOfWeek(-86400)})
        EXPECT_EQ(part, 0);
    // Every day boundary of a leap year and the next comes back as it went in.
    for (int day = 0; day < 800; ++day) {
        // 3661 is 1 h 1 min 1 s, so each value also tests the time parts; 800 days from 2000-01-01
        // cross the leap day of 2000 and the whole of 2001.
        int value = DateFromParts(2000, 1, 1, 0, 0, 0) + day * 86400 + 3661;
        EXPECT_EQ(DateFromParts(DateYear(value), DateMonth(value), DateDay(value), DateHour(value), DateMinute(value),
                                DateSecond(value)),
                  value);
    }
}

struct FormatCase {
    const char* mask;
    const char* want;
};

TEST(FormatDateValue, ReplacesTokensInAnyCase)
{
    int v = DateFromParts(2007, 8, 26, 9, 5, 3);
    // Tokens are %yyyy, %yy, %mm, %dd, %hh, %ii and %ss in any letter case, each two digits with a
    // leading zero except the four-digit year. Anything else stays literal: in "%yyy" the token
    // %yy takes "07" and the third y is left, in "%%dd" the first % starts no token, and a lone
    // "%y" is no token.
    const FormatCase cases[] = {
        {"%dd.%mm.%yy", "26.08.07"},
        {"%hh:%ii:%ss", "09:05:03"},
        {"%yyyy-%mm-%dd  %hh:%ii", "2007-08-26  09:05"},
        {"no tokens here", "no tokens here"},
        {"%x%", "%x%"},
        {"%Dd/%MM/%YYYY", "26/08/2007"},
        {"%yyy", "07y"},
        {"%%dd", "%26"},
        {"%y", "%y"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateValue(c.mask, v), c.want) << c.mask;
    EXPECT_EQ(FormatDateValue("%yy", DateFromParts(1970, 1, 1, 0, 0, 0)), "70");
    // -1 is no valid date, so every field prints as zeros in its width.
    EXPECT_EQ(FormatDateValue("%yyyy-%mm-%dd %hh:%ii:%ss", -1), "0000-00-00 00:00:00");
}

TEST(DateNow, FollowsTheLocalClock)
{
    int a = DateNow();
    ASSERT_GT(a, DateFromParts(2020, 1, 1, 0, 0, 0));
    int b = DateNow();
    EXPECT_GE(b, a);
    // Five seconds leave room for a slow machine between the two reads.
    EXPECT_LE(b - a, 5);
}

TEST(FileDateValue, GivesTheFileTimesInLocalTime)
{
    ScratchDir dir;
    std::string path = dir.Path("stamp.txt");
    int before = DateNow();
    WriteWholeFile(path, "x");
    int after = DateNow();
    // 7 is no listed kind and must still give a time within the write window, just as the three
    // named kinds do.
    for (int kind : {int(kFileDateLastWrite), int(kFileDateCreation), int(kFileDateLastAccess), 7}) {
        int v = FileDateValue(path, kind);
        // File systems round times to two seconds at worst.
        EXPECT_GE(v, before - 2) << "kind " << kind;
        EXPECT_LE(v, after + 2) << "kind " << kind;
    }
    // A missing file or an empty path gives 0.
    EXPECT_EQ(FileDateValue(dir.Path("missing.txt"), kFileDateLastWrite), 0);
    EXPECT_EQ(FileDateValue("", kFileDateCreation), 0);
}
