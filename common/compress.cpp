#include "compress.h"

#include <algorithm>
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
struct GammaStep {
    std::uint8_t value, bits;
    bool done;
};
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
        if (avail <= 32 && end - next >= 4) {  // one word fills it past 32 bits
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
        std::uint64_t v = 1;
        // Four pairs per table look-up while 8 bits are at hand; the value
        // may not reach 2^30 before its last pair.
        for (;;) {
            if (avail < 8) Refill();
            if (avail < 8) break;
            const GammaStep& step = kGammaSteps.entry[buffer >> 56];
            const unsigned pairs = step.bits / 2u;
            buffer <<= step.bits;
            avail -= step.bits;
            v = (v << pairs) | (step.value ^ (1u << pairs));
            if (step.done) {
                if ((v >> 1) >= 0x40000000u) return false;
                *out = static_cast<std::uint32_t>(v);
                return true;
            }
            if (v >= 0x40000000u) return false;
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
        *out = static_cast<std::uint32_t>(v);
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
        if (d >= 8 && cap - n >= len + 8) {
            // Copy in 8-byte steps, each from bytes already in place; it may
            // write up to 7 bytes past the copy, inside the capacity, which
            // later output overwrites.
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
        bool matchCode = false;
        if (r.avail >= 12) {
            // The short codes, read straight from the buffer: a literal, a
            // single-byte copy, a zero byte or a short match.
            std::uint64_t b = r.buffer;
            if (b >> 63) {
                // Literals, as many as the buffer holds.
                if (literalWidth == 0) return 0;
                const unsigned bits = 1 + literalWidth;
                do {
                    if (n >= cap) return 0;
                    dst[n++] = static_cast<unsigned char>(static_cast<unsigned>((b << 1) >> (64 - literalWidth)) +
                                                          literalBase);
                    b <<= bits;
                    r.avail -= bits;
                } while ((b >> 63) && r.avail >= bits);
                r.buffer = b;
                continue;
            }
            const unsigned code = static_cast<unsigned>(b >> 61);
            if (code == 1) {
                const unsigned v = static_cast<unsigned>(b >> 57) & 15;
                if (v >= 1) {
                    if (n >= cap || v - 1 > n) return 0;
                    dst[n] = v == 1 ? 0 : dst[n - (v - 1)];
                    ++n;
                    r.buffer = b << 7;
                    r.avail -= 7;
                    continue;
                }
            } else if (code >= 2) {
                r.buffer = b << 2;  // 0 1, read below
                r.avail -= 2;
                matchCode = true;
            } else if (code == 0) {
                const std::uint32_t d = static_cast<std::uint32_t>(b >> 54) & 127;
                if (d >= 1) {
                    r.buffer = b << 12;
                    r.avail -= 12;
                    if (!copy(d, ((b >> 52) & 3) + 2)) return 0;
                    lastOffset = d;
                    continue;
                }
            }
        }
        if (!matchCode) {
            if (r.Bit()) {
                if (literalWidth == 0 || n >= cap) return 0;
                std::uint32_t v = r.Bits(literalWidth);
                if (r.failed) return 0;
                dst[n++] = static_cast<unsigned char>(v + literalBase);
                continue;
            }
            matchCode = r.Bit();
        }
        if (matchCode) {
            std::uint32_t g, length;
            if (!r.Gamma(&g)) return 0;
            if (g == 2) {
                if (!r.Gamma(&length) || !copy(lastOffset, length)) return 0;
            } else {
                std::uint32_t x = r.Bits(indexBits);
                if (!r.Gamma(&length) || r.failed) return 0;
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

    struct Mark {
        std::size_t count;
        std::uint32_t pending;
        unsigned used;
    };
    Mark Position() const { return Mark{count, pending, used}; }
    void Rewind(const Mark& m)
    {
        count = m.count;
        pending = m.pending;
        used = m.used;
    }
    std::uint64_t BitsSince(const Mark& m) const
    {
        return (static_cast<std::uint64_t>(count) * 32 + used) - (static_cast<std::uint64_t>(m.count) * 32 + m.used);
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
const int kShortChain = 64;                    // positions looked at for 2- and 3-byte matches
const int kMaxChain = 256;                     // positions looked at for longer ones
const std::uint32_t kNiceLength = 256;         // a match this long is taken at once
const std::uint32_t kLongestMatch = 1u << 20;  // longer ones are cut there
const long kModeSpan = 1024;                   // literal mode is chosen for this many bytes
const long kCheckpointSpan = 256;              // bytes per checkpoint and per raw run
const long kPlanSpan = 4096;                   // bytes whose codes are chosen together
const std::uint32_t kUnreached = 0xFFFFFFFFu;

enum class CodeKind { None, Repeat, Short, Long };

struct Match {
    std::uint32_t length = 0;
    std::uint32_t distance = 0;
    CodeKind kind = CodeKind::None;
};

// A match the chains found: the nearest distance at which length bytes match.
struct Candidate {
    std::uint32_t length, distance;
};

// The cheapest way found to code the bytes up to one position of a plan: its
// bits, the last code (length 1: a single byte) and the last offset after it.
// With a repeat length, the last code is a match, a single byte and a repeat
// of that match's distance, which a path through single positions would miss
// when a cheaper way to the byte between had another last offset.
struct Node {
    std::uint32_t cost;
    std::uint32_t length;
    std::uint32_t distance;
    std::uint32_t lastOffset;
    std::uint32_t repeatLength;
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
    bool afterRawRun;  // the last bit written closes a raw run
};

// Index bits wanted once matches may reach usable bytes back.
unsigned IndexBitsFor(long usable) { return usable > 65536 ? 10 : usable > 49152 ? 9 : 8; }

// Bits of a match of length bytes at distance d coded with 0 0 0 or 0 1 and a
// new distance, or kUnreached when neither code can express it.
std::uint32_t MatchBits(std::uint32_t length, std::uint32_t d, unsigned indexBits)
{
    std::uint32_t best = kUnreached;
    if (d <= 127 && length >= 2 && length <= 5) best = 12;
    unsigned extra = LongMatchExtra(d);
    if (length >= 2 + extra) {
        std::uint32_t cost = 2 + GammaBits((d >> indexBits) + 3) + indexBits + GammaBits(length - extra);
        if (cost < best) best = cost;
    }
    return best;
}

struct Encoder {
    const unsigned char* data;
    long size;
    std::uint32_t maxDistance;
    BitWriter out;
    EncoderState st;
    std::vector<int> head;   // newest position for each two-byte value
    std::vector<int> prev;   // older position with the same two bytes, by position & mask
    std::vector<int> head4;  // the same for a hash of four bytes, which skips the
    std::vector<int> prev4;  // many two-byte matches when looking for long ones
    std::uint32_t mask;
    long inserted = 0;                  // positions below this are in the chains
    std::vector<Node> nodes;            // one per position of the plan, and its end
    std::vector<Candidate> candidates;  // matches at one position, longer and longer
    std::vector<Match> plan;            // the chosen codes, in order
    std::size_t planNext = 0;
    long planPos = -1;  // where plan[planNext] starts

    unsigned Key(long p) const { return data[p] | static_cast<unsigned>(data[p + 1]) << 8; }
    unsigned Key4(long p) const { return (Load32(data + p) * 2654435761u) >> 16; }

    void InsertUpTo(long end)
    {
        long last = size - 1;  // a chain needs two bytes
        if (end > last) end = last;
        for (; inserted < end; ++inserted) {
            std::size_t slot = static_cast<std::size_t>(inserted) & mask;
            unsigned k = Key(inserted);
            prev[slot] = head[k];
            head[k] = static_cast<int>(inserted);
            if (inserted + 4 <= size) {
                k = Key4(inserted);
                prev4[slot] = head4[k];
                head4[k] = static_cast<int>(inserted);
            }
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

    unsigned IndexBitsAt(long p) const
    {
        unsigned want = IndexBitsFor(p < static_cast<long>(maxDistance) ? p : static_cast<long>(maxDistance));
        return want > st.indexBits ? want : st.indexBits;
    }

    // The cheapest code for length bytes at distance d; false when none fits.
    bool Price(std::uint32_t length, std::uint32_t d, Match* m) const
    {
        std::uint32_t best = MatchBits(length, d, st.indexBits);
        CodeKind kind = best == kUnreached                      ? CodeKind::None
                        : best == 12 && d <= 127 && length <= 5 ? CodeKind::Short
                                                                : CodeKind::Long;
        if (d == st.lastOffset && length >= 2 && 4 + GammaBits(length) <= best) kind = CodeKind::Repeat;
        if (kind == CodeKind::None) return false;
        m->length = length;
        m->distance = d;
        m->kind = kind;
        return true;
    }

    // The matches at p no longer than limit, each longer than the one before
    // and at the nearest distance the chains show for its length; the search
    // ends at the first one of kNiceLength bytes or more.
    void FindCandidates(long p, std::uint32_t limit)
    {
        candidates.clear();
        std::uint32_t longest = 1;
        // Three bytes further back than this take a code as long as three literals.
        Walk(p, head[Key(p)], prev, kShortChain, 14334, limit < 3 ? limit : 3, &longest);
        if (limit <= 3) return;
        longest = 3;
        Walk(p, head4[Key4(p)], prev4, kMaxChain, maxDistance, limit, &longest);
    }

    // Follows one chain from q for matches longer than *longest.
    void Walk(long p, int q, const std::vector<int>& links, int depth, std::uint32_t farthest, std::uint32_t limit,
              std::uint32_t* longest)
    {
        std::uint32_t reach = p < static_cast<long>(farthest) ? static_cast<std::uint32_t>(p) : farthest;
        if (reach > maxDistance) reach = maxDistance;
        for (int chain = 0; q != kNoPosition && chain < depth; ++chain) {
            if (q < p) {
                std::uint32_t d = static_cast<std::uint32_t>(p - q);
                if (d > reach) break;
                if (data[q + *longest] == data[p + *longest]) {
                    std::uint32_t len = LengthAt(p, q, limit);
                    if (len > *longest) {
                        *longest = len;
                        candidates.push_back(Candidate{len, d});
                        if (len >= kNiceLength || len >= limit) break;
                    }
                }
            }
            int older = links[static_cast<std::size_t>(q) & mask];
            if (older >= q) break;  // overwritten link
            q = older;
        }
    }

    // Bits of the single-byte code at p: the zero code, a copy from the 14
    // bytes before, or a literal of the width given.
    unsigned SingleBits(long p, unsigned width) const { return data[p] == 0 || NearestSame(p) ? 7 : 1 + width; }

    // Distance 1 to 14 of the nearest byte before p equal to it, or 0.
    long NearestSame(long p) const
    {
        for (long d = 1; d <= 14 && d <= p; ++d)
            if (data[p - d] == data[p]) return d;
        return 0;
    }

    // Smallest and largest byte of the mode look starting at p; its end.
    long LookRange(long p, unsigned* lo, unsigned* hi) const
    {
        long end = p + kModeSpan < size ? p + kModeSpan : size;
        *lo = 255;
        *hi = 0;
        for (long i = p; i < end; ++i) {
            if (data[i] < *lo) *lo = data[i];
            if (data[i] > *hi) *hi = data[i];
        }
        return end;
    }

    // Literal width the mode look starting at p would choose.
    unsigned WidthOfLook(long p, unsigned current) const
    {
        unsigned lo, hi;
        LookRange(p, &lo, &hi);
        if (lo == hi) return current;
        return hi - lo < 128 ? 7 : 8;
    }

    void Relax(std::size_t at, std::uint32_t cost, std::uint32_t length, std::uint32_t d, std::uint32_t lastOffset)
    {
        Node& n = nodes[at];
        if (cost < n.cost) n = Node{cost, length, d, lastOffset, 0};
    }

    // Chooses the codes for the bytes from start on: the cheapest sequence in
    // bits up to the end of the span (or up to a match long enough to take
    // as it is), weighing every length of every match found on the way.
    void Plan(long start)
    {
        plan.clear();
        planNext = 0;
        planPos = start;
        long end = size - start < kPlanSpan ? size - start : kPlanSpan;
        nodes[0] = Node{0, 0, 0, st.lastOffset, 0};
        for (long j = 1; j <= end; ++j) nodes[static_cast<std::size_t>(j)].cost = kUnreached;
        unsigned width = st.literalWidth ? st.literalWidth : 8;
        long widthUntil = st.nextModeLook;
        for (long i = 0; i < end; ++i) {
            const long p = start + i;
            const Node here = nodes[static_cast<std::size_t>(i)];
            if (p >= widthUntil) {
                width = WidthOfLook(p, width);
                widthUntil = p + kModeSpan;
            }
            Relax(static_cast<std::size_t>(i + 1), here.cost + SingleBits(p, width), 1, 0, here.lastOffset);
            long remaining = size - p;
            if (remaining < 2) continue;
            InsertUpTo(p);
            std::uint32_t limit =
                remaining < static_cast<long>(kLongestMatch) ? static_cast<std::uint32_t>(remaining) : kLongestMatch;
            std::uint32_t room = static_cast<std::uint32_t>(end - i);  // lengths that stay inside the plan
            std::uint32_t rep = here.lastOffset;
            std::uint32_t repLength = 0;
            if (rep <= static_cast<std::uint32_t>(p)) repLength = LengthAt(p, p - rep, limit);
            FindCandidates(p, limit);
            std::uint32_t longest = candidates.empty() ? 0 : candidates.back().length;
            if (repLength >= kNiceLength || longest >= kNiceLength) {
                if (i > 0) {  // code up to here first; the long match starts the next plan
                    end = i;
                    break;
                }
                Match m;
                if (repLength >= longest)
                    Price(repLength, rep, &m);
                else
                    Price(longest, candidates.back().distance, &m);
                plan.push_back(m);
                return;
            }
            for (std::uint32_t len = 2; len <= repLength && len <= room; ++len)
                Relax(static_cast<std::size_t>(i) + len, here.cost + 4 + GammaBits(len), len, rep, rep);
            // Two single bytes, then a repeat of the last offset.
            if (room >= 4 && rep <= static_cast<std::uint32_t>(p + 2)) {
                std::uint32_t again = LengthAt(p + 2, p + 2 - rep, room - 2);
                if (again >= 2) {
                    std::uint32_t cost =
                        here.cost + SingleBits(p, width) + SingleBits(p + 1, width) + 4 + GammaBits(again);
                    Node& n = nodes[static_cast<std::size_t>(i + 2 + again)];
                    if (cost < n.cost) n = Node{cost, 1, rep, rep, again};
                }
            }
            unsigned indexBits = IndexBitsAt(p);
            std::uint32_t shorter = 1;
            for (const Candidate& c : candidates) {
                const std::uint32_t d = c.distance;
                const std::uint32_t top = c.length < room ? c.length : room;
                std::uint32_t len = shorter + 1;
                if (d <= 127)  // 0 0 0 up to 5 bytes
                    for (; len <= 5 && len <= top; ++len)
                        Relax(static_cast<std::size_t>(i) + len, here.cost + 12, len, d, d);
                const unsigned extra = LongMatchExtra(d);
                const std::uint32_t distanceBits = 2 + GammaBits((d >> indexBits) + 3) + indexBits;
                if (len < 2 + extra) len = 2 + extra;
                for (; len <= top; ++len)
                    Relax(static_cast<std::size_t>(i) + len, here.cost + distanceBits + GammaBits(len - extra), len, d,
                          d);
                shorter = c.length;
                // The whole match, one byte, then the same distance again.
                if (top < 2 + extra || top + 3 > room) continue;
                std::uint32_t again = LengthAt(p + top + 1, p + top + 1 - d, room - top - 1);
                if (again < 2) continue;
                std::uint32_t cost = here.cost + (d <= 127 && top <= 5 ? 12 : distanceBits + GammaBits(top - extra)) +
                                     SingleBits(p + top, width) + 4 + GammaBits(again);
                Node& n = nodes[static_cast<std::size_t>(i + top + 1 + again)];
                if (cost < n.cost) n = Node{cost, top, d, d, again};
            }
        }
        for (long j = end; j > 0;) {
            const Node& n = nodes[static_cast<std::size_t>(j)];
            if (n.repeatLength) {
                plan.push_back(Match{n.repeatLength, n.distance, CodeKind::None});
                plan.push_back(Match{1, 0, CodeKind::None});
                j -= n.repeatLength + 1;
            }
            plan.push_back(Match{n.length, n.distance, CodeKind::None});
            j -= n.length;
        }
        std::reverse(plan.begin(), plan.end());
    }

    void LookAtLiteralMode()
    {
        unsigned lo, hi;
        st.nextModeLook = LookRange(st.pos, &lo, &hi);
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
    }

    void RaiseIndexBits()
    {
        unsigned want = IndexBitsAt(st.pos);
        if (want <= st.indexBits) return;
        out.Bits(0, 3);  // 0 0 0, distance 0, count 1: four bits follow
        out.Bits(0, 7);
        out.Bits(1, 2);
        out.Bits(want, 4);
        st.indexBits = want;
    }

    void PutSingle(long p)
    {
        unsigned char b = data[p];
        if (b == 0) {
            out.Bits(1, 3);
            out.Bits(1, 4);
            return;
        }
        if (long d = NearestSame(p)) {
            out.Bits(1, 3);
            out.Bits(static_cast<std::uint32_t>(d + 1), 4);
            return;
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
    }

    // The next planned code at st.pos; a new plan when the last one is used
    // up or a checkpoint took codes back.
    void CodeOne()
    {
        if (planPos != st.pos || planNext >= plan.size()) Plan(st.pos);
        Match step = plan[planNext++];
        Match m;
        if (step.length >= 2 && Price(step.length, step.distance, &m)) {
            PutMatch(m);
            st.pos += m.length;
        } else {
            PutSingle(st.pos);
            st.pos += 1;
            if (step.length != 1) plan.clear();  // not what was planned
        }
        planPos = st.pos;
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
    if (size < kHeaderSize + 4) return 0;  // no block fits
    if (size > 0x7FFFFFF0L) return 0;      // sizes are 32-bit on disk
    std::uint32_t window =
        maxDistance < 1024 ? 1024u : static_cast<std::uint32_t>(maxDistance > 0x7FFFFFFFL ? 0x7FFFFFFFL : maxDistance);
    // The chains need never reach further back than the data goes.
    std::uint32_t reach = static_cast<std::uint32_t>(size) < window ? static_cast<std::uint32_t>(size) : window;
    std::uint64_t ring = 1;
    // Plans insert positions up to a span ahead of the code being written.
    while (ring < static_cast<std::uint64_t>(reach) + kPlanSpan) ring <<= 1;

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
        e.head4.assign(kHashHeads, kNoPosition);
        e.prev4.assign(static_cast<std::size_t>(ring), kNoPosition);
        e.nodes.resize(static_cast<std::size_t>(kPlanSpan) + 1);
        e.candidates.reserve(static_cast<std::size_t>(kShortChain + kMaxChain));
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
