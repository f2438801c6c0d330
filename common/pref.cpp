#include "pref.h"

#include "sysio.h"
#include "text.h"

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

namespace {

enum class LineKind { Group, Comment, Key };

// One line of the file. The texts point into the file's text buffer, or into
// storage of their own once a write has replaced them.
struct PrefLine {
    LineKind kind;
    std::string_view first;   // group name, comment text or key name
    std::string_view second;  // the value of a key line
};

struct PrefState {
    SysFile file;
    std::string fileName;        // the open file's name, where closing writes it
    bool readOnly = false;       // opened for reading only: writes are lost
    bool inMemory = false;       // a text of PrefOpenText, no file behind it
    std::string rememberedName;  // kept only when opening failed
    bool written = false;
    bool utf8 = false;
    std::vector<char> text;           // the file as read, plus two NUL bytes
    std::deque<std::string> storage;  // texts that writes brought in
    std::vector<PrefLine> lines;
    long current = -1;   // index of the selected group line, -1: none
    long position = -1;  // line last written or stepped to
    bool hasPending = false;
    std::string pending;  // group selected but not yet in the file
};

PrefState g_pref;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// Every byte stands for the code point of the same number.
std::string ToUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 + (b >> 6));
            out += static_cast<char>(0x80 + (b & 0x3F));
        }
    }
    return out;
}

// "" when a sequence is broken or a code point lies above U+00FF; a sequence
// cut off by the end is dropped.
std::string FromUtf8(std::string_view s)
{
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char lead = static_cast<unsigned char>(s[i]);
        std::size_t more;
        std::uint32_t cp;
        if (lead < 0x80) {
            more = 0;
            cp = lead;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            more = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            more = 3;
            cp = lead & 0x07;
        } else
            return std::string();
        if (s.size() - i - 1 < more) {
            for (std::size_t k = i + 1; k < s.size(); ++k)
                if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return std::string();
            break;  // cut off by the end of the value
        }
        for (std::size_t k = 1; k <= more; ++k) {
            unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return std::string();
            cp = cp << 6 | (c & 0x3F);
        }
        if (cp > 0xFF) return std::string();
        out += static_cast<char>(cp);
        i += more + 1;
    }
    return out;
}

std::string_view TrimLeft(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return s.substr(i);
}

std::string_view TrimRight(std::string_view s)
{
    std::size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return s.substr(0, n);
}

bool HaveFile() { return g_pref.file || g_pref.inMemory || !g_pref.rememberedName.empty(); }

// A name as it stands in this file.
std::string FileForm(const std::string& name) { return g_pref.utf8 ? ToUtf8(name) : name; }

std::string_view Keep(std::string s)
{
    g_pref.storage.push_back(std::move(s));
    return g_pref.storage.back();
}

// Parses text[0, n) where text holds two NUL bytes after n.
void Parse(std::size_t begin, std::size_t n)
{
    const std::vector<char>& t = g_pref.text;
    auto view = [&](std::size_t from, std::size_t to) { return std::string_view(t.data() + from, to - from); };
    std::size_t p = begin;
    while (p < n) {
        while (IsBlank(t[p])) ++p;
        char c = t[p];
        if (c == ';') {
            ++p;
            if (t[p] == ' ') ++p;
            std::size_t start = p;
            while (!IsLineEnd(t[p])) ++p;
            g_pref.lines.push_back(PrefLine{LineKind::Comment, view(start, p), {}});
        } else if (c == '[') {
            std::size_t start = ++p;
            while (t[p] != ']' && !IsLineEnd(t[p])) ++p;
            g_pref.lines.push_back(PrefLine{LineKind::Group, view(start, p), {}});
            while (!IsLineEnd(t[p])) ++p;
        } else if (c == '\r' || c == '\n') {
            // a line of blanks is no line
        } else {
            std::size_t start = p;
            while (t[p] != '=' && !IsLineEnd(t[p])) ++p;
            std::string_view name = TrimRight(view(start, p));
            ++p;  // the value begins after whatever ended the name
            while (IsBlank(t[p])) ++p;
            std::size_t valueStart = p;
            while (!IsLineEnd(t[p])) ++p;
            g_pref.lines.push_back(PrefLine{LineKind::Key, name, view(valueStart, p)});
        }
        if (p < t.size() && t[p] == '\0') ++p;  // a NUL ends its line and is used up
        while (p < t.size() && (t[p] == '\r' || t[p] == '\n')) ++p;
    }
}

// Index of the first line of the current section, and one past its last.
std::size_t SectionStart() { return static_cast<std::size_t>(g_pref.current + 1); }

std::size_t SectionEnd()
{
    std::size_t i = SectionStart();
    while (i < g_pref.lines.size() && g_pref.lines[i].kind != LineKind::Group) ++i;
    return i;
}

long FindKey(const std::string& name)
{
    std::string sought = FileForm(name);
    for (std::size_t i = SectionStart(), end = SectionEnd(); i < end; ++i)
        if (g_pref.lines[i].kind == LineKind::Key && TextEqualAsciiNoCase(g_pref.lines[i].first, sought))
            return static_cast<long>(i);
    return -1;
}

