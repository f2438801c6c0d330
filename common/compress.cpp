#include "compress.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

const unsigned char kSignature0 = 0x4A;
const unsigned char kSignature1 = 0x43;
const long kHeaderSize = 10;

std::uint32_t Checksum(const unsigned char* p, std::size_t n)
{
    if (n < 4) return 0;
    std::uint32_t c = 0;
    auto step = [&c](std::uint32_t w) {
        std::uint32_t rotated = (w << 1) | (w >> 31);
        c = (c + w) ^ (rotated + 1);
    };
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) step(Load32(p + i));
    if (i < n) step(Load32(p + n - 4));
    return c;
}

// Extra length of a long match at distance d (added to its coded length).
unsigned LongMatchExtra(std::uint64_t d)
{
    if (d <= 127) return 4;
    if (d <= 638) return 0;
    if (d <= 14334) return 1;
    if (d <= 65535) return 2;
    return 3;
}

// ---------------------------------------------------------------- decoding

// What the next 8 bits of a stream say about a gamma code starting there:
// the value so far, the bits used and whether the code ended within them.
struct GammaStep { std::uint8_t value, bits; bool done; };
struct GammaSteps {
    GammaStep entry[256];
    GammaSteps()
    {
        for (unsigned b = 0; b < 256; ++b) {
            unsigned v = 1, k = 0;
            bool done = false;
            while (k < 4 && !done) {
                v = v << 1 | ((b >> (7 - 2 * k)) & 1);
                done = ((b >> (6 - 2 * k)) & 1) == 0;
                ++k;
            }
            entry[b] = GammaStep{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(2 * k), done};
        }
    }
};
const GammaSteps kGammaSteps;

// Reads the bit stream a 32-bit word at a time into a 64-bit buffer: the
// unread bits sit at its top, and a word is added whenever room for one is
// free, so a whole code decodes without a refill test per bit.
struct BitReader {
    const unsigned char* next;
    const unsigned char* end;
    std::uint64_t buffer = 0;
    unsigned avail = 0;  // unread bits in buffer
    bool failed = false;

    void Refill()
    {
        while (avail <= 32 && end - next >= 4) {
            buffer |= static_cast<std::uint64_t>(Load32(next)) << (32 - avail);
            avail += 32;
            next += 4;
        }
    }

    // n bits (n <= 32), the first one read the most significant.
    std::uint32_t Bits(unsigned n)
    {
        if (avail < n) {
            Refill();
            if (avail < n) {
                failed = true;
                return 0;
            }
        }
        if (n == 0) return 0;
        std::uint32_t v = static_cast<std::uint32_t>(buffer >> (64 - n));
        buffer <<= n;
        avail -= n;
        return v;
    }

    unsigned Bit() { return Bits(1); }

    // Interleaved gamma code; false when it does not fit 31 bits or the stream ends.
    bool Gamma(std::uint32_t* out)
    {
        std::uint32_t v = 1;
        if (avail < 8) Refill();
        if (avail >= 8) {
            // Most codes end within the next 8 bits: one table look-up.
            const GammaStep& step = kGammaSteps.entry[buffer >> 56];
            buffer <<= step.bits;
            avail -= step.bits;
            v = step.value;
            if (step.done) {
                *out = v;
                return true;
            }
        }
        for (;;) {
            if (avail < 2) {
                Refill();
                if (avail < 2) return failed = true, false;
            }
            unsigned pair = static_cast<unsigned>(buffer >> 62);
            buffer <<= 2;
            avail -= 2;
            v = (v << 1) | (pair >> 1);
            if (!(pair & 1)) break;
            if (v >= 0x40000000u) return false;
        }
        *out = v;
        return true;
    }
};

}  // namespace

unsigned long BlockChecksum(const void* data, long n)
{
    if (!data || n < 4) return 0;
    return Checksum(static_cast<const unsigned char*>(data), static_cast<std::size_t>(n));
}

