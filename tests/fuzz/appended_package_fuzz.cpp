// Finding the setup package in a hostile program file: every read stays in
// the file, and a package found lies inside it, after the image, begins with
// a local header (an archive without entries is no package), counts its
// offsets from its own first byte or the file's, and ends with its end
// record and comment (and at most the padding before a certificate table).
#include "appended_package.h"

#include <cstdint>
#include <cstring>

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
};

bool ReadInput(void* context, std::uint64_t offset, void* buffer, std::size_t count)
{
    const Input& in = *static_cast<const Input*>(context);
    if (offset > in.size || count > in.size - offset) __builtin_trap();  // the reader checks first
    std::memcpy(buffer, in.data + offset, count);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in{data, size};
    PackageFile file;
    file.context = &in;
    file.size = size;
    file.read = ReadInput;
    const PackagePlace place = FindAppendedPackage(file);
    if (place.kind != kPackageFound) return 0;
    if (place.offset != ImageEnd(file) || place.size < 22 || place.size > size - place.offset) __builtin_trap();
    if (place.base != place.offset && place.base != 0) __builtin_trap();
    const std::uint8_t* first = data + place.offset;
    if (place.size < 30 + 46 + 22 || std::memcmp(first, "PK\3\4", 4) != 0) __builtin_trap();
    // An end record whose comment runs to the package's end.
    const std::uint8_t* end = data + place.offset + place.size;
    for (std::size_t comment = 0; comment + 22 <= place.size; ++comment) {
        const std::uint8_t* record = end - 22 - comment;
        if (std::memcmp(record, "PK\5\6", 4) == 0 && (record[20] | record[21] << 8) == static_cast<int>(comment))
            return 0;
    }
    __builtin_trap();
}
