// Where the setup package lies in the installer's own program file. The
// package is appended to the program's image: it begins where the image ends
// (after the last section's raw data and the symbol and string table that the
// header names) and runs to the file's end, or to the certificate table that
// signing appends there (named by the security entry of the header's data
// directories). Portable: the file is read through a small interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The program file as the reader sees it: its size and a read at an offset
// (false when the bytes cannot all be had).
struct PackageFile {
    void* context = nullptr;
    uint64_t size = 0;
    bool (*read)(void* context, uint64_t offset, void* buffer, std::size_t count) = nullptr;
};

enum PackageKind {
    kNoPackage = 0,       // nothing after the image (a certificate table and its padding aside)
    kPackageFound = 1,    // a whole ZIP archive from the image's end to the package's end
    kPackageDamaged = 2,  // data after the image that is no whole archive beginning there
};

struct PackagePlace {
    PackageKind kind = kNoPackage;
    uint64_t offset = 0;  // the package's first byte in the file
    uint64_t size = 0;    // its length, up to the end of its end record's comment
    // Where the archive's offsets count from: the package's first byte (an
    // archive appended as it was made), or the file's first byte (0: the
    // archive's offsets were made to count from there, as a ZIP tool does
    // when it adjusts a self-extractor or adds entries to a program file).
    // The reader opens the file from here to the package's end.
    uint64_t base = 0;
};

// Signing pads the data before the certificate table to a multiple of 8
// bytes with zero bytes: at most this many.
constexpr uint64_t kCertificatePaddingMax = 7;

// The end record of a ZIP archive begins at most this many bytes before the
// archive's end (22 bytes of record and a comment of up to 65,513 bytes),
// as the ZIP reader looks for it.
constexpr uint64_t kZipEndSearch = 65535;

// Finds the package: kNoPackage for a program file that ends with its image
// (or with its image, padding and certificate table); kPackageFound with the
// package's place when the data after the image is one whole ZIP archive
// beginning at the image's end: its end record closes the data, its central
// directory ends right before that record (counted from the image's end or
// from the file's first byte) and holds exactly the entries the record
// counts, at least one, and its first entry's local header is the image's
// end, every other one lying between there and the central directory and
// naming its entry exactly as the directory does. kPackageDamaged for
// anything else after the image (an archive cut short, one found somewhere
// inside the data, bytes before or after the archive, an archive without
// entries, an entry whose name differs between its two headers, a ZIP64
// archive, a certificate table that does not end the file or data after it)
// and for a file whose headers cannot be read.
PackagePlace FindAppendedPackage(const PackageFile& file);

// The end of the image alone: the largest of the headers' size, every
// section's raw data end and the symbol and string table's end. 0 when the
// headers cannot be read. certificate (optional) receives the certificate
// table's offset and size (0 and 0 when there is none).
uint64_t ImageEnd(const PackageFile& file, uint64_t* certificateOffset = nullptr, uint64_t* certificateSize = nullptr);

// FindAppendedPackage on the file at path, read while no one writes to it;
// kPackageDamaged when it cannot be opened or read.
PackagePlace FindPackageInFile(const std::string& path);
