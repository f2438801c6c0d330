// Finding the setup package after the installer's image: program files made
// here byte by byte (a 32-bit and a 64-bit image, with and without a string
// table), a package appended whole, cut as an interrupted download leaves
// it, found elsewhere than at the image's end, and signed (padding and a
// certificate table after it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../common/scratch.h"
#include "appended_package.h"

namespace {

using Bytes = std::string;

void Put16(Bytes& b, std::size_t at, uint32_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void Put32(Bytes& b, std::size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
Bytes Le16(uint32_t v)
{
    Bytes b(2, '\0');
    Put16(b, 0, v);
    return b;
}
Bytes Le32(uint32_t v)
{
    Bytes b(4, '\0');
    Put32(b, 0, v);
    return b;
}

constexpr uint32_t kNewHeader = 0x40;
constexpr uint32_t kStringTable = 19;  // as a stripped program carries it

uint32_t OptionalHeaderAt() { return kNewHeader + 24; }
uint32_t DirectoriesAt(bool wide) { return OptionalHeaderAt() + (wide ? 112 : 96); }

// A program image: headers up to 0x200, a section of 0x200 bytes at 0x200,
// one of 0x100 at 0x400, an uninitialised one (no raw data, a pointer far
// beyond), then the symbol table's place with no symbols and a string table
// of 19 bytes (its length field included) unless strings is false.
Bytes Image(bool wide, bool strings = true)
{
    const uint32_t optionalSize = wide ? 240 : 224, sections = 3;
    const uint32_t rawEnd = 0x500;
    Bytes b(rawEnd, '\x90');
    std::memset(&b[0], 0, 0x200);
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, kNewHeader);
    std::memcpy(&b[kNewHeader], "PE\0\0", 4);
    Put16(b, kNewHeader + 4, wide ? 0x8664 : 0x14C);
    Put16(b, kNewHeader + 6, sections);
    Put32(b, kNewHeader + 12, strings ? rawEnd : 0);
    Put16(b, kNewHeader + 20, optionalSize);
    Put16(b, OptionalHeaderAt(), wide ? 0x20B : 0x10B);
    Put32(b, OptionalHeaderAt() + 60, 0x200);              // SizeOfHeaders
    Put32(b, OptionalHeaderAt() + (wide ? 108 : 92), 16);  // NumberOfRvaAndSizes
    const uint32_t table = OptionalHeaderAt() + optionalSize;
    const uint32_t raw[sections][2] = {{0x200, 0x200}, {0x100, 0x400}, {0, 0x7FFFFFF0}};
    for (uint32_t i = 0; i < sections; ++i) {
        Put32(b, table + 40 * i + 16, raw[i][0]);
        Put32(b, table + 40 * i + 20, raw[i][1]);
    }
    if (strings) b += Le32(kStringTable) + Bytes(kStringTable - 4, 'x');
    return b;
}

// An entry of a made-up archive: its name in the central directory and in
// its local header (damaged, the two differ), its local header's signature
// and extra field, a data descriptor after its data (sizes left out of the
// local header, as a streaming writer does) and bytes that stand in front
// of it.
struct Entry {
    Bytes name = "a.txt";
    Bytes data = "hello";
    Bytes localName = name;
    Bytes localSignature = "PK\x03\x04";
    Bytes localExtra;
    bool descriptor = false;
    Bytes gapBefore;
};

// A ZIP archive of stored entries, its central directory listing them in
// the order they stand or the reverse. Its offsets count from its first
// byte, or from `before` bytes ahead of it (a ZIP tool's adjusted offsets:
// those of an archive appended to a program of that size count from the
// file's first byte).
Bytes Archive(const std::vector<Entry>& entries, const Bytes& comment = "", uint32_t before = 0,
              bool reverseDirectory = false)
{
    Bytes data, central;
    std::vector<Bytes> headers;
    for (const Entry& e : entries) {
        data += e.gapBefore;
        const uint32_t at = before + static_cast<uint32_t>(data.size());
        const uint32_t size = e.descriptor ? 0 : static_cast<uint32_t>(e.data.size());
        data += e.localSignature + Le16(10) + Le16(e.descriptor ? 8 : 0) + Le16(0) + Le32(0) + Le32(0) + Le32(size) +
                Le32(size) + Le16(e.localName.size()) + Le16(e.localExtra.size()) + e.localName + e.localExtra + e.data;
        if (e.descriptor) data += "PK\x07\x08" + Le32(0) + Le32(e.data.size()) + Le32(e.data.size());
        headers.push_back("PK\x01\x02" + Le16(20) + Le16(10) + Le16(e.descriptor ? 8 : 0) + Le16(0) + Le32(0) +
                          Le32(0) + Le32(e.data.size()) + Le32(e.data.size()) + Le16(e.name.size()) + Le16(0) +
                          Le16(0) + Le16(0) + Le16(0) + Le32(0) + Le32(at) + e.name);
    }
    if (reverseDirectory) std::reverse(headers.begin(), headers.end());
    for (const Bytes& h : headers) central += h;
    const Bytes end = Bytes("PK\x05\x06", 4) + Le16(0) + Le16(0) + Le16(entries.size()) + Le16(entries.size()) +
                      Le32(central.size()) + Le32(before + data.size()) + Le16(comment.size()) + comment;
    return data + central + end;
}

// One stored entry a.txt.
Bytes Zip(const Bytes& comment = "", const Bytes& data = "hello", uint32_t before = 0)
{
    Entry e;
    e.data = data;
    return Archive({e}, comment, before);
}
Bytes EmptyZip(uint32_t before = 0) { return Archive({}, "", before); }

// The same archive in ZIP64 form: a ZIP64 end record and its locator between
// the central directory and the end record, which names them in its fields.
Bytes Zip64(uint32_t before = 0)
{
    const Bytes zip = Zip("", "hello", before);
    const std::size_t directoryEnd = zip.size() - 22;
    const uint32_t record = before + static_cast<uint32_t>(directoryEnd);
    const Bytes end64 = Bytes("PK\x06\x06", 4) + Le32(44) + Le32(0) + Le16(45) + Le16(45) + Le32(0) + Le32(0) +
                        Le32(1) + Le32(0) + Le32(1) + Le32(0) + Le32(static_cast<uint32_t>(directoryEnd) - 40) +
                        Le32(0) + Le32(before + 40) + Le32(0);
    const Bytes locator = Bytes("PK\x06\x07", 4) + Le32(0) + Le32(record) + Le32(0) + Le32(1);
    Bytes end = zip.substr(directoryEnd);
    Put16(end, 8, 0xFFFF);
    Put16(end, 10, 0xFFFF);
    Put32(end, 12, 0xFFFFFFFF);
    Put32(end, 16, 0xFFFFFFFF);
    return zip.substr(0, directoryEnd) + end64 + locator + end;
}

// A plain archive whose comment carries a ZIP64 end record and a locator
// naming it: the plain records add up, but the ZIP reader would take the
// ZIP64 record.
Bytes ZipWithZip64InTheComment(uint32_t before = 0)
{
    const std::size_t commentAt = Zip("", "hello", before).size();
    const Bytes end64 = Bytes("PK\x06\x06", 4) + Bytes(52, '\0');
    const Bytes locator =
        Bytes("PK\x06\x07", 4) + Le32(0) + Le32(before + static_cast<uint32_t>(commentAt)) + Le32(0) + Le32(1);
    return Zip(end64 + locator, "hello", before);
}

// The file as signing leaves it: zero bytes up to a multiple of 8, then a
// certificate table, named by the security entry of the data directories.
Bytes Signed(Bytes file, bool wide, uint32_t tableSize = 1456)
{
    while (file.size() % 8) file += '\0';
    const uint32_t at = static_cast<uint32_t>(file.size());
    file += Le32(tableSize) + Le16(0x200) + Le16(2) + Bytes(tableSize - 8, '\x30');
    Put32(file, DirectoriesAt(wide) + 32, at);
    Put32(file, DirectoriesAt(wide) + 36, tableSize);
    return file;
}

bool ReadBytes(void* context, uint64_t offset, void* buffer, std::size_t count)
{
    const Bytes& b = *static_cast<const Bytes*>(context);
    if (offset > b.size() || count > b.size() - offset) return false;
    std::memcpy(buffer, b.data() + offset, count);
    return true;
}

PackagePlace Find(const Bytes& file)
{
    PackageFile reader;
    reader.context = const_cast<Bytes*>(&file);
    reader.size = file.size();
    reader.read = ReadBytes;
    return FindAppendedPackage(reader);
}

Bytes Cut(const Bytes& b, std::size_t keep) { return b.substr(0, keep); }

TEST(AppendedPackage, TheImageEndsAfterItsSectionsAndItsStringTable)
{
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "64-bit" : "32-bit");
        for (bool strings : {true, false}) {
            const Bytes image = Image(wide, strings);
            PackageFile reader;
            reader.context = const_cast<Bytes*>(&image);
            reader.size = image.size();
            reader.read = ReadBytes;
            EXPECT_EQ(ImageEnd(reader), strings ? 0x500u + kStringTable : 0x500u);
            EXPECT_EQ(image.size(), ImageEnd(reader));
        }
    }
}