long DecompressBlock(const void* block, long blockSize, void* out, long capacity)
{
    if (!block || !out || blockSize < kHeaderSize || capacity <= 0) return 0;
    const unsigned char* in = static_cast<const unsigned char*>(block);
    if (in[0] != kSignature0 || in[1] != kSignature1) return 0;
    const std::uint32_t decodedSize = Load32(in + 2);
    const std::uint32_t checksum = Load32(in + 6);

    BitReader r{in + kHeaderSize, in + blockSize};
    unsigned char* dst = static_cast<unsigned char*>(out);
    const std::size_t cap = static_cast<std::size_t>(capacity);
    std::size_t n = 0;
    std::uint64_t lastOffset = 1;
    unsigned indexBits = 8;
    unsigned literalWidth = 0;  // 0: no literal mode yet
    unsigned literalBase = 0;

    auto copy = [&](std::uint64_t distance, std::uint64_t length) {
        if (distance == 0 || distance > n || length > cap - n) return false;
        std::size_t d = static_cast<std::size_t>(distance);
        std::size_t len = static_cast<std::size_t>(length);
        unsigned char* p = dst + n;
        const unsigned char* from = p - d;
        if (d >= 8 && len <= 32 && cap - n >= 40) {
            // Short copy in 8-byte steps; it may write up to 7 bytes past
            // the copy, inside the capacity, which later output overwrites.
            for (std::size_t i = 0; i < len; i += 8) std::memcpy(p + i, from + i, 8);
        } else if (d == 1) {
            std::memset(p, *from, len);
        } else if (d >= len) {
            std::memcpy(p, from, len);
        } else {
            for (std::size_t i = 0; i < len; ++i) p[i] = from[i];  // overlapping: byte by byte
        }
        n += len;
        return true;
    };

    for (;;) {
        if (r.avail < 32) r.Refill();
        if (r.Bit()) {
            if (literalWidth == 0 || n >= cap) return 0;
            std::uint32_t v = r.Bits(literalWidth);
            if (r.failed) return 0;
            dst[n++] = static_cast<unsigned char>(v + literalBase);
            continue;
        }
        if (r.Bit()) {
            std::uint32_t g, length;
            if (!r.Gamma(&g)) return 0;
            if (g == 2) {
                if (!r.Gamma(&length) || !copy(lastOffset, length)) return 0;
            } else {
                std::uint32_t x = r.Bits(indexBits);
                if (!r.Gamma(&length)) return 0;
                std::uint64_t d = (static_cast<std::uint64_t>(g - 3) << indexBits) + x;
                lastOffset = d;
                if (!copy(d, static_cast<std::uint64_t>(length) + LongMatchExtra(d))) return 0;
            }
        } else if (!r.Bit()) {
            std::uint32_t d = r.Bits(7);
            std::uint32_t count = r.Bits(2);
            if (r.failed) return 0;
            if (d >= 1) {
                if (!copy(d, count + 2)) return 0;
                lastOffset = d;
            } else if (count == 0) {
                break;  // end of the stream
            } else {
                std::uint32_t x = r.Bits(count + 3);
                if (r.failed || x == 0 || x > 31) return 0;
                indexBits = x;
            }
        } else {
            std::uint32_t v = r.Bits(4);
            if (r.failed) return 0;
            if (v >= 2) {
                if (!copy(v - 1, 1)) return 0;
            } else if (v == 1) {
                if (n >= cap) return 0;
                dst[n++] = 0;
            } else if (r.Bit()) {
                do {
                    if (cap - n < 256) return 0;
                    for (int i = 0; i < 64; ++i) {
                        std::uint32_t four = r.Bits(32);
                        dst[n++] = static_cast<unsigned char>(four >> 24);
                        dst[n++] = static_cast<unsigned char>(four >> 16);
                        dst[n++] = static_cast<unsigned char>(four >> 8);
                        dst[n++] = static_cast<unsigned char>(four);
                    }
                } while (r.Bit() && !r.failed);
            } else {
                literalWidth = 7 + r.Bit();
                literalBase = literalWidth == 7 ? r.Bits(8) : 0;
            }
        }
        if (r.failed) return 0;
    }

    if (checksum != 0) {
        // The checksum covers the decoded size; bytes never decoded cannot match it.
        if (decodedSize > n || Checksum(dst, decodedSize) != checksum) return 0;
    }
    return static_cast<long>(n);
}


namespace {

// ---------------------------------------------------------------- encoding

// Writes the bit stream into 32-bit words after the header and refuses to
// let the block grow past a byte limit.
struct BitWriter {
    unsigned char* words;       // first word of the stream
    std::size_t maxWords;       // words that fit the limit
    std::size_t count = 0;      // whole words written
    std::uint32_t pending = 0;  // bits of the word being filled, from bit 31 down
    unsigned used = 0;          // bits in pending
    bool overflow = false;

    struct Mark { std::size_t count; std::uint32_t pending; unsigned used; };
    Mark Position() const { return Mark{count, pending, used}; }
    void Rewind(const Mark& m) { count = m.count; pending = m.pending; used = m.used; }
    std::uint64_t BitsSince(const Mark& m) const
    {
        return (static_cast<std::uint64_t>(count) * 32 + used) -
               (static_cast<std::uint64_t>(m.count) * 32 + m.used);
    }

