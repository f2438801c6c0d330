/*
 * Provides the COM host of the script module: each ScriptHost member becomes a call on the Script
 * Control, created in-process with CoCreateInstance and reached through a partial view of its
 * interface. The control travels as void*, and View casts it back before each call. Texts become
 * BSTRs in the system code page and are freed after each call. ComScriptHost builds the table
 * once, and ScriptStart hands it to ScriptStartWith.
 */
#include <windows.h>
#include <ole2.h>

#include "script.h"
#include "scoped_win32.h"

// The Script Control's interface as far as this module calls it; the other
// members only hold their places in the table. (Outside the unnamed
// namespace: the compiler must not conclude that no class implements it.)
struct IScriptControlView : public IDispatch {
    // The members are declared in table order after the seven slots of IDispatch, so each one
    // lands on the control's own slot; reordering or dropping one sends calls to the wrong method.
    virtual HRESULT STDMETHODCALLTYPE get_Language(BSTR*) = 0;                        // 7
    virtual HRESULT STDMETHODCALLTYPE put_Language(BSTR) = 0;                         // 8
    virtual HRESULT STDMETHODCALLTYPE get_State(int*) = 0;                            // 9
    virtual HRESULT STDMETHODCALLTYPE put_State(int) = 0;                             // 10
    virtual HRESULT STDMETHODCALLTYPE get_SitehWnd(long*) = 0;                        // 11
    virtual HRESULT STDMETHODCALLTYPE put_SitehWnd(long) = 0;                         // 12
    virtual HRESULT STDMETHODCALLTYPE get_Timeout(long*) = 0;                         // 13
    virtual HRESULT STDMETHODCALLTYPE put_Timeout(long) = 0;                          // 14
    virtual HRESULT STDMETHODCALLTYPE get_AllowUI(VARIANT_BOOL*) = 0;                 // 15
    virtual HRESULT STDMETHODCALLTYPE put_AllowUI(VARIANT_BOOL) = 0;                  // 16
    virtual HRESULT STDMETHODCALLTYPE get_UseSafeSubset(VARIANT_BOOL*) = 0;           // 17
    virtual HRESULT STDMETHODCALLTYPE put_UseSafeSubset(VARIANT_BOOL) = 0;            // 18
    virtual HRESULT STDMETHODCALLTYPE get_Modules(IDispatch**) = 0;                   // 19
    virtual HRESULT STDMETHODCALLTYPE get_Error(IDispatch**) = 0;                     // 20
    virtual HRESULT STDMETHODCALLTYPE get_CodeObject(IDispatch**) = 0;                // 21
    virtual HRESULT STDMETHODCALLTYPE get_Procedures(IDispatch**) = 0;                // 22
    virtual HRESULT STDMETHODCALLTYPE AboutBox() = 0;                                 // 23
    virtual HRESULT STDMETHODCALLTYPE AddObject(BSTR, IDispatch*, VARIANT_BOOL) = 0;  // 24
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;                                    // 25
    virtual HRESULT STDMETHODCALLTYPE AddCode(BSTR) = 0;                              // 26
};

namespace {

// The control's class and interface identifiers, as CoCreateInstance takes them.
const CLSID kClsidScriptControl = {0x0E59F1D5, 0x1FBE, 0x11D0, {0x8F, 0xF2, 0x00, 0xA0, 0xD1, 0x00, 0x38, 0xBC}};
const IID kIidScriptControl = {0x0E59F1D3, 0x1FBE, 0x11D0, {0x8F, 0xF2, 0x00, 0xA0, 0xD1, 0x00, 0x38, 0xBC}};

// An 8-bit text as a COM string (system code page).
ScopedBstr ComText(const std::string& text)
{
    // The first call only measures: given no buffer, it returns the length in UTF-16 units, and
    // that length sizes the string.
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    ScopedBstr bstr(SysAllocStringLen(nullptr, static_cast<UINT>(n)));
    // The second call fills the allocated string; when the allocation failed, the null BSTR is
    // returned as it is.
    if (bstr && n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bstr.Get(), n);
    return bstr;
}

IScriptControlView* View(void* control) { return static_cast<IScriptControlView*>(control); }

void StartCom() { CoInitialize(nullptr); }
void EndCom() { CoUninitialize(); }

void SetLanguage(void* control, const std::string& name)
{
    const ScopedBstr text = ComText(name);
    View(control)->put_Language(text.Get());
}

// A new control, reset, language "VBScript".
void* CreateControl()
{
    void* control = nullptr;
    // Anything but S_OK, or a null pointer, is reported as no control, and ScriptControl then goes
    // without one until the next start.
    if (CoCreateInstance(kClsidScriptControl, nullptr, CLSCTX_INPROC_SERVER, kIidScriptControl, &control) != S_OK ||
        !control)
        return nullptr;
    View(control)->Reset();
    SetLanguage(control, "VBScript");
    return control;
}

// Drops the reference that CoCreateInstance gave; ScriptStop calls this before COM ends.
void ReleaseControl(void* control) { View(control)->Release(); }

long SetTimeout(void* control, long milliseconds)
{
    // The HRESULT is handed back as the status code, so 0 (S_OK) means success.
    return static_cast<long>(View(control)->put_Timeout(milliseconds));
}

long AddCode(void* control, const std::string& text)
{
    const ScopedBstr code = ComText(text);
    // The BSTR lives until AddCode returns, and then ScopedBstr frees it.
    return static_cast<long>(View(control)->AddCode(code.Get()));
}

// The Script Control through COM.
const ScriptHost& ComScriptHost()
{
    // The table is built once by the lambda and kept in a static, so the pointer that
    // ScriptStartWith keeps stays valid for the whole run.
    static const ScriptHost host = [] {
        ScriptHost h;
        h.startCom = StartCom;
        h.endCom = EndCom;
        h.createControl = CreateControl;
        h.releaseControl = ReleaseControl;
        h.setLanguage = SetLanguage;
        h.setTimeout = SetTimeout;
        h.addCode = AddCode;
        return h;
    }();
    return host;
}

}  // namespace

int ScriptStart() { return ScriptStartWith(ComScriptHost()); }
