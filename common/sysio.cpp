// The portable part of the file layer: replacing a file by a complete new one,
// and the write-failure seam that both platform halves consult.
#include "sysio.h"
#include "sysio_layer.h"

namespace {

struct SysIoState {
    long long writeBudget = -1;  // bytes that may still be written; -1: no limit
};

SysIoState g_sysio;

}  // namespace

void SysIoEnd() { g_sysio = SysIoState(); }

void SysFailWritesAfter(long long bytes) { g_sysio.writeBudget = bytes < 0 ? -1 : bytes; }

std::size_t SysWriteAllowance(std::size_t n)
{
    if (g_sysio.writeBudget < 0) return n;
    const std::size_t allowed =
        static_cast<unsigned long long>(g_sysio.writeBudget) < n ? static_cast<std::size_t>(g_sysio.writeBudget) : n;
    g_sysio.writeBudget -= static_cast<long long>(allowed);
    return allowed;
}

std::string SysTemporaryName(const std::string& path) { return path + ".new"; }

bool SysWriteFileReplacing(const std::string& path, const void* data, std::size_t n)
{
    const std::string temporary = SysTemporaryName(path);
    SysFile f = SysFileOpen(temporary, SysOpen::Create);
    if (!f) return false;
    const bool complete = SysFileWrite(f.get(), data, n) && SysFileFlush(f.get());
    f.reset();  // closed before it is moved
    if (complete && SysFileReplace(temporary, path)) return true;
    SysFileRemove(temporary);
    return false;
}
