#include "engine/edges.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/parallel.h"
#include "engine/rounding.h"

namespace halvorn {

namespace {

/*
 * The per-pixel loops, built for the baseline instruction set and again for AVX2 (chosen when
 * the program starts, by the processor it runs on). The same operations in the same order on
 * wider registers: the bytes do not depend on the choice (no fused multiply-add either way).
 * Not under the address and thread sanitizers, whose runtimes start after the choice is made.
 */
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define HALVORN_WIDE_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define HALVORN_WIDE_KERNEL
#endif

HALVORN_WIDE_KERNEL
void AddRow(std::int32_t* __restrict col, const std::uint8_t* __restrict row, int width) {
    for (int x = 0; x < width; ++x)
        col[x] += row[x];
}

HALVORN_WIDE_KERNEL
void AddAndSubtractRows(std::int32_t* __restrict col, const std::uint8_t* __restrict added,
                        const std::uint8_t* __restrict removed, int width) {
    for (int x = 0; x < width; ++x)
        col[x] += static_cast<std::int32_t>(added[x]) - static_cast<std::int32_t>(removed[x]);
}

HALVORN_WIDE_KERNEL
void SubtractRow(std::int32_t* __restrict col, const std::uint8_t* __restrict row, int width) {
    for (int x = 0; x < width; ++x)
        col[x] -= row[x];
}

/// r = (p − v ÷ a) × s + p in single precision, clamped, rounded half to even.
HALVORN_WIDE_KERNEL
/*
 * The clamp as a minimum and a maximum (a −0 left by it rounds to 0 all the same), and the
 * rounding read straight from the bits: r + 1.5 × 2^23 rounds r half to even to an integer k,
 * and for 0 ≤ k < 2^22 that float's low mantissa bits are k itself.
 */
void OutputRow32(const std::uint8_t* __restrict p, const std::int32_t* __restrict v, int width,
                 float a, float s, std::uint8_t* __restrict out) {
    for (int x = 0; x < width; ++x) {
        const float pf = static_cast<float>(p[x]);
        const float r = (pf - static_cast<float>(v[x]) / a) * s + pf;
        const float shifted = std::min(std::max(r, 0.0f), 255.0f) + 12582912.0f;
        out[x] = static_cast<std::uint8_t>(std::bit_cast<std::uint32_t>(shifted));
    }
}

/// box[x] = box[x − 1] + col[x + c] − col[x − c − 1] for x in (first, last]: the window moving
/// along the row, four columns at a time where the processor has SSE2 (integer additions in
/// any grouping give the same sums).
void RunningWindow(std::int32_t* __restrict box, const std::int32_t* __restrict col, int c,
                   int first, int last) {
    int x = first + 1;
#if defined(__SSE2__)
    __m128i carry = _mm_set1_epi32(box[first]);
    for (; x + 3 <= last; x += 4) {
        __m128i v =
            _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + x + c)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + x - c - 1)));
        v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
        v = _mm_add_epi32(v, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(box + x), v);
        carry = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
    }
#endif
    for (; x <= last; ++x)
        box[x] = box[x - 1] + (col[x + c] - col[x - c - 1]);
}

/// Column sums of the band of rows feeding one output row, and the box sums taken across them.
/*
 * The box sum of output (x, y) is the sum of the n × (2k + 1) pixels of rows y − k .. y + k and
 * of the n columns of the nearest full window around x. Summing the columns first (one add and
 * one subtract per pixel as the band moves, vectorisable) and then taking a running window of
 * n column sums along the row gives the same integer as summing the rows' horizontal window
 * sums: the order of integer additions does not matter.
 */
template <typename Sum>
class BandSums {
  public:
    BandSums(RowSource& in, int width, int n)
        : in_(in),
          width_(width),
          n_(n),
          columns_(static_cast<std::size_t>(width), 0),
          box_(static_cast<std::size_t>(width)) {}

