// bench_extract.exe ZIP FOLDER\: the smallest program that does the
// installer's file work: every entry of ZIP below FOLDER (folders made once,
// each file written in 100 KB pieces and given the entry's time on its open
// handle). Exit code 0 when every entry was written.
#include <windows.h>

#include <minizip/unzip.h>

#include <string>
#include <vector>

namespace {

// Makes every folder of path up to its last "\", skipping the ones this run made.
void MakeFolders(const std::string& path, std::string& lastMade)
{
    const std::size_t cut = path.rfind('\\');
    if (cut == std::string::npos) return;
    const std::string folder = path.substr(0, cut + 1);
    if (folder == lastMade) return;
    for (std::size_t i = folder.find('\\', 3); i != std::string::npos; i = folder.find('\\', i + 1))
        CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
    lastMade = folder;
}

bool WriteEntry(unzFile zip, const std::string& path, const unz_file_info& info, std::vector<char>& buffer)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    bool ok = h != INVALID_HANDLE_VALUE;
    for (int n; ok && (n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) != 0;) {
        DWORD written = 0;
        ok = n > 0 && WriteFile(h, buffer.data(), static_cast<DWORD>(n), &written, nullptr) &&
             written == static_cast<DWORD>(n);
    }
    if (h != INVALID_HANDLE_VALUE) {
        const tm_unz& d = info.tmu_date;
        SYSTEMTIME st = {static_cast<WORD>(d.tm_year), static_cast<WORD>(d.tm_mon + 1), 0, static_cast<WORD>(d.tm_mday),
                         static_cast<WORD>(d.tm_hour), static_cast<WORD>(d.tm_min),     0, 0};
        FILETIME local, utc;
        if (SystemTimeToFileTime(&st, &local) && LocalFileTimeToFileTime(&local, &utc))
            SetFileTime(h, nullptr, nullptr, &utc);
        CloseHandle(h);
    }
    return unzCloseCurrentFile(zip) == UNZ_OK && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    unzFile zip = unzOpen(argv[1]);
    if (!zip) return 3;
    std::string target = argv[2];
    if (target.empty() || target.back() != '\\') target += '\\';
    CreateDirectoryA(target.c_str(), nullptr);
    std::vector<char> buffer(102400);
    std::string lastMade;
    int failed = 0;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        char name[MAX_PATH] = {};
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return 3;
        std::string path = target + name;
        for (char& c : path)
            if (c == '/') c = '\\';
        MakeFolders(path, lastMade);
        if (path.back() != '\\' && !WriteEntry(zip, path, info, buffer)) ++failed;
    }
    unzClose(zip);
    return failed == 0 ? 0 : 1;
}
