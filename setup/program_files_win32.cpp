// The Win32 side of the program files: the archive module as the walk's
// table, file copies with the logon retry and version resources through
// Version.dll (the file-version window is file_version_window_win32.cpp).
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive.h"
#include "file_version_window.h"
#include "filecheck.h"
#include "program_files.h"
#include "scoped_win32.h"
#include "setup_io.h"
#include "texts.h"

namespace {

// ---- archive table ----

int OpenIo(void*, const std::string& path)
{
    // A failed open gives -1 when the file exists (it is not a readable archive) and 0 only when
    // the file or its path is missing. Other attribute errors, such as access denied, also count
    // as -1. GetLastError must follow GetFileAttributesA directly.
    if (ArchiveOpen(path)) return 1;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return -1;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : -1;
}
int FirstIo(void*) { return ArchiveFirst(); }
int NextIo(void*) { return ArchiveNext(); }
int EntryIo(void*, std::string& name, uint32_t& compressedSize)
{
    ArchiveEntry entry;
    int r = ArchiveEntryInfo(entry);
    // Name and size are copied even when ArchiveEntryInfo reports an error, and the code is passed
    // back to the caller.
    name = entry.name;
    compressedSize = entry.compressedSize;
    return r;
}
int ExtractIo(void*, const std::string& target) { return ArchiveExtract(target, 1); }
void CloseIo(void*) { ArchiveClose(); }
uint64_t FileSizeIo(void*, const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// context stays nullptr, because every function here works on the archive module's own state.
ProgramArchive MakeRealArchive()
{
    ProgramArchive a;
    a.open = OpenIo;
    a.first = FirstIo;
    a.next = NextIo;
    a.entry = EntryIo;
    a.extract = ExtractIo;
    a.close = CloseIo;
    a.fileSize = FileSizeIo;
    return a;
}

// ---- Version.dll ----

using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
using LanguageFn = DWORD(WINAPI*)(DWORD, LPSTR, DWORD);

std::string QueryText(QueryFn query, const std::vector<char>& block, const std::string& path)
{
    LPVOID value = nullptr;
    UINT length = 0;
    // length counts characters and may include the closing zero; strnlen keeps the text within it.
    if (!query(block.data(), path.c_str(), &value, &length) || !value || length == 0) return std::string();
    const char* text = static_cast<const char*>(value);
    return std::string(text, strnlen(text, length));
}

}  // namespace

const ProgramArchive& RealProgramArchive()
{
    // Built once, on the first call; C++ static initialization is thread-safe, and the reference
    // stays valid for the program's life.
    static const ProgramArchive archive = MakeRealArchive();
    return archive;
}

int CopyFileWithLogon(const SetupIo& io, const SetupTexts& texts, const std::string& source, const std::string& target)
{
    // FALSE lets the copy overwrite an existing target.
    if (CopyFileA(source.c_str(), target.c_str(), FALSE)) return 1;
    // An administrator's failed copy returns 0 with no box; only a failed retry after the login
    // window shows T45/T46.
    if (io.isAdministrator(io.context)) return 0;
    io.runLogin(io.context);
    if (CopyFileA(source.c_str(), target.c_str(), FALSE)) return 1;
    io.messageBox(io.context, texts.slot[kTextCopyErrorTitle], texts.slot[kTextCopyError], kBoxErrorOk);
    return 0;
}

int CopyOrAskFile(const SetupIo& io, const SetupTexts& texts, const std::string& source, const std::string& target)
{
    if (FileExistsNonEmpty(target)) return AskReplaceFile(io, texts, source, target);
    return CopyFileWithLogon(io, texts, source, target);
}

std::string FileVersionString(const std::string& path)
{
    // A missing or empty file stops here before Version.dll is loaded; ScopedLibrary frees the
    // library on every return below.
    if (FileSizeIo(nullptr, path) == 0) return std::string();
    ScopedLibrary version(LoadLibraryA("Version.dll"));
    if (!version) return std::string();
    auto size = LibraryProc<SizeFn>(version.Get(), "GetFileVersionInfoSizeA");
    auto info = LibraryProc<InfoFn>(version.Get(), "GetFileVersionInfoA");
    auto query = LibraryProc<QueryFn>(version.Get(), "VerQueryValueA");
    auto language = LibraryProc<LanguageFn>(version.Get(), "VerLanguageNameA");
    if (!size || !info || !query || !language) return std::string();
    DWORD handle = 0;
    DWORD bytes = size(path.c_str(), &handle);
    if (bytes == 0) return std::string();
    std::vector<char> block(bytes, '\0');
    if (!info(path.c_str(), 0, bytes, block.data())) return std::string();

    LPVOID value = nullptr;
    UINT length = 0;
    // A block without a translation table gives "||", three empty fields, so callers can still
    // split it into three parts.
    if (!query(block.data(), "\\VarFileInfo\\Translation", &value, &length) || !value || length < 4) return "||";
    const WORD* translation = static_cast<const WORD*>(value);
    char key[16];
    // The first WORD is the language and the second the code page: 0x0409 and 0x04B0 give the key
    // "040904B0", which fits key's 16 bytes.
    wsprintfA(key, "%04X%04X", translation[0], translation[1]);
    char name[128] = {};
    // name is zeroed first and read back with strnlen, so a failed or truncated lookup still
    // yields a bounded text.
    language(translation[0], name, sizeof name);
    const std::string prefix = std::string("\\StringFileInfo\\") + key + "\\";
    return QueryText(query, block, prefix + "FileVersion") + "|" + QueryText(query, block, prefix + "FileDescription") +
           "|" + std::string(name, strnlen(name, sizeof name));
}

int AskReplaceFile(const SetupIo& io, const SetupTexts& texts, const std::string& source, const std::string& target)
{
    const VersionedFile current = {target, FileVersionString(target)};
    const VersionedFile fresh = {source, FileVersionString(source)};
    // Any answer but kVersionYes, including no window at all, keeps the current file.
    if (AskFileVersion(texts, current, fresh) != kVersionYes) return 0;
    return CopyFileWithLogon(io, texts, source, target);
}