    void FlushWord()
    {
        if (count >= maxWords) {
            overflow = true;
        } else {
            Store32(words + count * 4, pending);
            ++count;
        }
        pending = 0;
        used = 0;
    }

    void Bits(std::uint32_t v, unsigned n)  // n <= 32, most significant first
    {
        while (n > 0) {
            unsigned room = 32 - used;
            unsigned take = n < room ? n : room;
            std::uint32_t part = (v >> (n - take)) & (take == 32 ? 0xFFFFFFFFu : ((1u << take) - 1));
            pending |= take == 32 ? part : part << (room - take);
            used += take;
            n -= take;
            if (used == 32) FlushWord();
        }
    }

    void Bit(unsigned b) { Bits(b, 1); }

    // Takes back the last bit written (a raw run's closing 0).
    void DropBit()
    {
        if (used == 0) {
            --count;
            pending = Load32(words + count * 4);
            used = 32;
        }
        --used;
        pending &= used == 0 ? 0u : ~0u << (32 - used);
    }

    void Gamma(std::uint32_t v)  // v >= 2
    {
        int top = 31 - __builtin_clz(v);
        for (int i = top - 1; i >= 0; --i) {
            Bit((v >> i) & 1);
            Bit(i > 0);
        }
    }
};

unsigned GammaBits(std::uint32_t v)  // v >= 2
{
    return 2u * static_cast<unsigned>(31 - __builtin_clz(v));
}

const int kNoPosition = -1;
const unsigned kHashHeads = 65536;
const int kMaxChain = 256;          // candidates looked at per position
const std::uint32_t kNiceLength = 256;  // a match this long ends the search
const long kModeSpan = 1024;        // literal mode is chosen for this many bytes
const long kCheckpointSpan = 256;   // bytes per checkpoint and per raw run

enum class CodeKind { None, Repeat, Short, Long };

struct Match {
    std::uint32_t length = 0;
    std::uint32_t distance = 0;
    CodeKind kind = CodeKind::None;
    int value = 0;  // bits saved against coding every byte as a literal
};

// Everything the encoder may have to take back at a checkpoint, besides the
// output position.
struct EncoderState {
    long pos;
    std::uint32_t lastOffset;
    unsigned indexBits;
    unsigned literalWidth;  // 0 until the first literal-mode code
    unsigned literalBase;
    long nextModeLook;
    bool afterRawRun;       // the last bit written closes a raw run
};

struct Encoder {
    const unsigned char* data;
    long size;
    std::uint32_t maxDistance;
    BitWriter out;
    EncoderState st;
    std::vector<int> head;  // newest position for each two-byte value
    std::vector<int> prev;  // older position with the same two bytes, by position & mask
    std::uint32_t mask;
    long inserted = 0;      // positions below this are in the chains
    long cachedAt = -1;     // best match already found for this position
    Match cached;

    unsigned Key(long p) const { return data[p] | static_cast<unsigned>(data[p + 1]) << 8; }

    void InsertUpTo(long end)
    {
        long last = size - 1;  // a chain needs two bytes
        if (end > last) end = last;
        for (; inserted < end; ++inserted) {
            unsigned k = Key(inserted);
            prev[static_cast<std::size_t>(inserted) & mask] = head[k];
            head[k] = static_cast<int>(inserted);
        }
    }

    std::uint32_t LengthAt(long p, long from, std::uint32_t limit) const
    {
        std::uint32_t n = 0;
        const unsigned char* a = data + p;
        const unsigned char* b = data + from;
        while (n + 8 <= limit) {
            std::uint64_t x, y;
            std::memcpy(&x, a + n, 8);
            std::memcpy(&y, b + n, 8);
            if (x != y) return n + static_cast<std::uint32_t>(__builtin_ctzll(x ^ y) / 8);
            n += 8;
        }
        while (n < limit && a[n] == b[n]) ++n;
        return n;
    }

    unsigned LiteralCost() const { return 1 + (st.literalWidth ? st.literalWidth : 8); }

    // The cheapest code for length bytes at distance d; false when none fits.
    bool Price(std::uint32_t length, std::uint32_t d, Match* m) const
    {
        int best = -1;
        CodeKind kind = CodeKind::None;
        if (d == st.lastOffset && length >= 2) {
            best = static_cast<int>(4 + GammaBits(length));
            kind = CodeKind::Repeat;
        }
        if (d <= 127 && length >= 2 && length <= 5 && (best < 0 || best > 12)) {
            best = 12;
            kind = CodeKind::Short;
        }
        unsigned extra = LongMatchExtra(d);
        if (length >= 2 + extra) {
            int cost = static_cast<int>(2 + GammaBits((d >> st.indexBits) + 3) + st.indexBits +
                                        GammaBits(length - extra));
            if (best < 0 || cost < best) {
                best = cost;
                kind = CodeKind::Long;
            }
        }
        if (kind == CodeKind::None) return false;
        m->length = length;
        m->distance = d;
        m->kind = kind;
        m->value = static_cast<int>(length * LiteralCost()) - best;
        return true;
    }

