/*
 * Win32 registry calls. Each refuses a root outside the predefined range, opens the key through
 * ScopedKey (closed on return), and maps the outcome to the header's numbers. RegistryInit and
 * RegistryEnd do nothing.
 */
#include "registry_win32.h"

#include "registry.h"
#include "scoped_win32.h"

namespace {

// The system's predefined roots (HKEY_CLASSES_ROOT to HKEY_CURRENT_CONFIG and
// HKEY_DYN_DATA); any other number is refused rather than used as a handle.
bool IsPredefinedRoot(uint32_t root) { return root >= 0x80000000u && root <= 0x80000006u; }

}  // namespace

void RegistryInit() {}
void RegistryEnd() {}

int RegWriteString(uint32_t root, const std::string& key, const std::string& name, const std::string& text)
{
    // Returns 0, as when the key cannot be opened, without calling the registry.
    if (!IsPredefinedRoot(root)) return 0;
    ScopedKey k;
    if (RegCreateKeyExA(RootKeyHandle(root), key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, k.Out(), nullptr) !=
        ERROR_SUCCESS)
        return 0;
    LONG r = RegSetValueExA(k.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
    return r == ERROR_SUCCESS ? 2 : 1;
}

std::string RegReadString(uint32_t root, const std::string& key, const std::string& name)
{
    if (!IsPredefinedRoot(root)) return "";
    char area[255];
    // In: the area's size. Out: the number of bytes the value filled.
    DWORD size = sizeof(area);
    ScopedKey k;
    if (RegOpenKeyExA(RootKeyHandle(root), key.c_str(), 0, KEY_READ, k.Out()) != ERROR_SUCCESS) return "";
    if (RegQueryValueExA(k.Get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(area), &size) !=
        ERROR_SUCCESS)
        return "";
    // The size is used only when it lies within area.
    if (size > sizeof(area)) return "";
    return RegTextFromData(area, size);
}

int RegRemoveValue(uint32_t root, const std::string& key, const std::string& name)
{
    if (!IsPredefinedRoot(root)) return 0;
    ScopedKey k;
    if (RegOpenKeyExA(RootKeyHandle(root), key.c_str(), 0, KEY_SET_VALUE, k.Out()) != ERROR_SUCCESS) return 0;
    // A missing value or no delete right gives 0.
    return RegDeleteValueA(k.Get(), name.c_str()) == ERROR_SUCCESS ? 1 : 0;
}

int RegRemoveKey(uint32_t root, const std::string& key)
{
    // An empty path would name the root itself.
    if (!IsPredefinedRoot(root) || key.empty()) return 0;
    ScopedKey connection;
    // A null machine name connects to the local root. RegDeleteKeyA then fails on a key that still
    // has subkeys.
    if (RegConnectRegistryA(nullptr, RootKeyHandle(root), connection.Out()) != ERROR_SUCCESS) return 0;
    return RegDeleteKeyA(connection.Get(), key.c_str()) == ERROR_SUCCESS ? 1 : 0;
}