TEST(AppendedPackage, PlacesOfThePackage)
{
    const std::string padding = Bytes(3, '\0');
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "64-bit" : "32-bit");
        const Bytes image = Image(wide);
        const uint32_t at = static_cast<uint32_t>(image.size());
        const Bytes zip = Zip();
        const Bytes whole = image + zip;
        // The same archive with its offsets counted from the file's first
        // byte, as a ZIP tool writes them into a program file.
        const Bytes fromFile = image + Zip("", "hello", at);
        Bytes brokenEnd = whole;
        brokenEnd[whole.size() - 22] = 'X';  // the end record's signature overwritten
        // A package that holds a stored archive of its own: cut, the inner
        // archive's end record is the last one in the file; cut right after
        // the inner archive, that record also closes the data. The offsets
        // may count from the package or from the file.
        const Bytes nested = Zip("", Zip());
        const Bytes withNested = image + nested;
        const uint32_t innerAt = at + 35;  // after the outer entry's local header
        const Bytes withNestedFromFile = image + Zip("", Zip("", "hello", innerAt), at);
        const std::size_t innerEnd = innerAt + Zip().size();
        const Bytes signedStub = Signed(image, wide);
        Bytes entryInTheImage = fromFile;
        Put32(entryInTheImage, entryInTheImage.size() - 22 - 5 - 4, 0x200);  // its local header offset
        Bytes countBeyondTheDirectory = fromFile;
        Put16(countBeyondTheDirectory, countBeyondTheDirectory.size() - 22 + 8, 2);
        Put16(countBeyondTheDirectory, countBeyondTheDirectory.size() - 22 + 10, 2);
        const Bytes maxComment(65513, 'C');
        const uint64_t fromImage = image.size(), fromStart = 0;  // the offsets' base
        const struct {
            const char* what;
            Bytes file;
            PackageKind kind;
            uint64_t size;  // of a package found
            uint64_t base;
        } cases[] = {
            {"stub alone", image, kNoPackage, 0, 0},
            {"stub without a string table", Image(wide, false), kNoPackage, 0, 0},
            {"package", whole, kPackageFound, zip.size(), fromImage},
            {"archive without entries", image + EmptyZip(), kPackageDamaged, 0, 0},
            {"longest comment", image + Zip(maxComment), kPackageFound, zip.size() + maxComment.size(), fromImage},
            {"comment beyond the end record's search", image + Zip(maxComment + "C"), kPackageDamaged, 0, 0},
            {"cut to half", Cut(whole, whole.size() / 2), kPackageDamaged, 0, 0},
            {"cut to 90 %", Cut(whole, whole.size() * 9 / 10), kPackageDamaged, 0, 0},
            {"one byte missing", Cut(whole, whole.size() - 1), kPackageDamaged, 0, 0},
            {"end record missing", Cut(whole, whole.size() - 22), kPackageDamaged, 0, 0},
            {"last 100 bytes missing", Cut(withNested, withNested.size() - 100), kPackageDamaged, 0, 0},
            {"outer end record missing", Cut(withNested, withNested.size() - 22), kPackageDamaged, 0, 0},
            {"cut right after the inner archive", Cut(withNested, innerEnd), kPackageDamaged, 0, 0},
            {"end record broken", brokenEnd, kPackageDamaged, 0, 0},
            {"bytes before the archive", image + "x" + zip, kPackageDamaged, 0, 0},
            {"bytes before the archive, offsets counting from them", image + "x" + Zip("", "hello", 1), kPackageDamaged,
             0, 0},
            {"bytes after the archive", whole + "x", kPackageDamaged, 0, 0},
            {"zero bytes after an unsigned archive", whole + padding, kPackageDamaged, 0, 0},
            {"ZIP64 archive", image + Zip64(), kPackageDamaged, 0, 0},
            {"ZIP64 records in the comment", image + ZipWithZip64InTheComment(), kPackageDamaged, 0, 0},
            {"image cut short", Cut(image, image.size() - 1), kPackageDamaged, 0, 0},
            {"image cut inside a section", Cut(image, 0x300), kPackageDamaged, 0, 0},
            {"signed stub", Signed(image, wide), kNoPackage, 0, 0},
            {"signed package", Signed(whole, wide), kPackageFound, zip.size(), fromImage},
            {"signed package, no padding needed", Signed(image + Zip("abc"), wide), kPackageFound, zip.size() + 3,
             fromImage},
            {"signed package cut inside the table", Cut(Signed(whole, wide), Signed(whole, wide).size() - 100),
             kPackageDamaged, 0, 0},
            {"signed, then bytes appended", Signed(whole, wide) + "x", kPackageDamaged, 0, 0},
            {"signed, then a package appended", signedStub + zip, kPackageDamaged, 0, 0},
            {"signed cut package", Signed(Cut(whole, whole.size() - 22), wide), kPackageDamaged, 0, 0},

            {"offsets from the file", fromFile, kPackageFound, zip.size(), fromStart},
            {"offsets from the file, without entries", image + EmptyZip(at), kPackageDamaged, 0, 0},
            {"offsets from the file, longest comment", image + Zip(maxComment, "hello", at), kPackageFound,
             zip.size() + maxComment.size(), fromStart},
            {"offsets from the file, signed", Signed(fromFile, wide), kPackageFound, zip.size(), fromStart},
            {"offsets from the file, one byte missing", Cut(fromFile, fromFile.size() - 1), kPackageDamaged, 0, 0},
            {"offsets from the file, end record missing", Cut(fromFile, fromFile.size() - 22), kPackageDamaged, 0, 0},
            {"offsets from the file, cut to half", Cut(fromFile, fromFile.size() / 2), kPackageDamaged, 0, 0},
            {"offsets from the file, signed then cut", Cut(Signed(fromFile, wide), Signed(fromFile, wide).size() - 100),
             kPackageDamaged, 0, 0},
            {"offsets from the file, after the signature",
             signedStub + Zip("", "hello", static_cast<uint32_t>(signedStub.size())), kPackageDamaged, 0, 0},
            {"offsets from the file, bytes before the archive", image + "x" + Zip("", "hello", at + 1), kPackageDamaged,
             0, 0},
            {"offsets from the file, bytes after the archive", fromFile + "x", kPackageDamaged, 0, 0},
            {"offsets from the file, outer end record missing", Cut(withNestedFromFile, withNestedFromFile.size() - 22),
             kPackageDamaged, 0, 0},
            {"offsets from the file, cut right after the inner archive", Cut(withNestedFromFile, innerEnd),
             kPackageDamaged, 0, 0},
            {"offsets from the file, an entry inside the image", entryInTheImage, kPackageDamaged, 0, 0},
            {"offsets from the file, more entries counted than listed", countBeyondTheDirectory, kPackageDamaged, 0, 0},
            {"offsets from the file, ZIP64 archive", image + Zip64(at), kPackageDamaged, 0, 0},
            {"offsets from the file, ZIP64 records in the comment", image + ZipWithZip64InTheComment(at),
             kPackageDamaged, 0, 0},
        };
        for (const auto& c : cases) {
            const PackagePlace place = Find(c.file);
            EXPECT_EQ(place.kind, c.kind) << c.what;
            if (c.kind == kPackageFound) {
                EXPECT_EQ(place.offset, image.size()) << c.what;
                EXPECT_EQ(place.size, c.size) << c.what;
                EXPECT_EQ(place.base, c.base) << c.what;
            }
        }
    }
}

