// A DLL whose registration entry points only record that they were called
// (for regsvr32 runs of the installer and the uninstaller). Each call appends
// one line to the file named by PARLIN_REGDLL_LOG, else C:\regdll.log:
//   register <own path> cwd=<current folder>
//   unregister <own path> cwd=<current folder>
#include <windows.h>

#include <string>

#include "helper_io.h"

namespace {

const char kMarker = 0;  // an address inside this DLL

HRESULT Record(const char* what)
{
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, &kMarker,
                       &self);
    std::string log = EnvValue("PARLIN_REGDLL_LOG");
    if (log.empty()) log = "C:\\regdll.log";
    AppendToFile(log, std::string(what) + " " + ModulePath(self) + " cwd=" + CurrentFolder() + "\n");
    return S_OK;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer(void) { return Record("register"); }
extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer(void) { return Record("unregister"); }
