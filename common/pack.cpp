#include "pack.h"

#include "compress.h"
#include "sysio.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

enum class PackMode { None, Writing, Reading };

struct PackState {
    SysFile file;
    PackMode mode = PackMode::None;
    long long offset = 0;  // read position in the file
    long long fileSize = 0;
    std::vector<unsigned char> entry;  // the entry last read
    long entrySize = -1;
};

PackState g_pack;

long MatchDistanceOfLevel(int level)
{
    static const long distances[9] = {1024, 2048, 4096, 8192, 16384, 32768, 40960, 57344, 65536};
    return level >= 0 && level <= 8 ? distances[level] : 65536;
}

}  // namespace

void PackStart() { PackClose(); }

void PackEnd() { PackClose(); }

int PackCreate(const std::string& fileName)
{
    PackClose();
    g_pack.file = SysFileOpen(fileName, SysOpen::Create);
    if (!g_pack.file) return 0;
    g_pack.mode = PackMode::Writing;
    return 1;
}

namespace {

// One whole entry as it stands in the file: header and the compressed block,
// or header and the data itself when the block would not be smaller. False
// when the data is missing, empty or above the limit or memory runs short.
bool EncodeEntry(const void* data, long size, int level, std::vector<unsigned char>* entry)
{
    if (!data || size <= 0 || size > kPackEntryLimit) return false;
    try {
        entry->assign(static_cast<std::size_t>(size) + 8 + 8, 0);
    } catch (const std::exception&) {
        return false;
    }
    unsigned char* header = entry->data();
    long block = CompressBlock(data, size, header + 8, MatchDistanceOfLevel(level));
    Store32(header, static_cast<std::uint32_t>(size));
    if (block > 0 && block < size) {
        Store32(header + 4, static_cast<std::uint32_t>(block));
        entry->resize(static_cast<std::size_t>(block) + 8);
    } else {
        Store32(header + 4, static_cast<std::uint32_t>(size));
        std::memcpy(header + 8, data, static_cast<std::size_t>(size));
        entry->resize(static_cast<std::size_t>(size) + 8);
    }
    return true;
}

}  // namespace

int PackAddMemory(const void* data, long size, int level)
{
    if (g_pack.mode != PackMode::Writing) return 0;
    std::vector<unsigned char> entry;
    if (!EncodeEntry(data, size, level, &entry)) return 0;
    // A failed write (a full disk) is a failure: a caller that drops its
    // source once the entry is stored must not lose the data.
    return SysFileWrite(g_pack.file.get(), entry.data(), entry.size()) ? 1 : 0;
}

int PackWriteFile(const std::string& fileName, const void* data, long size, int level)
{
    std::vector<unsigned char> entry;
    if (!EncodeEntry(data, size, level, &entry)) return 0;
    return SysWriteFileReplacing(fileName, entry.data(), entry.size()) ? 1 : 0;
}

int PackAddFile(const std::string& fileName, int level)
{
    if (g_pack.mode != PackMode::Writing) return 0;
    SysFile in = SysFileOpen(fileName, SysOpen::Read);
    if (!in) return 0;
    long long size = SysFileSize(in.get());
    if (size <= 0 || size > kPackEntryLimit) return 0;
    std::vector<unsigned char> data;
    try {
        data.resize(static_cast<std::size_t>(size));
    } catch (const std::exception&) {
        return 0;
    }
    if (SysFileRead(in.get(), data.data(), data.size()) != data.size()) return 0;
    return PackAddMemory(data.data(), static_cast<long>(size), level);
}

int PackOpen(const std::string& fileName)
{
    PackClose();
    g_pack.file = SysFileOpen(fileName, SysOpen::Read);
    if (!g_pack.file) return 0;
    g_pack.mode = PackMode::Reading;
    g_pack.fileSize = SysFileSize(g_pack.file.get());
    return 1;
}

const unsigned char* PackNextEntry()
{
    g_pack.entrySize = -1;
    if (g_pack.mode != PackMode::Reading) return nullptr;
    unsigned char header[8];
    if (g_pack.fileSize - g_pack.offset < 8 || SysFileRead(g_pack.file.get(), header, 8) != 8) return nullptr;
    g_pack.offset += 8;
    std::uint32_t unpacked = Load32(header);
    std::uint32_t stored = Load32(header + 4);
    g_pack.entry.clear();
    g_pack.entry.shrink_to_fit();
    // The stored bytes must be in the file before any memory is spent on them.
    if (unpacked == 0 || unpacked > static_cast<std::uint32_t>(kPackEntryLimit) ||
        stored > g_pack.fileSize - g_pack.offset)
        return nullptr;
    std::vector<unsigned char> storedBytes;
    try {
        storedBytes.resize(stored);
        if (SysFileRead(g_pack.file.get(), storedBytes.data(), stored) != stored) return nullptr;
        g_pack.offset += stored;
        if (stored == unpacked) {
            g_pack.entry.swap(storedBytes);
        } else {
            // The output buffer is sized only once the block itself (its
            // decoded-size field after the 2-byte signature) agrees.
            if (stored < 6 || Load32(storedBytes.data() + 2) != unpacked) return nullptr;
            g_pack.entry.assign(unpacked, 0);
            if (DecompressBlock(storedBytes.data(), static_cast<long>(stored), g_pack.entry.data(),
                                static_cast<long>(unpacked)) != static_cast<long>(unpacked))
                return nullptr;
        }
    } catch (const std::exception&) {
        return nullptr;
    }
    g_pack.entrySize = static_cast<long>(unpacked);
    return g_pack.entry.data();
}

long PackEntrySize() { return g_pack.mode == PackMode::Reading ? g_pack.entrySize : -1; }

void PackClose()
{
    g_pack.file.reset();
    g_pack.mode = PackMode::None;
    g_pack.offset = 0;
    g_pack.fileSize = 0;
    g_pack.entry.clear();
    g_pack.entry.shrink_to_fit();
    g_pack.entrySize = -1;
}
