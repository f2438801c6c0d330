// A SetupIo that records every call as one line of text and answers from
// what the test set up: which files exist, exit codes of programs, answers of
// message boxes. The install and uninstall sequences are checked against the
// recorded lines.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "folders.h"
#include "setup_io.h"

struct FakeSetupIo {
    // Each recorded call as one line, in call order. Only() filters these lines by prefix.
    std::vector<std::string> calls;
    std::set<std::string> files;                     // paths that exist with content
    std::set<std::string> folders;                   // folders that exist
    std::map<std::string, unsigned long> exitCodes;  // by program path; default 0
    std::set<std::string> unstartable;               // programs that cannot be started
    std::deque<SetupBoxAnswer> boxAnswers;           // next answers; default OK / Yes
    std::map<std::string, std::string> registry;     // "root|key|name" -> text
    std::map<int, std::string> specialFolders;
    // Read one bit per createFolder call, lowest bit first. With 5 (binary 101), the first call
    // succeeds, the second fails, the third succeeds and every later one fails.
    int createFolderResults = 1;  // bit n: result of the n-th createFolder
    int administrator = 1;
    // Answered both by heldProgramRunning and by programRunning.
    int running = 0;
    std::string currentFolder = "C:\\Cur\\";  // what fullPath puts before a relative path
    int extractResult = 1;                    // of extractProgramFiles
    int versionTest = 1;
    std::set<std::string> nonEmptyFolders;          // folders IsDirectoryEmpty finds content in
    std::set<std::string> protectedFolders;         // besides drive roots ("C:\\")
    std::map<std::string, std::string> batches;     // written batch files by path
    std::map<std::string, std::string> batchForms;  // paths a batch cannot hold as they are -> their batch form
    std::map<std::string, std::string> startForms;  // the form asked for to start a batch through (kPathStartsBatch)
    int batchWritable = 1;
    std::set<std::string> unwritableBatches;  // batch paths that cannot be written
    std::set<std::string> links;              // junctions and symbolic links, without closing "\"
    std::set<std::string> lockedFiles;        // files that no deletion removes (in use)
    std::string tempFolder;                   // the user's temporary folder