    Match FindBest(long p)
    {
        if (p == cachedAt) return cached;
        Match best;
        long remaining = size - p;
        std::uint32_t limit = remaining < static_cast<long>(kNiceLength) ? static_cast<std::uint32_t>(remaining)
                                                                         : kNiceLength;
        if (remaining >= 2) {
            std::uint32_t reach = p < static_cast<long>(maxDistance) ? static_cast<std::uint32_t>(p) : maxDistance;
            Match m;
            if (st.lastOffset <= static_cast<std::uint32_t>(p)) {
                std::uint32_t len = LengthAt(p, p - st.lastOffset, limit);
                if (Price(len, st.lastOffset, &m) && m.value > best.value) best = m;
            }
            std::uint32_t longest = best.length;
            int q = head[Key(p)];
            for (int chain = 0; q != kNoPosition && chain < kMaxChain; ++chain) {
                if (q < p) {
                    std::uint32_t d = static_cast<std::uint32_t>(p - q);
                    if (d > reach) break;
                    if (longest < limit && data[q + longest] == data[p + longest]) {
                        std::uint32_t len = LengthAt(p, q, limit);
                        if (len > longest && Price(len, d, &m)) {
                            longest = len;
                            if (m.value > best.value) best = m;
                            if (len >= limit) break;
                        }
                    }
                }
                int older = prev[static_cast<std::size_t>(q) & mask];
                if (older >= q) break;  // overwritten link
                q = older;
            }
            if (best.length == kNiceLength) {
                std::uint32_t full = LengthAt(p, p - best.distance, static_cast<std::uint32_t>(remaining));
                Price(full, best.distance, &best);
            }
        }
        cachedAt = p;
        cached = best;
        return best;
    }

    void LookAtLiteralMode()
    {
        long end = st.pos + kModeSpan < size ? st.pos + kModeSpan : size;
        unsigned lo = 255, hi = 0;
        for (long i = st.pos; i < end; ++i) {
            if (data[i] < lo) lo = data[i];
            if (data[i] > hi) hi = data[i];
        }
        st.nextModeLook = end;
        unsigned width = st.literalWidth ? st.literalWidth : 8, base = st.literalBase;
        if (lo != hi) {
            width = hi - lo < 128 ? 7 : 8;
            base = width == 7 ? lo : 0;
        }
        SetLiteralMode(width, base);
    }

    void SetLiteralMode(unsigned width, unsigned base)
    {
        if (st.literalWidth == width && st.literalBase == base) return;
        out.Bits(1, 3);  // 0 0 1
        out.Bits(0, 4);
        out.Bit(0);
        out.Bit(width == 8);
        if (width == 7) out.Bits(base, 8);
        st.literalWidth = width;
        st.literalBase = base;
        cachedAt = -1;
    }

    void RaiseIndexBits()
    {
        long usable = st.pos < static_cast<long>(maxDistance) ? st.pos : static_cast<long>(maxDistance);
        unsigned want = usable > 65536 ? 10 : usable > 49152 ? 9 : 8;
        if (want <= st.indexBits) return;
        out.Bits(0, 3);  // 0 0 0, distance 0, count 1: four bits follow
        out.Bits(0, 7);
        out.Bits(1, 2);
        out.Bits(want, 4);
        st.indexBits = want;
        cachedAt = -1;
    }

    void PutSingle(long p)
    {
        unsigned char b = data[p];
        if (b == 0) {
            out.Bits(1, 3);
            out.Bits(1, 4);
            return;
        }
        for (long d = 1; d <= 14 && d <= p; ++d) {
            if (data[p - d] == b) {
                out.Bits(1, 3);
                out.Bits(static_cast<std::uint32_t>(d + 1), 4);
                return;
            }
        }
        if (st.literalWidth == 0 || (st.literalWidth == 7 && ((b - st.literalBase) & 0xFF) >= 128))
            SetLiteralMode(8, 0);  // only when the look saw no byte of a different value
        out.Bit(1);
        out.Bits(static_cast<std::uint32_t>((b - st.literalBase) & 0xFF), st.literalWidth);
    }