// ZIP's checksum covers an entry's data, not its name: every entry's local
// header must carry the central directory's name, byte for byte, whatever
// else the writer put around it. The second of two entries, as written in
// either offset form.
TEST(AppendedPackage, EveryEntryCarriesItsNameInBothHeaders)
{
    const struct {
        const char* what;
        void (*change)(Entry&);
        bool reverseDirectory;
        PackageKind kind;
    } cases[] = {
        {"as written", [](Entry&) {}, false, kPackageFound},
        {"listed in the reverse order", [](Entry&) {}, true, kPackageFound},
        {"a gap in front of it", [](Entry& e) { e.gapBefore = "gap"; }, false, kPackageFound},
        {"sizes in a data descriptor", [](Entry& e) { e.descriptor = true; }, false, kPackageFound},
        {"another extra field in its local header", [](Entry& e) { e.localExtra = Le16(0x5455) + Le16(1) + "\x01"; },
         false, kPackageFound},
        {"a bit of the central name flipped", [](Entry& e) { e.name[3] ^= 0x02; }, false, kPackageDamaged},
        {"a bit of the local name flipped", [](Entry& e) { e.localName[3] ^= 0x02; }, false, kPackageDamaged},
        {"the local name a byte longer", [](Entry& e) { e.localName += "x"; }, false, kPackageDamaged},
        {"the local name flipped, listed in the reverse order", [](Entry& e) { e.localName[0] ^= 0x20; }, true,
         kPackageDamaged},
        {"the local header's signature wrong", [](Entry& e) { e.localSignature = "PK\x03\x05"; }, false,
         kPackageDamaged},
    };
    for (bool wide : {false, true}) {
        const Bytes image = Image(wide);
        for (uint32_t before : {0u, static_cast<uint32_t>(image.size())}) {
            SCOPED_TRACE(std::string(wide ? "64-bit" : "32-bit") + (before ? ", offsets from the file" : ""));
            for (const auto& c : cases) {
                Entry first, second;
                first.data = "setup.ini's data";
                second.name = second.localName = "setup.zip";
                c.change(second);
                const Bytes archive = Archive({first, second}, "", before, c.reverseDirectory);
                const PackagePlace place = Find(image + archive);
                EXPECT_EQ(place.kind, c.kind) << c.what;
                if (c.kind == kPackageFound) {
                    EXPECT_EQ(place.size, archive.size()) << c.what;
                    EXPECT_EQ(place.base, before ? 0 : image.size()) << c.what;
                }
            }
        }
    }
}

