#include <windows.h>
#include <ole2.h>

#include "script.h"
#include "sysio.h"

// The Script Control's interface as far as this module calls it; the other
// members only hold their places in the table. (Outside the unnamed
// namespace: the compiler must not conclude that no class implements it.)
struct IScriptControlView : public IDispatch {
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

const CLSID kClsidScriptControl = {0x0E59F1D5, 0x1FBE, 0x11D0, {0x8F, 0xF2, 0x00, 0xA0, 0xD1, 0x00, 0x38, 0xBC}};
const IID kIidScriptControl = {0x0E59F1D3, 0x1FBE, 0x11D0, {0x8F, 0xF2, 0x00, 0xA0, 0xD1, 0x00, 0x38, 0xBC}};

// An 8-bit text as a COM string (system code page).
class ComText {
public:
    explicit ComText(const std::string& text)
    {
        int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        bstr_ = SysAllocStringLen(nullptr, static_cast<UINT>(n));
        if (bstr_ && n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bstr_, n);
    }
    ~ComText() { SysFreeString(bstr_); }
    ComText(const ComText&) = delete;
    ComText& operator=(const ComText&) = delete;
    BSTR get() const { return bstr_; }

private:
    BSTR bstr_ = nullptr;
};

IScriptControlView* Control() { return static_cast<IScriptControlView*>(ScriptModule().control); }

}  // namespace

ScriptState& ScriptModule()
{
    static ScriptState state;
    return state;
}

int ScriptStart()
{
    CoInitialize(nullptr);
    void* control = nullptr;
    if (CoCreateInstance(kClsidScriptControl, nullptr, CLSCTX_INPROC_SERVER, kIidScriptControl, &control) != S_OK ||
        !control)
        return 0;
    ScriptModule().control = control;
    Control()->Reset();
    ScriptSetLanguage("VBScript");
    return 0;
}

int ScriptStop()
{
    if (IScriptControlView* c = Control()) {
        c->Release();
        ScriptModule().control = nullptr;
    }
    CoUninitialize();
    return 0;
}

void ScriptSetLanguage(const std::string& name)
{
    if (IScriptControlView* c = Control()) {
        ComText text(name);
        c->put_Language(text.get());
    }
}

long ScriptSetTimeout(long milliseconds)
{
    IScriptControlView* c = Control();
    return c ? static_cast<long>(c->put_Timeout(milliseconds)) : 0;
}

long ScriptAddCode(const std::string& text)
{
    IScriptControlView* c = Control();
    if (!c) return 0;
    ComText code(text);
    ScriptModule().lastStatus = static_cast<long>(c->AddCode(code.get()));
    return ScriptModule().lastStatus;
}

int RunScriptFile(const std::string& path, const std::vector<std::pair<std::string, std::string>>& constants)
{
    std::string bytes;
    {
        SysFile file = SysFileOpen(path, SysOpen::Read);
        if (!file) return 0;
        char chunk[8192];
        for (std::size_t n; (n = SysFileRead(file.get(), chunk, sizeof(chunk))) > 0;) bytes.append(chunk, n);
    }
    ScriptLanguage language = ScriptLanguageOf(path);
    if (language == kScriptNone) return 0;
    std::string text = ScriptTextWithConstants(language, constants, bytes);
    ScriptSetLanguage(language == kScriptVB ? "VBScript" : "JScript");
    ScriptSetTimeout(kScriptTimeout);
    ScriptAddCode(text);
    return 1;
}
