/*
 * Byte-level string helpers: field extraction and splitting at a separator, trimming, counting,
 * case folding and replacement. Case-insensitive comparison goes through TextUpperChar. Every
 * function returns a new string except TextSplit, whose views point into the caller's text and
 * live only as long as it does.
 */
#include "text.h"

std::string TextField(std::string_view text, int n, char separator)
{
    // Example "a;b;;c": n = 3 skips two separators to index 4, where the next separator at once
    // ends an empty field; n = 4 gives "c"; n = 5 finds no fourth separator and gives "".
    if (n < 1) return std::string();
    std::size_t start = 0;
    for (int field = 1; field < n; ++field) {
        std::size_t next = text.find(separator, start);
        if (next == std::string_view::npos) return std::string();
        start = next + 1;
    }
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    return std::string(text.substr(start, end - start));
}

std::vector<std::string_view> TextSplit(std::string_view text, char separator)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        fields.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // The text after the last separator always makes a field, so an empty text gives one empty
    // field and "a;;b" gives "a", "" and "b".
    fields.push_back(text.substr(start));
    return fields;
}

std::string TextTrimSpaces(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    // A text of spaces only, or an empty one, leaves nothing; otherwise find_last_not_of surely
    // finds a byte at or after first.
    if (first == std::string_view::npos) return std::string();
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::size_t TextCountChar(std::string_view text, char c)
{
    std::size_t count = 0;
    // The comparison's bool adds 1 on a match and 0 otherwise.
    for (char ch : text) count += (ch == c);
    return count;
}

char TextUpperChar(char c)
{
    // Comparing as unsigned gives bytes 128-255 their values whether char is signed or not; for
    // example 'q' (113) becomes 81 and byte 233 becomes 201.
    unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || u >= 224) return static_cast<char>(u - 32);
    return c;
}

std::string TextUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = TextUpperChar(c);
    return out;
}

bool TextEqualNoCase(std::string_view a, std::string_view b)
{
    // The mapping keeps the length, so texts of different sizes can never match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (TextUpperChar(a[i]) != TextUpperChar(b[i])) return false;
    return true;
}

bool TextEqualAsciiNoCase(std::string_view a, std::string_view b)
{
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string TextReplaceChar(std::string_view text, char from, char to)
{
    std::string out(text);
    for (char& c : out)
        if (c == from) c = to;
    return out;
}

std::string TextReplaceAll(std::string text, std::string_view what, std::string_view with)
{
    // An empty pattern matches at every position, and with an empty replacement the search below
    // would never move forward.
    if (what.empty()) return text;
    // The search resumes after the inserted text: "aa" with "a" replaced by "aa" gives "aaaa", not
    // an endless loop.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}
