#include "appended_package.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compress.h"
#include "sysio.h"

namespace {

uint32_t Le16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t Le32(const unsigned char* p) { return Load32(p); }

bool Read(const PackageFile& file, uint64_t offset, std::size_t count, std::vector<unsigned char>& out)
{
    out.assign(count, 0);
    if (offset > file.size || count > file.size - offset) return false;
    return count == 0 || file.read(file.context, offset, out.data(), count);
}

// The bytes from `from` on are zero (signing's padding).
bool AllZero(const std::vector<unsigned char>& bytes, uint64_t from)
{
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                       [](unsigned char c) { return c == 0; });
}

// The executable's headers as far as the image's end needs them.
constexpr std::size_t kDosHeader = 64;
constexpr uint32_t kNewHeaderPointer = 0x3C;  // e_lfanew
constexpr std::size_t kFileHeader = 24;       // "PE\0\0" and the COFF file header
constexpr std::size_t kSectionHeader = 40;
constexpr uint64_t kSymbolSize = 18;
constexpr uint32_t kSecurityDirectory = 4;

// ZIP records: the end of the central directory, a central directory header,
// a local header and the ZIP64 end record's locator (their fixed parts).
constexpr std::size_t kEndRecord = 22;
constexpr std::size_t kCentralHeader = 46;
constexpr std::size_t kLocalHeader = 30;
constexpr std::size_t kZip64Locator = 20;
const unsigned char kEndSignature[4] = {'P', 'K', 5, 6};
const unsigned char kCentralSignature[4] = {'P', 'K', 1, 2};
const unsigned char kLocalSignature[4] = {'P', 'K', 3, 4};
const unsigned char kZip64LocatorSignature[4] = {'P', 'K', 6, 7};
const unsigned char kZip64EndSignature[4] = {'P', 'K', 6, 6};

bool HasSignature(const std::vector<unsigned char>& bytes, const unsigned char (&signature)[4])
{
    return bytes.size() >= 4 && std::memcmp(bytes.data(), signature, 4) == 0;
}

// The archive's central directory, its offsets counting from base: exactly
// `entries` headers filling it from directory to its end, each naming a local
// header between start and the directory that carries the same name, byte
// for byte (ZIP's checksum covers an entry's data, not its name: a name
// damaged in one copy shows only here). True when the archive begins at
// start: its first local header is there; never for an archive without
// entries or a directory before start.
bool ArchiveBeginsAt(const PackageFile& file, uint64_t base, uint64_t start, uint64_t directory, uint64_t directorySize,
                     uint32_t entries)
{
    if (entries == 0) return false;
    const uint64_t end = directory + directorySize;
    uint64_t at = directory, first = directory;
    std::vector<unsigned char> h, name, local;
    for (uint32_t i = 0; i < entries; ++i) {
        if (end - at < kCentralHeader || !Read(file, base + at, kCentralHeader, h) ||
            !HasSignature(h, kCentralSignature))
            return false;
        const uint64_t localAt = Le32(&h[42]);
        const uint32_t nameSize = Le16(&h[28]);
        const uint64_t next = at + kCentralHeader + nameSize + Le16(&h[30]) + Le16(&h[32]);  // name, extra, comment
        if (next > end || localAt < start || localAt >= directory || directory - localAt < kLocalHeader + nameSize ||
            !Read(file, base + at + kCentralHeader, nameSize, name) ||
            !Read(file, base + localAt, kLocalHeader + nameSize, local) || !HasSignature(local, kLocalSignature) ||
            Le16(&local[26]) != nameSize ||
            !std::equal(name.begin(), name.end(), local.begin() + static_cast<std::ptrdiff_t>(kLocalHeader)))
            return false;
        first = std::min(first, localAt);
        at = next;
    }
    return at == end && first == start;
}

// The ZIP reader opens the file from base to partEnd and takes a ZIP64 end
// record before the plain one when the last ZIP64 locator signature within
// its search window (past the part's first byte) names disk 0 of 1 and a
// ZIP64 end record's signature: true when it would.
bool ReaderTakesZip64(const PackageFile& file, uint64_t base, uint64_t partEnd)
{
    const uint64_t size = partEnd - base, window = std::min(size, kZipEndSearch);
    std::vector<unsigned char> w;
    if (!Read(file, partEnd - window, static_cast<std::size_t>(window), w)) return true;
    const auto found =
        std::find_end(w.begin(), w.end(), std::begin(kZip64LocatorSignature), std::end(kZip64LocatorSignature));
    const uint64_t at = size - window + static_cast<uint64_t>(found - w.begin());  // in the part
    std::vector<unsigned char> locator, record;
    if (found == w.end() || at == 0 || size - at < kZip64Locator || !Read(file, base + at, kZip64Locator, locator))
        return false;
    if (Le32(&locator[4]) != 0 || Le32(&locator[16]) != 1) return false;
    const uint64_t record64 = Le32(&locator[8]) | static_cast<uint64_t>(Le32(&locator[12])) << 32;
    return record64 <= size - 4 && Read(file, base + record64, 4, record) && HasSignature(record, kZip64EndSignature);
}

}  // namespace