    /// Adds row `added` and removes row `removed` in one pass (the band sliding by one row).
    bool Slide(int added, int removed) {
        const std::uint8_t* in = in_.Fetch(added);
        if (!in)
            return false;
        // A fetched row stays valid only until the next fetch: keep a copy.
        slid_.assign(in, in + width_);
        const std::uint8_t* out = in_.Fetch(removed);
        if (!out)
            return false;
        AddAndSubtractRows(columns_.data(), slid_.data(), out, width_);
        return true;
    }

    /// Adds (sign +1) or removes (sign −1) rows [first, last) to or from the column sums.
    bool ApplyRange(int first, int last, int sign) {
        for (int r = first; r < last; ++r) {
            const std::uint8_t* row = in_.Fetch(r);
            if (!row)
                return false;
            if (sign > 0)
                AddRow(columns_.data(), row, width_);
            else
                SubtractRow(columns_.data(), row, width_);
        }
        return true;
    }

    /// Box sums of every column: the window of n column sums around each column, and the
    /// nearest full window outside c .. width − c − 1.
    /*
     * The window moves by adding one column sum and dropping one: box[x] = box[x − 1] + d[x]
     * with d[x] = col[x + c] − col[x − c − 1]. The differences are taken all at once (a
     * vectorisable loop) and then summed along the row in two independent halves, the second
     * starting from its own first window, so two additions are in flight at a time.
     */
    const Sum* Boxes() {
        const int c = n_ / 2;
        const std::int32_t* __restrict col = columns_.data();
        Sum* __restrict box = box_.data();
        auto window = [&](int centre) {
            Sum sum = 0;
            for (int x = centre - c; x <= centre + c; ++x)
                sum += col[x];
            return sum;
        };
        const int first = c;
        const int last = width_ - c - 1;  // inclusive
        if constexpr (sizeof(Sum) == sizeof(std::int32_t)) {
            // Taken with the running sum below.
        } else {
            for (int x = first + 1; x <= last; ++x)
                box[x] = static_cast<Sum>(col[x + c]) - static_cast<Sum>(col[x - c - 1]);
        }
        box[first] = window(first);
        if constexpr (sizeof(Sum) == sizeof(std::int32_t)) {
            RunningWindow(box, col, c, first, last);
        } else {
            const int count = last - first + 1;
            if (count > 1) {
                const int mid = first + count / 2;  // where the second half starts, after first
                box[mid] = window(mid);
                Sum a = box[first];
                Sum b = box[mid];
                const int both = std::min(mid - first - 1, last - mid);
                for (int i = 1; i <= both; ++i) {
                    a += box[first + i];
                    box[first + i] = a;
                    b += box[mid + i];
                    box[mid + i] = b;
                }
                for (int x = first + both + 1; x < mid; ++x) {
                    a += box[x];
                    box[x] = a;
                }
                for (int x = mid + both + 1; x <= last; ++x) {
                    b += box[x];
                    box[x] = b;
                }
            }
        }
        std::fill(box, box + c, box[c]);
        std::fill(box + width_ - c, box + width_, box[width_ - c - 1]);
        return box;
    }

  private:
    RowSource& in_;
    int width_;
    int n_;
    std::vector<std::int32_t> columns_;  ///< at most height × 255 each
    std::vector<std::uint8_t> slid_;
    std::vector<Sum> box_;
};

/// r = (p − v ÷ a) × s + p in single precision, clamped, rounded half to even.
template <typename Sum>
void OutputRow(const std::uint8_t* __restrict p, const Sum* __restrict v, int width,
               std::int64_t area, float s, std::uint8_t* __restrict out) {
    const float a = static_cast<float>(area);
    if constexpr (sizeof(Sum) == sizeof(std::int32_t)) {
        OutputRow32(p, v, width, a, s, out);
        return;
    }
    for (int x = 0; x < width; ++x) {
        const float pf = static_cast<float>(p[x]);
        float r = (pf - static_cast<float>(v[x]) / a) * s + pf;
        r = r < 0.0f ? 0.0f : r;
        r = r > 255.0f ? 255.0f : r;
        out[x] = static_cast<std::uint8_t>(static_cast<std::int32_t>(RoundHalfEvenSmall(r)));
    }
}