    // Every callback reaches this object through io.context, so the fake must stay alive and in
    // place for as long as the returned SetupIo is used.
    SetupIo Io()
    {
        SetupIo io;
        io.context = this;
        // Records the query and reports existence only for paths in files. folderExists below
        // records nothing.
        io.fileExistsNonEmpty = [](void* c, const std::string& p) {
            auto* f = Self(c);
            f->calls.push_back("exists " + p);
            return f->files.count(p) ? 1 : 0;
        };
        io.folderExists = [](void* c, const std::string& p) { return Self(c)->folders.count(p) ? 1 : 0; };
        io.makePath = [](void* c, const std::string& p) {
            Self(c)->calls.push_back("makepath " + p);
            Self(c)->folders.insert(p);
            return 1;
        };
        io.createFolder = [](void* c, const std::string& p) {
            auto* f = Self(c);
            f->calls.push_back("mkdir " + p);
            // Takes the lowest bit, then shifts it out so the next call reads the next bit. A
            // failing call leaves folders unchanged.
            int ok = f->createFolderResults & 1;
            f->createFolderResults >>= 1;
            if (ok) f->folders.insert(p);
            return ok;
        };
        // The pattern is only recorded, and removal ignores it.
        io.removeFolder = [](void* c, const std::string& p, const std::string& pattern, int recursive, int forced) {
            auto* f = Self(c);
            f->calls.push_back("rmdir " + p + " " + pattern + " " + std::to_string(recursive) + std::to_string(forced));
            // The files in the folder go (with recursive, those below it too),
            // but not locked ones; a link is removed itself, its files stay.
            std::string bare = p;
            while (!bare.empty() && bare.back() == '\\') bare.pop_back();
            // A link given with or without a trailing backslash is removed by itself, and the
            // files below it stay in files.
            if (f->links.count(bare)) return 1;
            const std::string inside = bare + "\\";
            // The set is sorted, so all paths starting with "folder\" lie together from
            // lower_bound onward. The loop ends at the first path without that prefix.
            for (auto it = f->files.lower_bound(inside); it != f->files.end() && it->rfind(inside, 0) == 0;) {
                // A direct file has no further backslash after the folder prefix. Without
                // recursive, only these files go.
                const bool direct = it->find('\\', inside.size()) == std::string::npos;
                // erase returns the next element, and a skipped or locked file moves on with
                // std::next.
                it = (recursive || direct) && !f->lockedFiles.count(*it) ? f->files.erase(it) : std::next(it);
            }
            return 1;
        };
        // An unknown code gives an empty path.
        io.specialFolder = [](void* c, int code) {
            auto it = Self(c)->specialFolders.find(code);
            return it == Self(c)->specialFolders.end() ? std::string() : it->second;
        };
        io.setEnvironment = [](void* c, const std::string& n, const std::string& v) {
            Self(c)->calls.push_back("env " + n + "=" + v);
        };
        io.regWriteString = [](void* c, uint32_t root, const std::string& k, const std::string& n,
                               const std::string& t) {
            auto* f = Self(c);
            f->calls.push_back("regwrite " + Key(root, k, n) + "=" + t);
            f->registry[Key(root, k, n)] = t;
            // Every write stores the text and returns 2.
            return 2;
        };
        io.regReadString = [](void* c, uint32_t root, const std::string& k, const std::string& n) {
            auto it = Self(c)->registry.find(Key(root, k, n));
            return it == Self(c)->registry.end() ? std::string() : it->second;
        };
        // The recorded line ends with " wait" or " hold" for those two modes, and with nothing
        // otherwise.
        io.startProgram = [](void* c, const std::string& p, const std::string& params, const std::string& folder,
                             ProgramWait wait, unsigned long* code) {
            auto* f = Self(c);
            f->calls.push_back("start " + p + (params.empty() ? "" : " " + params) + " in " + folder +
                               (wait == kProgramWait   ? " wait"
                                : wait == kProgramHold ? " hold"
                                                       : ""));
            // An unstartable program returns 0 before any exit code is written. Otherwise the code
            // is written only when a pointer is given, using 0 for programs not in exitCodes.
            if (f->unstartable.count(p)) return 0;
            if (code) *code = f->exitCodes.count(p) ? f->exitCodes[p] : 0;
            return 1;
        };
        io.heldProgramRunning = [](void* c) { return Self(c)->running; };
        io.endHeldProgram = [](void* c) { Self(c)->calls.push_back("end held"); };
        io.releaseHeldProgram = [](void* c) { Self(c)->calls.push_back("release held"); };
        io.pause = [](void* c, int ms) { Self(c)->calls.push_back("pause " + std::to_string(ms)); };
        io.programRunning = [](void* c, const std::string& m, const std::string& p) {
            Self(c)->calls.push_back("running? " + m + "|" + p);
            return Self(c)->running;
        };
        io.messageBox = [](void* c, const std::string& title, const std::string& text, SetupBoxKind kind) {
            auto* f = Self(c);
            f->calls.push_back("box " + std::to_string(kind) + " " + title + ": " + text);
            // When no answers are queued, a yes/no question gets Yes and every other kind gets OK.
            if (f->boxAnswers.empty()) return kind == kBoxQuestionYesNo ? kAnswerYes : kAnswerOk;
            const SetupBoxAnswer a = f->boxAnswers.front();
            f->boxAnswers.pop_front();
            return a;
        };
        io.isAdministrator = [](void* c) { return Self(c)->administrator; };
        io.runLogin = [](void* c) { Self(c)->calls.push_back("login"); };
        io.promptReboot = [](void* c) { Self(c)->calls.push_back("reboot?"); };
        io.createShortcut = [](void* c, const std::string& target, const std::string& link, const std::string& folder,
                               const std::string& args, int32_t show, const std::string& desc, int32_t hotkey,
                               const std::string& icon, int32_t index) {
            Self(c)->calls.push_back("link " + link + " -> " + target + " in " + folder + " args " + args + " show " +
                                     std::to_string(show) + " desc " + desc + " hotkey " + std::to_string(hotkey) +
                                     " icon " + icon + "," + std::to_string(index));
            return 1;
        };
        io.copyOrAskFile = [](void* c, const std::string& source, const std::string& target) {
            Self(c)->calls.push_back("copy " + source + " -> " + target);
            return 1;
        };
        io.writeIniString = [](void* c, const std::string& file, const std::string& group, const std::string& key,
                               const std::string& value) {
            Self(c)->calls.push_back("ini " + file + " [" + group + "] " + key + "=" + value);
            return 1;
        };
        io.windowsVersionTest = [](void* c) { return Self(c)->versionTest; };
        // A path is already full when its second character is ':' or it starts with two
        // backslashes. Otherwise currentFolder is put in front, so "a.txt" becomes "C:\Cur\a.txt".
        io.fullPath = [](void* c, const std::string& p) {
            const bool full = (p.size() >= 2 && p[1] == ':') || p.rfind("\\\\", 0) == 0;
            return full ? p : Self(c)->currentFolder + p;
        };
        // The protected list is every special folder value plus protectedFolders. The decision is
        // left to IsProtectedFolderIn.
        io.isProtectedFolder = [](void* c, const std::string& folder) {
            std::vector<std::string> special;
            for (const auto& entry : Self(c)->specialFolders) special.push_back(entry.second);
            special.insert(special.end(), Self(c)->protectedFolders.begin(), Self(c)->protectedFolders.end());
            return IsProtectedFolderIn(folder, special) ? 1 : 0;
        };
        io.deleteFile = [](void* c, const std::string& p) {
            auto* f = Self(c);
            f->calls.push_back("delete " + p);
            // A locked file, or one not in files, gives 0. A locked file stays in files.
            return !f->lockedFiles.count(p) && f->files.erase(p) ? 1 : 0;
        };
        io.isDirectoryEmpty = [](void* c, const std::string& p) { return Self(c)->nonEmptyFolders.count(p) ? 0 : 1; };
        io.regRemoveValue = [](void* c, uint32_t root, const std::string& k, const std::string& n) {
            auto* f = Self(c);
            f->calls.push_back("regdelvalue " + Key(root, k, n));
            return f->registry.erase(Key(root, k, n)) ? 1 : 0;
        };
        io.regRemoveKey = [](void* c, uint32_t root, const std::string& k) {
            auto* f = Self(c);
            // Records the key without the trailing "|" that Key adds after an empty name.
            f->calls.push_back("regdelkey " + Key(root, k, "").substr(0, Key(root, k, "").size() - 1));
            const std::string values = Key(root, k, "");
            // Erases only values whose entry starts with "root|key|". Entries of subkeys have
            // "key\sub" before the bar, so they do not match and stay.
            for (auto it = f->registry.lower_bound(values); it != f->registry.end() && it->first.rfind(values, 0) == 0;)
                it = f->registry.erase(it);
            return 1;
        };
        io.regKeyEmpty = [](void* c, uint32_t root, const std::string& k) {
            // below is "root|key\|"; without its last character it matches the entries of any
            // subkey.
            const std::string values = Key(root, k, ""), below = Key(root, k + "\\", "");
            for (const auto& e : Self(c)->registry) {
                // The key counts as non-empty when it has a value of its own or any subkey holds a
                // value.
                if (e.first.rfind(values, 0) == 0) return 0;
                if (e.first.rfind(below.substr(0, below.size() - 1), 0) == 0) return 0;
            }
            return 1;
        };
        io.runScript = [](void* c, const std::string& path,
                          const std::vector<std::pair<std::string, std::string>>& constants) {
            std::string line = "script " + path;
            for (const auto& k : constants) line += " " + k.first + "=" + k.second;
            Self(c)->calls.push_back(line);
            return 1;
        };
        io.extractProgramFiles = [](void* c, const std::string& target, const std::string& skipList,
                                    const ExtractProgress*) {
            Self(c)->calls.push_back("extract " + target + " skip " + skipList);
            return Self(c)->extractResult;
        };
        // For starting a batch, a form set in startForms comes first. Otherwise batchForms is
        // used, and an unlisted path is returned unchanged.
        io.batchPath = [](void* c, const std::string& p, BatchPathUse use) {
            auto* f = Self(c);
            if (use == kPathStartsBatch && f->startForms.count(p)) return f->startForms[p];
            auto it = f->batchForms.find(p);
            return it == f->batchForms.end() ? p : it->second;
        };
        io.writeBatch = [](void* c, const std::string& p, const std::string& text) {
            auto* f = Self(c);
            f->calls.push_back("batch " + p);
            // The attempt is recorded even when writing fails. A failed write stores no text.
            if (!f->batchWritable || f->unwritableBatches.count(p)) return 0;
            f->batches[p] = text;
            return 1;
        };
        io.startBatch = [](void* c, const std::string& p, const std::string& folder) {
            Self(c)->calls.push_back("startbatch " + p + " in " + folder);
            return 1;
        };
        io.showStatus = [](void* c, const std::string& text) { Self(c)->calls.push_back("status " + text); };
        io.isLink = [](void* c, const std::string& p) { return Self(c)->links.count(p) ? 1 : 0; };
        io.tempFolder = [](void* c) { return Self(c)->tempFolder; };
        io.keepAnswering = [](void* c) { Self(c)->calls.push_back("answer"); };
        return io;
    }

    // Builds the registry map key. The root is written as eight upper-case hex digits, so root 1,
    // key "K" and name "N" give "00000001|K|N".
    static std::string Key(uint32_t root, const std::string& k, const std::string& n)
    {
        char r[16];
        std::snprintf(r, sizeof r, "%08X", static_cast<unsigned>(root));
        return std::string(r) + "|" + k + "|" + n;
    }

    // The recorded calls that begin with one of the prefixes, in order.
    std::vector<std::string> Only(std::initializer_list<const char*> prefixes) const
    {
        std::vector<std::string> out;
        for (const auto& c : calls)
            for (const char* p : prefixes)
                if (c.rfind(p, 0) == 0) {
                    out.push_back(c);
                    break;
                }
        return out;
    }

private:
    // Turns the context pointer of a callback back into the fake that Io() stored in it.
    static FakeSetupIo* Self(void* c) { return static_cast<FakeSetupIo*>(c); }
};