uint64_t ImageEnd(const PackageFile& file, uint64_t* certificateOffset, uint64_t* certificateSize)
{
    if (certificateOffset) *certificateOffset = 0;
    if (certificateSize) *certificateSize = 0;
    if (!file.read) return 0;
    std::vector<unsigned char> b;
    if (!Read(file, 0, kDosHeader, b) || b[0] != 'M' || b[1] != 'Z') return 0;
    const uint64_t pe = Le32(&b[kNewHeaderPointer]);
    if (!Read(file, pe, kFileHeader, b) || std::memcmp(b.data(), "PE\0\0", 4) != 0) return 0;
    const uint32_t sections = Le16(&b[6]);
    const uint64_t symbols = Le32(&b[12]), symbolCount = Le32(&b[16]);
    const uint32_t optionalSize = Le16(&b[20]);

    std::vector<unsigned char> opt;
    if (!Read(file, pe + kFileHeader, optionalSize, opt) || optionalSize < 64) return 0;
    const uint32_t magic = Le16(opt.data());
    if (magic != 0x10B && magic != 0x20B) return 0;  // a 32-bit or a 64-bit image
    const std::size_t countAt = magic == 0x20B ? 108 : 92, directoriesAt = countAt + 4;
    uint64_t end = Le32(&opt[60]);  // SizeOfHeaders
    const std::size_t security = directoriesAt + 8 * kSecurityDirectory;
    if (countAt + 4 <= opt.size() && Le32(&opt[countAt]) > kSecurityDirectory && security + 8 <= opt.size()) {
        // Unlike the other directories, this one names a file offset.
        if (certificateOffset) *certificateOffset = Le32(&opt[security]);
        if (certificateSize) *certificateSize = Le32(&opt[security + 4]);
    }

    if (!Read(file, pe + kFileHeader + optionalSize, sections * kSectionHeader, b)) return 0;
    for (uint32_t i = 0; i < sections; ++i) {
        const unsigned char* s = &b[i * kSectionHeader];
        const uint64_t rawSize = Le32(s + 16), rawPointer = Le32(s + 20);
        if (rawSize) end = std::max(end, rawPointer + rawSize);
    }
    if (symbols) {
        // The symbols, then the string table, whose first four bytes hold its
        // length (themselves included). A table that cannot be read counts
        // with its length field: the file then ends inside its image.
        uint64_t tableEnd = symbols + symbolCount * kSymbolSize;
        std::vector<unsigned char> length;
        if (Read(file, tableEnd, 4, length) && Le32(length.data()) >= 4)
            tableEnd += Le32(length.data());
        else
            tableEnd += 4;
        end = std::max(end, tableEnd);
    }
    return end;
}

PackagePlace FindAppendedPackage(const PackageFile& file)
{
    PackagePlace damaged;
    damaged.kind = kPackageDamaged;
    uint64_t certificate = 0, certificateSize = 0;
    const uint64_t image = ImageEnd(file, &certificate, &certificateSize);
    if (image == 0 || image > file.size) return damaged;

    // The package's data: from the image's end to the file's end, or to a
    // certificate table that ends the file; signing may have padded the data
    // before that table with a few zero bytes. Nothing is read from after
    // the table: the signature does not cover it.
    uint64_t dataEnd = file.size, padding = 0;
    if (certificateSize) {
        if (certificate < image || certificate > file.size || certificateSize != file.size - certificate)
            return damaged;
        dataEnd = certificate;
        padding = kCertificatePaddingMax;
    }
    const uint64_t length = dataEnd - image;
    std::vector<unsigned char> tail;
    const uint64_t tailLength = std::min(length, kZipEndSearch + padding);
    const uint64_t tailStart = length - tailLength;  // relative to the image's end
    if (!Read(file, image + tailStart, static_cast<std::size_t>(tailLength), tail)) return damaged;
    if (length <= padding && AllZero(tail, 0)) return PackagePlace();

    // The last end record, as the ZIP reader finds it.
    const auto found = std::find_end(tail.begin(), tail.end(), std::begin(kEndSignature), std::end(kEndSignature));
    if (found == tail.end()) return damaged;
    const uint64_t at = static_cast<uint64_t>(found - tail.begin());  // in tail
    if (at + kEndRecord > tail.size()) return damaged;
    const unsigned char* r = &tail[at];
    const uint64_t recordAt = image + tailStart + at;  // in the file
    const uint64_t end = at + kEndRecord + Le16(r + 20);
    const bool oneDisk = Le16(r + 4) == 0 && Le16(r + 6) == 0 && Le16(r + 8) == Le16(r + 10);
    if (!oneDisk || end > tail.size() || tail.size() - end > padding || kEndRecord + Le16(r + 20) > kZipEndSearch ||
        !AllZero(tail, end))
        return damaged;

    // The central directory ends where the end record begins, its offsets
    // counting from the image's end (the archive as it was made) or from the
    // file's first byte (adjusted by a ZIP tool); that also tells the
    // archive's first byte in its own offsets: the image's end.
    const uint64_t directory = Le32(r + 16), directorySize = Le32(r + 12);
    uint64_t base = 0;
    if (directory + directorySize == recordAt - image)
        base = image;
    else if (directory + directorySize != recordAt)
        return damaged;
    const uint64_t start = image - base;
    PackagePlace place;
    place.kind = kPackageFound;
    place.offset = image;
    place.size = tailStart + end;
    place.base = base;
    if (!ArchiveBeginsAt(file, base, start, directory, directorySize, Le16(r + 10)) ||
        ReaderTakesZip64(file, base, place.offset + place.size))
        return damaged;
    return place;
}

namespace {

bool ReadSysFile(void* context, uint64_t offset, void* buffer, std::size_t count)
{
    SysFileData* f = static_cast<SysFileData*>(context);
    return SysFileSeek(f, static_cast<long long>(offset)) && SysFileRead(f, buffer, count) == count;
}

}  // namespace

PackagePlace FindPackageInFile(const std::string& path)
{
    PackagePlace unreadable;
    unreadable.kind = kPackageDamaged;
    SysFile file = SysFileOpen(path, SysOpen::Read);
    const long long size = file ? SysFileSize(file.get()) : -1;
    if (size < 0) return unreadable;
    PackageFile reader;
    reader.context = file.get();
    reader.size = static_cast<uint64_t>(size);
    reader.read = ReadSysFile;
    return FindAppendedPackage(reader);
}