std::string ReadValue(std::string_view raw)
{
    std::string_view v = TrimLeft(raw);
    if (!g_pref.utf8) return std::string(TrimRight(v));
    return std::string(TrimRight(FromUtf8(v)));
}

long ParseLong(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (IsBlank(s[i]) || s[i] == '\r' || s[i] == '\n' || s[i] == '\v' || s[i] == '\f')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > 2147483648LL) v = 2147483648LL;  // saturate, as strtol does
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    return static_cast<long>(v);
}

void InsertLine(std::size_t at, const PrefLine& line)
{
    g_pref.lines.insert(g_pref.lines.begin() + static_cast<std::ptrdiff_t>(at), line);
    long index = static_cast<long>(at);
    if (g_pref.current >= index) ++g_pref.current;
    if (g_pref.position >= index) ++g_pref.position;
}

void Release()
{
    g_pref.file.reset();
    g_pref.fileName.clear();
    g_pref.readOnly = false;
    g_pref.inMemory = false;
    g_pref.rememberedName.clear();
    g_pref.written = false;
    g_pref.utf8 = false;
    g_pref.text.clear();
    g_pref.text.shrink_to_fit();
    g_pref.storage.clear();
    g_pref.lines.clear();
    g_pref.current = -1;
    g_pref.position = -1;
    g_pref.hasPending = false;
    g_pref.pending.clear();
}

std::string RewriteText()
{
    std::string out;
    if (g_pref.utf8) out += "\xEF\xBB\xBF\r\n";
    for (const PrefLine& l : g_pref.lines) {
        switch (l.kind) {
            case LineKind::Group:
                out += '[';
                out += l.first;
                out += ']';
                break;
            case LineKind::Comment:
                out += "; ";
                out += l.first;
                break;
            case LineKind::Key:
                out += l.first;
                out += " = ";
                out += l.second;
                break;
        }
        out += "\r\n";
    }
    return out;
}

// The new text goes to a temporary file beside the old one and replaces it
// only once complete, so a failed or short write leaves the old file whole.
// A file that could only be read keeps its old text; its writes are lost.
bool Rewrite()
{
    if (g_pref.readOnly) return false;
    const std::string& name = g_pref.file ? g_pref.fileName : g_pref.rememberedName;
    std::string out;
    try {
        out = RewriteText();
    } catch (const std::exception&) {  // out of memory: the file stays as it was
        return false;
    }
    g_pref.file.reset();  // an open file cannot be replaced
    return SysWriteFileReplacing(name, out.data(), out.size());
}

// Parses the text buffer, which holds n bytes of text and two NUL bytes.
void ParseText(std::size_t n)
{
    const std::vector<char>& t = g_pref.text;
    std::size_t begin = 0;
    if (n >= 3 && static_cast<unsigned char>(t[0]) == 0xEF && static_cast<unsigned char>(t[1]) == 0xBB &&
        static_cast<unsigned char>(t[2]) == 0xBF) {
        g_pref.utf8 = true;
        begin = 3;
    }
    Parse(begin, n);
}

// Whether a name can stand in its line without ending it early or changing
// its kind: no line end, no "=" in a key (nor a first "[" or ";"), no "]" in
// a group.
bool FitsInLine(const std::string& name, char stop)
{
    for (char c : name)
        if (IsLineEnd(c) || c == stop) return false;
    const std::size_t first = name.find_first_not_of(" \t");
    return first != std::string::npos && (stop != '=' || (name[first] != '[' && name[first] != ';'));
}

// A value cut at its first line end: the rest would become lines, groups or
// keys of their own when the file is read again.
std::string OneLine(const std::string& text)
{
    std::size_t end = 0;
    while (end < text.size() && !IsLineEnd(text[end])) ++end;
    return text.substr(0, end);
}

}  // namespace

void PrefStart() { Release(); }

void PrefEnd() { PrefClose(); }

int PrefCreate(const std::string& fileName)
{
    PrefClose();
    g_pref.file = SysFileOpen(fileName, SysOpen::Create);
    if (!g_pref.file) return 0;
    g_pref.fileName = fileName;
    return 1;
}

int PrefOpen(const std::string& fileName)
{
    PrefClose();
    g_pref.file = SysFileOpen(fileName, SysOpen::ReadWrite);
    if (!g_pref.file) {
        g_pref.file = SysFileOpen(fileName, SysOpen::Read);
        if (!g_pref.file) {
            g_pref.rememberedName = fileName;
            return 0;
        }
        g_pref.readOnly = true;
    }
    g_pref.fileName = fileName;
    try {
        long long size = SysFileSize(g_pref.file.get());
        if (size > 0 && static_cast<unsigned long long>(size) < SIZE_MAX - 2) {
            g_pref.text.resize(static_cast<std::size_t>(size) + 2);
            std::size_t got = SysFileRead(g_pref.file.get(), g_pref.text.data(), static_cast<std::size_t>(size));
            g_pref.text.resize(got + 2);
            g_pref.text[got] = g_pref.text[got + 1] = '\0';
            ParseText(got);
        }
    } catch (const std::exception&) {  // out of memory: the file has no lines
        g_pref.lines.clear();
        g_pref.text.clear();
    }
    return 1;
}

