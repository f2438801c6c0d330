// bench_delete.exe FOLDER: the smallest program that does the uninstaller's
// file work: FOLDER with everything in it deleted. Exit code 0 when it is gone.
#include <windows.h>

#include <string>

namespace {

void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            const std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    std::string folder = argv[1];
    while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    RemoveTree(folder);
    return GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES ? 0 : 1;
}