TEST(AppendedPackage, FilesThatAreNoProgramCountAsDamaged)
{
    Bytes wrongMagic = Image(true);
    Put16(wrongMagic, OptionalHeaderAt(), 0x107);
    Bytes headerBeyondTheFile = Image(false);
    Put32(headerBeyondTheFile, 0x3C, 0xFFFFFFF0);
    Bytes tableBeyondTheFile = Image(false) + Zip();
    Put32(tableBeyondTheFile, kNewHeader + 12, 0x7FFFFFF0);  // the symbol table's place
    for (const Bytes& file :
         {Bytes(), Bytes("MZ"), Zip(), Cut(Image(false), 0x100), wrongMagic, headerBeyondTheFile, tableBeyondTheFile}) {
        EXPECT_EQ(Find(file).kind, kPackageDamaged) << file.size();
    }
    PackageFile unreadable;
    unreadable.size = 4096;
    unreadable.read = [](void*, uint64_t, void*, std::size_t) { return false; };
    EXPECT_EQ(FindAppendedPackage(unreadable).kind, kPackageDamaged);
}

// The same search on a real file, through the file layer.
TEST(AppendedPackage, FoundInAFileOnDisk)
{
    ScratchDir dir;
    const Bytes image = Image(true), zip = Zip();
    const struct {
        const char* name;
        Bytes bytes;
        PackageKind kind;
    } files[] = {{"setup.exe", image + zip, kPackageFound},
                 {"stub.exe", image, kNoPackage},
                 {"cut.exe", Cut(image + zip, image.size() + zip.size() / 2), kPackageDamaged}};
    for (const auto& f : files) {
        std::ofstream(dir.Path(f.name), std::ios::binary) << f.bytes;
        const PackagePlace place = FindPackageInFile(dir.Path(f.name));
        EXPECT_EQ(place.kind, f.kind) << f.name;
        if (f.kind == kPackageFound) {
            EXPECT_EQ(place.offset, image.size());
            EXPECT_EQ(place.size, zip.size());
        }
    }
    EXPECT_EQ(FindPackageInFile(dir.Path("missing.exe")).kind, kPackageDamaged);
}

}  // namespace