    void PutMatch(const Match& m)
    {
        switch (m.kind) {
        case CodeKind::Repeat:
            out.Bits(1, 2);  // 0 1
            out.Gamma(2);
            out.Gamma(m.length);
            return;
        case CodeKind::Short:
            out.Bits(0, 3);
            out.Bits(m.distance, 7);
            out.Bits(m.length - 2, 2);
            break;
        case CodeKind::Long:
            out.Bits(1, 2);
            out.Gamma((m.distance >> st.indexBits) + 3);
            out.Bits(m.distance & ((1u << st.indexBits) - 1), st.indexBits);
            out.Gamma(m.length - LongMatchExtra(m.distance));
            break;
        case CodeKind::None:
            return;
        }
        st.lastOffset = m.distance;
        cachedAt = -1;
    }

    // One code at st.pos: a match, or a single byte when the match at the next
    // position is worth more.
    void CodeOne()
    {
        Match here = FindBest(st.pos);
        if (here.value > 0 && here.length < kNiceLength && st.pos + 1 < size) {
            InsertUpTo(st.pos + 1);
            Match next = FindBest(st.pos + 1);
            if (next.value > here.value) here.value = 0;
            else cachedAt = -1;
        }
        if (here.value > 0) {
            PutMatch(here);
            st.pos += here.length;
        } else {
            PutSingle(st.pos);
            st.pos += 1;
        }
        InsertUpTo(st.pos);
    }

    void PutRawRun(const EncoderState& from)
    {
        if (from.afterRawRun) {
            out.DropBit();
            out.Bit(1);  // another run follows
        } else {
            out.Bits(1, 3);
            out.Bits(0, 4);
            out.Bit(1);
        }
        for (long i = 0; i < kCheckpointSpan; ++i) out.Bits(data[from.pos + i], 8);
        out.Bit(0);
    }

    bool Run()
    {
        st = EncoderState{0, 1, 8, 0, 0, 0, false};
        LookAtLiteralMode();
        EncoderState checkpoint = st;
        BitWriter::Mark checkpointMark = out.Position();
        while (st.pos < size) {
            if (st.pos >= st.nextModeLook) LookAtLiteralMode();
            RaiseIndexBits();
            CodeOne();
            if (out.overflow) return false;
            long coded = st.pos - checkpoint.pos;
            if (coded < kCheckpointSpan) continue;
            if (out.BitsSince(checkpointMark) > static_cast<std::uint64_t>(coded) * 8) {
                st = checkpoint;
                out.Rewind(checkpointMark);
                PutRawRun(checkpoint);
                st.pos += kCheckpointSpan;
                st.afterRawRun = true;
                st.nextModeLook = st.pos;
                cachedAt = -1;
                if (out.overflow) return false;
            } else {
                st.afterRawRun = false;
            }
            checkpoint = st;
            checkpointMark = out.Position();
        }
        out.Bits(0, 12);  // end code: 0 0 0, distance 0, count 0
        if (out.used > 0) out.FlushWord();
        return !out.overflow;
    }
};

}  // namespace

long CompressBlock(const void* data, long size, void* out, long maxDistance)
{
    if (!data || !out || size <= 0) return 0;
    if (size < kHeaderSize + 4) return 0;     // no block fits
    if (size > 0x7FFFFFF0L) return 0;         // sizes are 32-bit on disk
    std::uint32_t window = maxDistance < 1024 ? 1024u : static_cast<std::uint32_t>(
        maxDistance > 0x7FFFFFFFL ? 0x7FFFFFFFL : maxDistance);
    // The chains need never reach further back than the data goes.
    std::uint32_t reach = static_cast<std::uint32_t>(size) < window ? static_cast<std::uint32_t>(size) : window;
    std::uint64_t ring = 1;
    while (ring < static_cast<std::uint64_t>(reach) + 4096) ring <<= 1;

    Encoder e{};
    e.data = static_cast<const unsigned char*>(data);
    e.size = size;
    e.maxDistance = window;
    unsigned char* block = static_cast<unsigned char*>(out);
    e.out.words = block + kHeaderSize;
    e.out.maxWords = static_cast<std::size_t>(size - kHeaderSize) / 4;
    try {
        e.head.assign(kHashHeads, kNoPosition);
        e.prev.assign(static_cast<std::size_t>(ring), kNoPosition);
    } catch (const std::exception&) {  // bad_alloc, length_error
        return 0;
    }
    e.mask = static_cast<std::uint32_t>(ring - 1);
    if (!e.Run()) return 0;
    block[0] = kSignature0;
    block[1] = kSignature1;
    Store32(block + 2, static_cast<std::uint32_t>(size));
    Store32(block + 6, Checksum(e.data, static_cast<std::size_t>(size)));
    return kHeaderSize + static_cast<long>(e.out.count) * 4;
}
