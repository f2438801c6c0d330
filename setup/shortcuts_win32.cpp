/*
 * Creates a Windows shell link (.lnk) through the shell's COM link object. Each property is set on
 * the ANSI link interface, and then its file-persistence interface saves the file under a
 * wide-character path. A scoped guard holds COM initialised for the call, and reference holders
 * release both interfaces on every return.
 */
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "scoped_win32.h"
#include "shortcuts.h"

namespace {

std::wstring Wide(const std::string& text)
{
    // The -1 length makes the first call count the terminator; 0 is failure and gives an empty
    // string.
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::vector<wchar_t> buf(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, buf.data(), n);
    return std::wstring(buf.data());
}

}  // namespace

int CreateShortcut(const std::string& target, const std::string& linkPath, const std::string& workingFolder,
                   const std::string& arguments, int32_t showState, const std::string& description, int32_t hotkey,
                   const std::string& iconPath, int32_t iconIndex)
{
    const std::string icon = iconPath == "|" ? target : iconPath;
    if (iconIndex == -1) iconIndex = 0;
    ScopedComInit com;
    ComRef<IShellLinkA> link;
    // A failing result or a null pointer returns 0 before any property is set.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.OutVoid())) ||
        !link)
        return 0;
    link->SetPath(target.c_str());
    link->SetArguments(arguments.c_str());
    link->SetWorkingDirectory(workingFolder.c_str());
    link->SetDescription(description.c_str());
    link->SetShowCmd(showState);
    link->SetHotkey(static_cast<WORD>(hotkey));
    link->SetIconLocation(icon.c_str(), iconIndex);
    ComRef<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.OutVoid())) || !file) return 0;
    // IPersistFile::Save takes a wide path, hence the conversion; TRUE makes the saved file the
    // link's current file.
    file->Save(Wide(linkPath).c_str(), TRUE);
    return 1;
}
