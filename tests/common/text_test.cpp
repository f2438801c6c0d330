#include "text.h"

#include <gtest/gtest.h>

struct FieldCase {
    const char* text;
    int n;
    const char* want;
};

TEST(TextField, SplitsAtEverySingleSeparator)
{
    const FieldCase cases[] = {
        {"\\connect Anna", 1, "\\connect"},
        {"\\connect Anna", 2, "Anna"},
        {"\\connect Anna", 3, ""},
        {"\\serveroffline", 1, "\\serveroffline"},
        {"a  b", 2, ""},  // two blanks give an empty field
        {"a  b", 3, "b"},
        {"a b ", 3, ""},  // trailing separator: empty last field
        {"", 1, ""},
        {"abc", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextField(c.text, c.n, ' '), c.want) << c.text << " field " << c.n;
        // The one-pass split gives the same fields, one more than blanks.
        const std::vector<std::string_view> fields = TextSplit(c.text, ' ');
        EXPECT_EQ(fields.size(), TextCountChar(c.text, ' ') + 1) << c.text;
        const std::string_view got = c.n >= 1 && static_cast<std::size_t>(c.n) <= fields.size() ? fields[c.n - 1] : "";
        EXPECT_EQ(got, c.want) << c.text << " field " << c.n;
    }
}

TEST(TextUpper, MapsAsciiAndHighLetters)
{
    EXPECT_EQ(TextUpper("abc XYZ 1"), "ABC XYZ 1");
    EXPECT_EQ(TextUpper("\xe4\xf6\xfc\xff"), "\xc4\xd6\xdc\xdf");  // 255 -> 223 as the rule says
    EXPECT_EQ(TextUpper("\xdf\xb5"), "\xdf\xb5");                  // below 224 stays
    EXPECT_TRUE(TextEqualNoCase("AutoConnect", "AUTOCONNECT"));
    EXPECT_FALSE(TextEqualNoCase("Auto", "Autos"));
}

TEST(TextEqualAsciiNoCase, FoldsOnlyAsciiLetters)
{
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"AutoConnect", "AUTOCONNECT", true},
        {"a", "A", true},
        {"uninstall.EXE", "UNINSTALL.exe", true},
        {"\xe4", "\xc4", false},  // 'ä' is not folded to 'Ä' ...
        {"\xe4", "\xe4", true},   // ... but equals itself
        {"Ma\xdfstab", "MA\xdfSTAB", true},
        {"@[`{", "`{@[", false},  // the bytes beside the letters stay apart
        {"Auto", "Autos", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextEqualAsciiNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(TextEqualAsciiNoCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
    // The system's rule folds the high letters as well.
    EXPECT_TRUE(TextEqualNoCase("\xe4", "\xc4"));
}

TEST(TextCount, CountsBytes)
{
    EXPECT_EQ(TextCountChar("a b c ", ' '), 3u);
    EXPECT_EQ(TextReplaceChar("Anna Lena", ' ', '\x7f'), "Anna\x7fLena");
}

TEST(TextTrimSpaces, TrimsSpacesOnlyAtBothEnds)
{
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"  Hilfe  ", "Hilfe"}, {"Web Seite", "Web Seite"}, {"   ", ""}, {"", ""},
        {"\tTab\t", "\tTab\t"}, {" a b ", "a b"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextTrimSpaces(c.text), c.want) << '"' << c.text << '"';
}
