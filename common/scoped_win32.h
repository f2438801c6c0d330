// Scoped handles: each object owns one system handle and closes it when it
// ends, on every path. Not copyable; movable. Get() lends the handle, Out()
// receives one from a function that returns it through a pointer (closing
// what was held before), Release() gives it up without closing.
#pragma once
#include <windows.h>

#include <objbase.h>
#include <oleauto.h>
#include <winsvc.h>

template <class Traits>
class Scoped {
public:
    using Handle = typename Traits::Handle;

    Scoped() = default;
    explicit Scoped(Handle h) : h_(h) {}
    ~Scoped() { Reset(); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    Scoped(Scoped&& other) noexcept : h_(other.Release()) {}
    Scoped& operator=(Scoped&& other) noexcept
    {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    Handle Get() const { return h_; }
    bool Valid() const { return Traits::Valid(h_); }
    explicit operator bool() const { return Valid(); }
    Handle* Out()
    {
        Reset();
        return &h_;
    }
    Handle Release()
    {
        const Handle h = h_;
        h_ = Traits::None();
        return h;
    }
    void Reset(Handle h = Traits::None())
    {
        if (Valid()) Traits::Close(h_);
        h_ = h;
    }

private:
    Handle h_ = Traits::None();
};

// Handles whose "none" is null.
template <class H, class Closer>
struct NullTraits {
    using Handle = H;
    static Handle None() { return nullptr; }
    static bool Valid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { Closer()(h); }
};

struct CloseKey {
    void operator()(HKEY h) const { RegCloseKey(h); }
};
struct CloseLibrary {
    void operator()(HMODULE h) const { FreeLibrary(h); }
};
struct DeleteGdiObject {
    void operator()(HGDIOBJ h) const { DeleteObject(h); }
};
struct DeleteMemoryDc {
    void operator()(HDC h) const { DeleteDC(h); }
};
struct DestroyIconHandle {
    void operator()(HICON h) const { DestroyIcon(h); }
};
struct CloseKernelHandle {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
struct CloseServiceManager {
    void operator()(SC_HANDLE h) const { CloseServiceHandle(h); }
};
struct FreeCoTaskMemory {
    void operator()(void* p) const { CoTaskMemFree(p); }
};
struct FreeBstr {
    void operator()(BSTR b) const { SysFreeString(b); }
};

// Kernel handles: CreateFile and its kin answer INVALID_HANDLE_VALUE,
// others null; neither is closed.
struct FileTraits {
    using Handle = HANDLE;
    static Handle None() { return INVALID_HANDLE_VALUE; }
    static bool Valid(Handle h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(Handle h) { CloseHandle(h); }
};
struct FindTraits : FileTraits {
    static void Close(Handle h) { FindClose(h); }
};

using ScopedKey = Scoped<NullTraits<HKEY, CloseKey>>;
using ScopedFile = Scoped<FileTraits>;
using ScopedFind = Scoped<FindTraits>;
using ScopedLibrary = Scoped<NullTraits<HMODULE, CloseLibrary>>;
template <class G>
using ScopedGdi = Scoped<NullTraits<G, DeleteGdiObject>>;
using ScopedFont = ScopedGdi<HFONT>;
using ScopedBrush = ScopedGdi<HBRUSH>;
using ScopedBitmap = ScopedGdi<HBITMAP>;
// A DC of CreateCompatibleDC.
using ScopedMemoryDc = Scoped<NullTraits<HDC, DeleteMemoryDc>>;
// An icon made by the program (CreateIconFromResourceEx, CreateIconIndirect),
// not a shared one from LoadIcon.
using ScopedIcon = Scoped<NullTraits<HICON, DestroyIconHandle>>;
// A kernel handle whose function answers null on failure (CreateThread,
// CreateMutex, OpenProcess, ...).
using ScopedHandle = Scoped<NullTraits<HANDLE, CloseKernelHandle>>;
// A handle of OpenSCManager or OpenService.
using ScopedServiceHandle = Scoped<NullTraits<SC_HANDLE, CloseServiceManager>>;
// Memory the shell or COM hands over with CoTaskMemAlloc (an item ID list,
// a known folder's path).
template <class P>
using ScopedCoTaskMemory = Scoped<NullTraits<P, FreeCoTaskMemory>>;
// A BSTR of SysAllocString and its kin.
using ScopedBstr = Scoped<NullTraits<BSTR, FreeBstr>>;

// The DC of a window (GetDC; null: the screen), given back at the end.
class ScopedWindowDc {
public:
    explicit ScopedWindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~ScopedWindowDc()
    {
        if (dc_) ReleaseDC(window_, dc_);
    }
    ScopedWindowDc(const ScopedWindowDc&) = delete;
    ScopedWindowDc& operator=(const ScopedWindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A GDI object selected into a DC for a scope: the object that was selected
// before goes back at the end, before the DC or the object may be freed.
// Declare it after the scoped DC and object it uses.
class ScopedSelection {
public:
    ScopedSelection(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
    ~ScopedSelection()
    {
        if (old_) SelectObject(dc_, old_);
    }
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;
    // False when the object could not be selected.
    bool Selected() const { return old_ != nullptr; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// An export of a loaded library as a function of type F; null when missing.
template <class F>
F LibraryProc(HMODULE library, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// COM for the calling thread, balanced when it was had (also when it was on
// already: S_FALSE).
class ScopedComInit {
public:
    ScopedComInit() : result_(CoInitialize(nullptr)) {}
    ~ScopedComInit()
    {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ScopedComInit(const ScopedComInit&) = delete;
    ScopedComInit& operator=(const ScopedComInit&) = delete;
    bool Ok() const { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};

// One reference to a COM object, released at the end.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { Reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For CoCreateInstance and QueryInterface.
    T** Out()
    {
        Reset();
        return &p_;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    void Reset()
    {
        if (p_) p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};