bool CopyRows(RowSource& in, RowSink& out, int width, RowRange rows) {
    for (int y = rows.first; y < rows.last; ++y) {
        const std::uint8_t* row = in.Fetch(y);
        if (!row)
            return false;
        std::memcpy(out.Buffer(y), row, static_cast<std::size_t>(width));
        if (!out.Commit(y))
            return false;
    }
    return true;
}

/// The band walk of EnhanceEdgesRows with box sums of type Sum.
template <typename Sum>
bool FilterRows(RowSource& in, RowSink& out, int width, int height, int n, float s, RowRange rows) {
    // The band of output row y is [y − k, y + k]. Moving to y + 1 grows it by two rows at the
    // top phase, slides it by one in the middle and shrinks it by two at the bottom.
    BandSums<Sum> band(in, width, n);
    int k = EdgeBandHalf(rows.first, height, n);
    int lo = rows.first - k;
    int hi = rows.first + k + 1;  // exclusive
    if (!band.ApplyRange(lo, hi, +1))
        return false;
    for (int y = rows.first; y < rows.last; ++y) {
        if (y > rows.first) {
            k = EdgeBandHalf(y, height, n);
            const int newLo = y - k;
            const int newHi = y + k + 1;
            if (newHi == hi + 1 && newLo == lo + 1) {
                if (!band.Slide(hi, lo))
                    return false;
            } else if (!band.ApplyRange(hi, newHi, +1) || !band.ApplyRange(lo, newLo, -1)) {
                return false;
            }
            lo = newLo;
            hi = newHi;
        }
        const Sum* boxes = band.Boxes();
        const std::uint8_t* p = in.Fetch(y);
        if (!p)
            return false;
        const std::int64_t area = std::int64_t{n} * (2 * k + 1);
        OutputRow(p, boxes, width, area, s, out.Buffer(y));
        if (!out.Commit(y))
            return false;
    }
    return true;
}

}  // namespace

int EdgeBandHalf(int y, int height, int n) {
    return std::min({n / 2, y, height - 1 - y});
}

bool EdgesApply(int width, int height, int n) {
    return width >= n && height >= n;
}

bool EnhanceEdgesRows(RowSource& in, RowSink& out, int width, int height, const EdgeArguments& args,
                      RowRange rows) {
    const int n = args.box;
    const float s = args.factor;
    if (n < 3 || n % 2 == 0 || width <= 0 || height <= 0)
        return false;
    if (rows.first < 0 || rows.last > height || rows.first > rows.last)
        return false;
    if (rows.first == rows.last)
        return true;
    if (!EdgesApply(width, height, n))
        return CopyRows(in, out, width, rows);
    // A box of n × n pixels sums to at most n² × 255, within 32 bits up to n = 2901.
    if (n <= 2901)
        return FilterRows<std::int32_t>(in, out, width, height, n, s, rows);
    return FilterRows<std::int64_t>(in, out, width, height, n, s, rows);
}

bool EnhanceEdges(const BitmapRecord& input, BitmapRecord& output, const EdgeArguments& args) {
    const int n = args.box;
    if (input.BitsPerPixel() != 8 || !input.HasPixels())
        return false;
    if (n < 3 || n % 2 == 0)
        return false;
    if (!BitmapRecord::CopyLayout(output, input))
        return false;
    // Each band builds its own column sums from the rows around it (its halo of n ÷ 2 rows),
    // so the bands are independent and their bytes are those of one pass.
    std::atomic<bool> ok{true};
    ForEachBand(input.Height(), n, [&](RowRange band) {
        RecordRowSource source(input);
        RecordRowSink sink(output);
        if (!EnhanceEdgesRows(source, sink, input.Width(), input.Height(), args, band))
            ok.store(false);
    });
    return ok.load();
}

}  // namespace halvorn
