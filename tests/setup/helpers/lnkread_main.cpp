// lnkread.exe LINK OUT: reads a shell link through IShellLinkA and writes
// its fields to the file OUT as Windows-1252 lines "name=value": path, args,
// workdir, desc, icon, index, show, hotkey. Exit code 0, 1 when the link
// cannot be loaded.
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Converts from the ANSI code page in two passes. The first pass measures the length including the
// terminator. When it fails, n is 0, nothing is converted, and the one zeroed character yields an
// empty string.
std::wstring Wide(const char* text)
{
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::vector<wchar_t> buf(static_cast<std::size_t>(n > 0 ? n : 1));
    MultiByteToWideChar(CP_ACP, 0, text, -1, buf.data(), n);
    return std::wstring(buf.data());
}

// Returns 1 when the link object cannot be created, has no IPersistFile, or cannot load the file.
// Returns 0 once every line is written.
int Read(const char* linkPath, FILE* out)
{
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return 1;
    IPersistFile* file = nullptr;
    int rc = 1;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(Wide(linkPath).c_str(), STGM_READ))) {
            char text[1024];
            // Cleared before each getter, so a getter that writes nothing prints an empty value
            // instead of the previous field.
            text[0] = 0;
            // SLGP_RAWPATH gives the target as stored, with environment variables left unexpanded.
            link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
            fprintf(out, "path=%s\n", text);
            text[0] = 0;
            link->GetArguments(text, sizeof text);
            fprintf(out, "args=%s\n", text);
            text[0] = 0;
            link->GetWorkingDirectory(text, sizeof text);
            fprintf(out, "workdir=%s\n", text);
            text[0] = 0;
            link->GetDescription(text, sizeof text);
            fprintf(out, "desc=%s\n", text);
            // -99 here, -1 for show and 0xFFFF for hotkey are printed unchanged when the matching
            // getter does not set them.
            int index = -99;
            text[0] = 0;
            link->GetIconLocation(text, sizeof text, &index);
            fprintf(out, "icon=%s\nindex=%d\n", text, index);
            int show = -1;
            link->GetShowCmd(&show);
            WORD hotkey = 0xFFFF;
            link->GetHotkey(&hotkey);
            fprintf(out, "show=%d\nhotkey=%u\n", show, static_cast<unsigned>(hotkey));
            rc = 0;
        }
        file->Release();
    }
    link->Release();
    return rc;
}

}  // namespace

// Exit code 2 when LINK or OUT is missing or OUT cannot be opened. OUT is opened in binary mode,
// so each line ends with "\n" alone.
int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    FILE* out = fopen(argv[2], "wb");
    if (!out) return 2;
    CoInitialize(nullptr);
    int rc = Read(argv[1], out);
    CoUninitialize();
    fclose(out);
    return rc;
}