int PrefOpenText(const std::string& text)
{
    PrefClose();
    g_pref.inMemory = true;
    try {
        if (!text.empty()) {
            g_pref.text.assign(text.begin(), text.end());
            g_pref.text.insert(g_pref.text.end(), 2, '\0');
            ParseText(text.size());
        }
    } catch (const std::exception&) {  // out of memory: the text has no lines
        g_pref.lines.clear();
        g_pref.text.clear();
    }
    return 1;
}

std::string PrefText() { return HaveFile() ? RewriteText() : std::string(); }

int PrefSelectGroup(const std::string& group)
{
    if (!HaveFile()) return 0;
    g_pref.hasPending = false;
    g_pref.pending.clear();
    if (group.empty()) {
        g_pref.current = -1;
        return 1;
    }
    std::string sought = FileForm(group);
    for (std::size_t i = 0; i < g_pref.lines.size(); ++i) {
        if (g_pref.lines[i].kind == LineKind::Group && TextEqualAsciiNoCase(g_pref.lines[i].first, sought)) {
            g_pref.current = static_cast<long>(i);
            return 1;
        }
    }
    g_pref.hasPending = true;
    g_pref.pending = group;
    return 0;
}

std::string PrefReadString(const std::string& key, const std::string& defaultText)
{
    if (!HaveFile() || g_pref.hasPending) return defaultText;
    long i = FindKey(key);
    if (i < 0) return defaultText;
    return ReadValue(g_pref.lines[static_cast<std::size_t>(i)].second);
}

long PrefReadLong(const std::string& key, long defaultValue)
{
    if (!HaveFile() || g_pref.hasPending) return defaultValue;
    long i = FindKey(key);
    if (i < 0) return defaultValue;
    return ParseLong(g_pref.lines[static_cast<std::size_t>(i)].second);
}

void PrefWriteString(const std::string& key, const std::string& text)
{
    if (!HaveFile() || !FitsInLine(key, '=')) return;
    if (g_pref.hasPending && !FitsInLine(g_pref.pending, ']')) return;
    try {
        if (g_pref.hasPending) {
            InsertLine(g_pref.lines.size(), PrefLine{LineKind::Group, Keep(FileForm(g_pref.pending)), {}});
            g_pref.current = static_cast<long>(g_pref.lines.size()) - 1;
            g_pref.hasPending = false;
            g_pref.pending.clear();
        }
        std::string_view name = Keep(FileForm(key));
        std::string_view value = Keep(FileForm(OneLine(text)));
        long i = FindKey(key);
        if (i >= 0) {
            g_pref.lines[static_cast<std::size_t>(i)].first = name;
            g_pref.lines[static_cast<std::size_t>(i)].second = value;
        } else {
            i = static_cast<long>(SectionEnd());
            InsertLine(static_cast<std::size_t>(i), PrefLine{LineKind::Key, name, value});
        }
        g_pref.position = i;
        g_pref.written = true;
    } catch (const std::exception&) {
        // out of memory: the write is lost
    }
}

void PrefWriteLong(const std::string& key, long value)
{
    PrefWriteString(key, std::to_string(static_cast<std::int32_t>(value)));
}

int PrefFirstKey()
{
    if (!HaveFile() || g_pref.hasPending) return 0;
    g_pref.position = g_pref.current;
    return 1;
}

int PrefNextKey()
{
    if (!HaveFile() || g_pref.hasPending) return 0;
    std::size_t end = SectionEnd();
    std::size_t from = static_cast<std::size_t>(g_pref.position + 1);
    if (from < SectionStart()) from = SectionStart();
    for (std::size_t i = from; i < end; ++i) {
        if (g_pref.lines[i].kind == LineKind::Key) {
            g_pref.position = static_cast<long>(i);
            return 1;
        }
    }
    return 0;
}

std::string PrefKeyValue()
{
    if (!HaveFile() || g_pref.position < 0 || static_cast<std::size_t>(g_pref.position) >= g_pref.lines.size())
        return std::string();
    const PrefLine& l = g_pref.lines[static_cast<std::size_t>(g_pref.position)];
    return l.kind == LineKind::Key ? ReadValue(l.second) : std::string();
}

std::string PrefKeyName()
{
    if (!HaveFile() || g_pref.position < 0 || static_cast<std::size_t>(g_pref.position) >= g_pref.lines.size())
        return std::string();
    const PrefLine& l = g_pref.lines[static_cast<std::size_t>(g_pref.position)];
    if (l.kind != LineKind::Key) return std::string();
    return g_pref.utf8 ? FromUtf8(l.first) : std::string(l.first);
}

int PrefClose()
{
    const bool kept = !g_pref.written || g_pref.inMemory || Rewrite();
    Release();
    return kept ? 1 : 0;
}
