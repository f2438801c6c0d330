/*
 * Builds the entries of one connection's history as fields joined by kHistoryMark, turns them into
 * a plain transcript with CR LF line ends, and stores it as a pack file named after the join date
 * and time. g_history is the shared state: HistoryStart and HistoryEnd reset it to its defaults,
 * and WriteHistoryFile formats its times and entries and then empties the entry list.
 * ReadHistoryFile reads a transcript back from the first entry of a pack file.
 */
#include "history.h"

#include <cstring>
#include <initializer_list>

#include "date.h"
#include "pack.h"
#include "sysio.h"
#include "text.h"

HistoryState g_history;

void HistoryStart() { g_history = HistoryState(); }

void HistoryEnd() { g_history = HistoryState(); }

namespace {

const char* const kDashLine = "------------------------------------------------------------------";

// "%dd.%mm.%yy" of a date value.
std::string HistoryDate(int value) { return FormatDateValue("%dd.%mm.%yy", value); }

// The mark goes only between fields, never before the first or after the last, so field 1 is the
// kind. For example, NewUserEntry("nick", "12:00:00") gives "\newuser", mark, "nick", mark,
// "12:00:00".
std::string Joined(std::initializer_list<std::string> fields)
{
    std::string out;
    bool first = true;
    for (const std::string& field : fields) {
        if (!first) out += kHistoryMark;
        out += field;
        first = false;
    }
    return out;
}

}  // namespace

std::string IncomingMessageEntry(const std::string& nickname, const std::string& time, const std::string& text)
{
    return Joined({"\\message", nickname, time, text});
}

std::string OwnMessageEntry(const std::string& time, const std::string& text)
{
    return Joined({"\\yourmessage", time, text});
}

std::string NewUserEntry(const std::string& nickname, const std::string& time)
{
    return Joined({"\\newuser", nickname, time});
}

std::string DisconnectedEntry(const std::string& nickname, const std::string& time)
{
    return Joined({"\\disconnected", nickname, time});
}

std::string HistoryTime(int value) { return FormatDateValue("%hh:%ii:%ss", value); }

std::string HistoryFolder()
{
#ifdef _WIN32
    return "History\\";
#else
    return "History/";
#endif
}

std::string HistoryFileName(int joinDate, int joinTime)
{
    // Dots and colons become dashes because colons are not allowed in Windows file names. For
    // example, date "01.02.03" and time "04:05:06" give "Verlauf_01-02-03_04-05-06.his".
    return HistoryFolder() + "Verlauf_" + TextReplaceChar(HistoryDate(joinDate), '.', '-') + "_" +
           TextReplaceChar(HistoryTime(joinTime), ':', '-') + ".his";
}

std::string TranscriptText(int joinDate, int joinTime, int leaveTime, const std::vector<std::string>& entries)
{
    std::string out;
    auto line = [&out](const std::string& text) {
        out += text;
        out += "\r\n";
    };
    const std::string q = "\"";
    line(std::string(20, ' ') + "Korvane Parlin 2 - Verlauf");
    line(kDashLine);
    line("");
    line("Beitritt in den Chatroom: " + HistoryDate(joinDate));
    line("Von: " + HistoryTime(joinTime) + " Uhr");
    line("Bis: " + HistoryTime(leaveTime) + " Uhr");
    line("");
    // Entries of any other kind add nothing. Each known entry starts with its own dash line, and
    // one more dash line closes the list.
    for (const std::string& entry : entries) {
        auto field = [&entry](int n) { return TextField(entry, n, kHistoryMark); };
        const std::string kind = field(1);
        if (kind == "\\message") {
            line(kDashLine);
            line(q + field(2) + q + " schreibt um " + field(3) + " Uhr:");
            line(q + field(4) + q);
        } else if (kind == "\\yourmessage") {
            line(kDashLine);
            line("Sie schreiben um " + field(2) + " Uhr:");
            line(q + field(3) + q);
        } else if (kind == "\\newuser") {
            line(kDashLine);
            line("Der Benutzer " + q + field(2) + q + " tritt um " + field(3) + " Uhr dem Chatroom bei.");
        } else if (kind == "\\disconnected") {
            line(kDashLine);
            line("Der Benutzer " + q + field(2) + q + " verl\xe4sst um " + field(3) + " Uhr den Chatroom.");
        }
    }
    line(kDashLine);
    line("");
    line("Sie verlassen den Chatroom um " + HistoryTime(leaveTime) + " Uhr.");
    return out;
}

bool WriteHistoryFile()
{
    HistoryState& h = g_history;
    const std::string name = HistoryFileName(h.joinDate, h.joinTime);
    // The suffix goes after ".his", so the plain copy ends in ".hisunpack".
    const std::string unpackName = name + "unpack";
    const std::string text = TranscriptText(h.joinDate, h.joinTime, h.leaveTime, h.entries);
    // Both files are put in place only when complete (no History folder: no
    // file at all). The packed one is made from the transcript itself, so a
    // failed plain copy cannot shorten it; the plain copy is deleted only
    // once the packed one is in place, and otherwise stays as the only one.
    const bool plain = SysWriteFileReplacing(unpackName, text.data(), text.size());
    const bool written = PackWriteFile(name, text.data(), static_cast<long>(text.size()), 4) != 0;
    // The plain copy is removed only when both writes succeeded. When the plain write failed,
    // there is nothing to remove.
    if (written && plain) SysFileRemove(unpackName);
    // The entries are dropped even when the pack write failed. After that, only a plain copy that
    // was written still keeps them.
    h.entries.clear();
    return written;
}

std::string FilePartOfName(const std::string& name)
{
    std::size_t slash = name.find_last_of("\\/");
    std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
    if (!part.empty() && part[0] == '"') part.erase(0, 1);
    return part.substr(0, part.find('"'));
}

bool ReadHistoryFile(const std::string& path, std::string* text, bool* opened)
{
    *opened = PackOpen(path) != 0;
    if (!*opened) return false;
    const unsigned char* entry = PackNextEntry();
    long size = PackEntrySize();
    // Only the first entry is read. An entry of size zero, or a missing one, counts as unreadable.
    bool ok = entry != nullptr && size > 0;
    if (ok) {
        const char* bytes = reinterpret_cast<const char*>(entry);
        const void* nul = std::memchr(bytes, 0, static_cast<std::size_t>(size));
        // The text stops at the first NUL byte inside the entry. For example, a 10-byte entry with
        // a NUL at offset 6 gives 6 characters.
        std::size_t length =
            nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : static_cast<std::size_t>(size);
        text->assign(bytes, length);
    }
    // Every open is closed here, whether or not the entry was readable.
    PackClose();
    return ok;
}
