#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "shortcuts.h"

namespace {

// COM for the thread, balanced on every path.
struct ComScope {
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

template <class T>
struct ComRef {
    T* p = nullptr;
    ~ComRef()
    {
        if (p) p->Release();
    }
};

std::wstring Wide(const std::string& text)
{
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
    ComScope com;
    ComRef<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link.p))) ||
        !link.p)
        return 0;
    link.p->SetPath(target.c_str());
    link.p->SetArguments(arguments.c_str());
    link.p->SetWorkingDirectory(workingFolder.c_str());
    link.p->SetDescription(description.c_str());
    link.p->SetShowCmd(showState);
    link.p->SetHotkey(static_cast<WORD>(hotkey));
    link.p->SetIconLocation(icon.c_str(), iconIndex);
    ComRef<IPersistFile> file;
    if (FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p))) || !file.p) return 0;
    file.p->Save(Wide(linkPath).c_str(), TRUE);
    return 1;
}
