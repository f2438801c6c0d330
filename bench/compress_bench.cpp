// Compressed size and speed of the block compressor next to zlib's deflate,
// on the files given as arguments. Each figure is the best of several runs.
#include "compress.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Best time of enough runs to fill about half a second (at least three).
double BestSeconds(const std::function<void()>& work)
{
    // best starts far above any real time so the first run always replaces it, while total adds up
    // every run to decide when to stop.
    double best = 1e30, total = 0;
    // Runs at least three times, then keeps going only while the runs so far add up to under half
    // a second, with a cap of 50 runs. A task of 0.3 s runs exactly three times, one of 0.02 s
    // runs about 25 times, and one of 1 ms stops at 50.
    for (int run = 0; run < 3 || (total < 0.5 && run < 50); ++run) {
        auto t0 = Clock::now();
        work();
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        best = std::min(best, s);
        total += s;
    }
    return best;
}

// One line of the table: the compressed size in bytes, the speeds in MB/s of the input's size
// (10^6 bytes per second), and whether the round trip gave the input back.
struct Row {
    std::string method;
    std::size_t size;
    double packMBs;
    double unpackMBs;
    bool ok;
};

void PrintRows(const std::string& name, std::size_t original, const std::vector<Row>& rows)
{
    std::printf("%s: %zu bytes\n", name.c_str(), original);
    std::printf("  %-22s %12s %8s %14s %14s\n", "method", "size", "ratio", "pack MB/s", "unpack MB/s");
    // The ratio is the compressed size as a percentage of the original; a failed round trip is
    // flagged at the end of its line.
    for (const Row& r : rows)
        std::printf("  %-22s %12zu %7.2f%% %14.1f %14.1f%s\n", r.method.c_str(), r.size,
                    100.0 * static_cast<double>(r.size) / static_cast<double>(original), r.packMBs, r.unpackMBs,
                    r.ok ? "" : "  ROUND TRIP FAILED");
}

// distance is handed to CompressBlock unchanged; the callers label 65536 as level 8 and 16384 as
// level 4.
Row Block(const std::vector<unsigned char>& data, long distance, const char* label)
{
    const double mb = static_cast<double>(data.size()) / 1e6;
    // The compressed buffer gets 8 bytes beyond the input's size, and the output buffer is exactly
    // the input's size, which DecompressBlock is told as its limit.
    std::vector<unsigned char> block(data.size() + 8), back(data.size());
    long n = 0;
    // Each timed run overwrites n, so n is the length from the last run; a value that is not
    // positive counts as a failure below.
    double pack =
        BestSeconds([&] { n = CompressBlock(data.data(), static_cast<long>(data.size()), block.data(), distance); });
    long m = 0;
    // Decompression is timed only when there is compressed output; otherwise unpack stays 0 and
    // the reported speed is 0 rather than a division by zero.
    double unpack =
        n > 0 ? BestSeconds([&] { m = DecompressBlock(block.data(), n, back.data(), static_cast<long>(back.size())); })
              : 0;
    // Passing needs all three: output was produced, the decompressor returned the input's length,
    // and the bytes match.
    bool ok = n > 0 && m == static_cast<long>(data.size()) && back == data;
    // Speed is input megabytes over the best time: a 10 MB input packed in 0.05 s gives 200 MB/s.
    return Row{label, static_cast<std::size_t>(n), mb / pack, unpack > 0 ? mb / unpack : 0, ok};
}

Row Zlib(const std::vector<unsigned char>& data, int level, const char* label)
{
    const double mb = static_cast<double>(data.size()) / 1e6;
    // compressBound is zlib's worst-case output length for this input, so compress2 has room
    // whatever the data.
    std::vector<unsigned char> packed(compressBound(static_cast<uLong>(data.size()))), back(data.size());
    uLongf n = 0;
    double pack = BestSeconds([&] {
        // Reset before every run: compress2 reads n as the buffer's capacity and overwrites it
        // with the compressed length.
        n = static_cast<uLongf>(packed.size());
        compress2(packed.data(), &n, data.data(), static_cast<uLong>(data.size()), level);
    });
    uLongf m = 0;
    double unpack = BestSeconds([&] {
        // As with n, m must be the capacity again before each uncompress, which replaces it with
        // the length it wrote.
        m = static_cast<uLongf>(back.size());
        uncompress(back.data(), &m, packed.data(), n);
    });
    return Row{label, static_cast<std::size_t>(n), mb / pack, mb / unpack, m == data.size() && back == data};
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit codes: 2 for a usage error or an unreadable file, 1 when any round trip failed, 0
    // otherwise.
    if (argc < 2) {
        std::fprintf(stderr, "usage: compress_bench file...\n");
        return 2;
    }
    bool allOk = true;
    struct Line {
        std::string name;
        Row level8, deflate9;
    };
    std::vector<Line> summary;
    for (int i = 1; i < argc; ++i) {
        std::ifstream f(argv[i], std::ios::binary);
        // Reads the whole file as raw bytes; the extra parentheses keep the declaration from
        // parsing as a function.
        std::vector<unsigned char> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // A missing file and an empty one both give an empty vector, and either stops the whole
        // run.
        if (data.empty()) {
            std::fprintf(stderr, "%s: empty or unreadable\n", argv[i]);
            return 2;
        }
        // The order matters: rows[0] (level 8) and rows[3] (deflate 9) are compared below and kept
        // for the summary.
        std::vector<Row> rows = {
            Block(data, 65536, "block level 8 (64 KB)"),
            Block(data, 16384, "block level 4 (16 KB)"),
            Zlib(data, 6, "zlib deflate 6"),
            Zlib(data, 9, "zlib deflate 9"),
        };
        for (const Row& r : rows) allOk = allOk && r.ok;
        std::string name = argv[i];
        // Keeps the part after the last '/'; without one, find_last_of gives npos, npos + 1 wraps
        // to 0 and the whole argument stays.
        name = name.substr(name.find_last_of('/') + 1);
        PrintRows(name, data.size(), rows);
        // Level 8 at 900 bytes against deflate 9 at 1000 prints -10.00%; the speed factor is level
        // 8's unpack speed over deflate 9's.
        std::printf("  level 8 against deflate 9: size %+.2f%%, unpack speed x%.2f\n\n",
                    100.0 * (static_cast<double>(rows[0].size) / static_cast<double>(rows[3].size) - 1),
                    rows[0].unpackMBs / rows[3].unpackMBs);
        summary.push_back(Line{name, rows[0], rows[3]});
    }
    std::printf("Level 8 against deflate 9, side by side (speeds in MB/s)\n");
    std::printf("  %-18s %10s %10s %8s  %7s %7s %6s  %7s %7s %6s\n", "input", "level 8", "deflate 9", "size", "pack 8",
                "pack 9", "ratio", "unpack 8", "inflate", "ratio");
    for (const Line& l : summary)
        std::printf("  %-18s %10zu %10zu %+7.2f%%  %7.1f %7.1f %6.2f  %7.1f %7.1f %6.2f\n", l.name.c_str(),
                    l.level8.size, l.deflate9.size,
                    100.0 * (static_cast<double>(l.level8.size) / static_cast<double>(l.deflate9.size) - 1),
                    l.level8.packMBs, l.deflate9.packMBs, l.level8.packMBs / l.deflate9.packMBs, l.level8.unpackMBs,
                    l.deflate9.unpackMBs, l.level8.unpackMBs / l.deflate9.unpackMBs);
    return allOk ? 0 : 1;
}
