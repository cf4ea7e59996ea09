#include "engine/screen.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/parallel.h"

namespace halvorn {

bool ScreenUsesNoise(float gain) {
    return !(gain < 0.01f);
}

ScreenThresholds::ScreenThresholds(const NoisePattern& pattern, float gain) : pattern_(pattern) {
    // In 64 bits and kept to −1..255 (which decides "t < value" for every value 0..255 as the
    // exact sum would), so a gain far outside 0..1 cannot overflow.
    auto whole = [](float v) {
        return static_cast<std::int64_t>(std::clamp(std::round(v), -1e15f, 1e15f));
    };
    const std::int64_t m = whole(gain * 128.0f);
    const std::int64_t o = whole((1.0f - gain) * 128.0f);
    for (int g = 0; g < 256; ++g) {
        const float scaled = static_cast<float>(m) * static_cast<float>(g) / 128.0f;
        table_[static_cast<std::size_t>(g)] =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(o + whole(scaled), -1, 255));
    }
    rows_.resize(static_cast<std::size_t>(kNoisePatternSize) * kNoisePatternSize);
    for (int y = 0; y < kNoisePatternSize; ++y) {
        const std::uint8_t* row = pattern_->Row(y);
        for (int x = 0; x < kNoisePatternSize; ++x)
            rows_[static_cast<std::size_t>(y) * kNoisePatternSize + static_cast<std::size_t>(x)] =
                static_cast<std::int16_t>(table_[row[x]]);
    }
}

void ScreenThresholds::FillRow(int y, int width, std::int32_t* thresholds) const {
    if (!pattern_) {
        std::fill(thresholds, thresholds + width, kPlainThreshold);
        return;
    }
    const std::uint8_t* row = pattern_->Row(y % kNoisePatternSize);
    for (int x = 0; x < width; ++x)
        thresholds[x] = table_[row[x % kNoisePatternSize]];
}

ScreenThresholds LoadScreenThresholds(float gain, const std::string& patternPath) {
    if (!ScreenUsesNoise(gain))
        return ScreenThresholds();
    const std::optional<NoisePattern> pattern = LoadNoisePattern(patternPath);
    if (!pattern)
        return ScreenThresholds();
    return ScreenThresholds(*pattern, gain);
}

ErrorScale::ErrorScale(DiffusionFactors factors) {
    for (std::int32_t diff = -255; diff <= 255; ++diff) {
        const float factor = diff >= 0 ? factors.positive : factors.negative;
        // |J| ≥ 4096 saturates every neighbour whatever its share, so keeping J within ±2^20
        // changes no result and keeps SpreadError's products within 32 bits.
        const float j = std::nearbyint(static_cast<float>(diff) * factor);
        table_[static_cast<std::size_t>(diff + 255)] =
            static_cast<std::int32_t>(std::clamp(j, -1048576.0f, 1048576.0f));
    }
}

namespace {

/*
 * The shares of one error. SpreadError(n, J, k) = n + ((J × k + 7 + b) >> 4) with
 * b = (n + floor(J × k ÷ 16)) & 1, since 16n is a multiple of 16: the amount added depends on
 * J, k and only the parity of the neighbour n. One entry per error value −255..255 holds the
 * amounts for k = 7, 3, 5, 1 and both parities, held to ±256 (a larger amount saturates every
 * neighbour 0..255 all the same). The entry is found from the pixel's working value and its
 * output at once: index value + 255 for a black output, value for a white one.
 */
struct ShareEntry {
    std::int16_t right[2];
    std::int16_t lowerLeft[2];
    std::int16_t lower[2];
    std::int16_t lowerRight[2];
};

class ShareTable {
  public:
    explicit ShareTable(const ErrorScale& scale) {
        for (std::int32_t diff = -255; diff <= 255; ++diff) {
            const std::int32_t j = scale(diff);
            ShareEntry& e = entries_[static_cast<std::size_t>(diff + 255)];
            for (int parity = 0; parity < 2; ++parity) {
                e.right[parity] = Share(j, 7, parity);
                e.lowerLeft[parity] = Share(j, 3, parity);
                e.lower[parity] = Share(j, 5, parity);
                e.lowerRight[parity] = Share(j, 1, parity);
            }
        }
    }
    /// The shares of a pixel by working value, for a white or a black output: the entry of
    /// error value − 255 + value or of error value value. Picking one of the two tables by
    /// the comparison keeps the chain from one pixel to the next short.
    const ShareEntry* Entries(bool white) const { return entries_.data() + (white ? 0 : 255); }

  private:
    static std::int16_t Share(std::int32_t j, std::int32_t k, int parity) {
        const std::int32_t jk = j * k;
        const std::int32_t add = (jk + 7 + ((parity + (jk >> 4)) & 1)) >> 4;
        return static_cast<std::int16_t>(std::clamp(add, -256, 256));
    }
    std::array<ShareEntry, 511> entries_{};
};

/// clamp(v − 256, 0, 255) for v = 0 .. 767: a neighbour clamps by one lookup.
struct ClampTable {
    std::array<std::uint8_t, 768> values{};
    constexpr ClampTable() {
        for (int v = 0; v < 768; ++v)
            values[static_cast<std::size_t>(v)] =
                static_cast<std::uint8_t>(v < 256 ? 0 : (v > 511 ? 255 : v - 256));
    }
};
inline constexpr ClampTable kClamp{};

/// Working values, shares and indexes in the machine's word width, so that no index needs
/// widening on the way to a lookup.
using Word = std::ptrdiff_t;

/// Neighbour n (0..255) after receiving its share of an error.
inline Word Receive(Word n, const std::int16_t (&share)[2]) {
    return kClamp.values[static_cast<std::size_t>(n + share[n & 1] + 256)];
}

/// Where a row stands between two column spans: the value of the next pixel and the two
/// pending values of the row below that later pixels of this row still change.
struct SpanState {
    Word value = 0;
    Word lowerLeft = 0;
    Word lower = 0;
};

/*
 * Pixels [x0, x1) of a row, 1 ≤ x0 ≤ x1 ≤ width − 1, with the row's first span started by
 * BeginRow and its last closed by EndRow. The value of the next pixel and the pending values
 * of the row below stay in registers; a value of the row below is stored once no later pixel of
 * this row can reach it: after pixel x, positions 0 .. x − 1 of the row below are final. `out`
 * may be `current` itself (the screen in place).
 *
 * One pixel: pixel x of `current`, whose right neighbour holds `next`. Returns the final value
 * it stores at below[x − 1].
 */
template <typename T, typename Th>
inline Word DiffuseStepFrom(T* current, T* below, const Th& thresholds, int x, Word next,
                            const ShareTable& shares, std::uint8_t* out,
                            SpanState& state) noexcept {
    const bool white = thresholds[x] < state.value;
    const ShareEntry* whites = shares.Entries(true);
    const ShareEntry* blacks = shares.Entries(false);
    const ShareEntry& e = (white ? whites : blacks)[state.value];
    const Word o = -static_cast<Word>(white) & 255;
    out[x] = static_cast<std::uint8_t>(o);
    const Word lowerRight = Receive(below[x + 1], e.lowerRight);
    const Word lowerLeft = Receive(state.lowerLeft, e.lowerLeft);
    below[x - 1] = static_cast<T>(lowerLeft);
    state.lowerLeft = Receive(state.lower, e.lower);
    state.lower = lowerRight;
    state.value = Receive(next, e.right);
    current[x + 1] = static_cast<T>(state.value);
    return lowerLeft;
}

/// DiffuseStepFrom with the right neighbour as the row holds it.
template <typename T, typename Th>
inline Word DiffuseStep(T* current, T* below, const Th& thresholds, int x, const ShareTable& shares,
                        std::uint8_t* out, SpanState& state) noexcept {
    return DiffuseStepFrom(current, below, thresholds, x, current[x + 1], shares, out, state);
}

template <typename T, typename Th>
void DiffuseSpan(T* current, T* below, const Th& thresholds, int x0, int x1,
                 const ShareTable& shares, std::uint8_t* out, SpanState& state) noexcept {
    SpanState s = state;
    for (int x = x0; x < x1; ++x)
        DiffuseStep(current, below, thresholds, x, shares, out, s);
    state = s;
}

/// Thresholds pixel 0 and loads the state for pixel 1 (width ≥ 3).
template <typename T, typename Th>
SpanState BeginRow(const T* current, const T* below, const Th& thresholds,
                   std::uint8_t* out) noexcept {
    out[0] = thresholds[0] < current[0] ? 255 : 0;
    return SpanState{current[1], below[0], below[1]};
}

/// Stores the pending values and thresholds the last pixel (width ≥ 3).
template <typename T, typename Th>
void EndRow(T* current, T* below, const Th& thresholds, int width, const SpanState& state,
            std::uint8_t* out) noexcept {
    below[width - 2] = static_cast<T>(state.lowerLeft);
    below[width - 1] = static_cast<T>(state.lower);
    out[width - 1] = thresholds[width - 1] < current[width - 1] ? 255 : 0;
}

/// A whole row; widths 1 and 2 are only thresholded.
template <typename T, typename Th>
void DiffuseWholeRow(T* current, T* below, const Th& thresholds, int width,
                     const ShareTable& shares, std::uint8_t* out) noexcept {
    if (width < 3) {
        for (int x = 0; x < width; ++x)
            out[x] = thresholds[x] < current[x] ? 255 : 0;
        return;
    }
    SpanState state = BeginRow(current, below, thresholds, out);
    DiffuseSpan(current, below, thresholds, 1, width - 1, shares, out, state);
    EndRow(current, below, thresholds, width, state, out);
}

/*
 * Two rows at once, in place: row b (the row below a) screens pixel x − 2 right after row a
 * screens pixel x. After pixel x of row a, positions 0 .. x − 1 of row b are final, which is
 * all that pixel x − 2 of row b reads of its own row; so every pixel receives its shares in the
 * one-pass order. The two rows' chains of dependent steps then overlap in the processor.
 * Needs width ≥ 5. Awaits the row before a up to the positions it reads next, publishes the
 * positions of the row below b that are final, a span of columns at a time.
 */
template <typename Th, typename Link>
void DiffusePair(std::uint8_t* a, std::uint8_t* b, std::uint8_t* c, const Th& ta, const Th& tb,
                 int width, const ShareTable& shares, Link& link) {
    const int span = link.Span();
    link.Await(2);
    SpanState sa = BeginRow(a, b, ta, a);
    SpanState sb;
    for (int x0 = 1; x0 < width - 1; x0 += span) {
        const int x1 = std::min(x0 + span, width - 1);
        link.Await(x1 + 1);
        int x = x0;
        for (; x < x1 && x < 3; ++x) {
            DiffuseStep(a, b, ta, x, shares, a, sa);
            if (x == 2)
                sb = BeginRow(b, c, tb, b);
        }
        // The value row a has just finished at position x − 1 of row b is the next pixel of
        // row b: handed over in a register rather than read back from the row.
        for (; x < x1; ++x) {
            const Word finished = DiffuseStep(a, b, ta, x, shares, a, sa);
            DiffuseStepFrom(b, c, tb, x - 2, finished, shares, b, sb);
        }
        if (x1 >= 4)
            link.Publish(x1 - 3);
    }
    link.Await(width);
    EndRow(a, b, ta, width, sa, a);
    DiffuseSpan(b, c, tb, width - 3, width - 1, shares, b, sb);
    EndRow(b, c, tb, width, sb, b);
    link.Publish(width);
}

/// The thresholds of one row, read where the screen needs them (no row of thresholds is
/// written out first): the plain threshold, or those of the row's pattern row.
struct PlainRow {
    std::ptrdiff_t operator[](int) const { return kPlainThreshold; }
};
struct PatternRow {
    const std::int16_t* thresholds;  ///< the 256 thresholds of a pattern row
    std::ptrdiff_t operator[](int x) const {
        return thresholds[static_cast<unsigned>(x) % kNoisePatternSize];
    }
};

/// The rows of a block in jobs of two rows (DiffusePair; a last odd row or a narrow image one
/// row at a time).
int JobCount(int count) {
    return (count + 1) / 2;
}

template <typename Link>
void ScreenJob(std::uint8_t* base, std::size_t stride, int width, int firstRow, int count, int job,
               const ShareTable& shares, const ScreenThresholds& thresholds, Link& link) {
    const int i = 2 * job;
    std::uint8_t* a = base + static_cast<std::size_t>(i) * stride;
    auto run = [&](const auto& ta, const auto& tb) {
        if (i + 1 < count && width >= 5) {
            DiffusePair(a, a + stride, a + 2 * stride, ta, tb, width, shares, link);
            return;
        }
        link.Await(width);
        DiffuseWholeRow(a, a + stride, ta, width, shares, a);
        if (i + 1 < count)
            DiffuseWholeRow(a + stride, a + 2 * stride, tb, width, shares, a + stride);
        link.Publish(width);
    };
    if (thresholds.Modulated()) {
        run(PatternRow{thresholds.PatternThresholds(firstRow + i)},
            PatternRow{thresholds.PatternThresholds(firstRow + i + 1)});
    } else {
        run(PlainRow{}, PlainRow{});
    }
}

/*
 * Screens rows 0 .. count − 1 of a buffer of count + 1 byte rows (working values 0..255, row i
 * at base + i × stride) in place: row i diffuses into row i + 1 and its bytes become its
 * output; row count only receives. Row i uses the thresholds of stored row firstRow + i.
 *
 * On many workers, a wavefront of jobs. Row i + 1 may screen pixel x once row i has finished
 * pixel x + 2: then position x + 1 of row i + 1 has received all three shares row i gives it
 * (from pixels x, x + 1 and x + 2, in that order), and pixel x of row i + 1 gives it the fourth,
 * exactly as in one pass. Every pixel receives its shares in the one-pass order and is clamped
 * after each, so the bytes are those of one pass for any number of workers.
 */
void ScreenBlock(std::uint8_t* base, std::size_t stride, int width, int firstRow, int count,
                 const ShareTable& shares, const ScreenThresholds& thresholds) {
    if (count <= 0)
        return;
    RunWavefront(JobCount(count), width, [&](int job, auto& link) {
        ScreenJob(base, stride, width, firstRow, count, job, shares, thresholds, link);
    });
}

/// The threshold the last row uses: 127 for one row, else that of the last pixel of the row
/// before it.
std::int32_t LastRowThreshold(const ScreenThresholds& thresholds, int width, int height) {
    if (height < 2)
        return kPlainThreshold;
    std::vector<std::int32_t> t(static_cast<std::size_t>(width));
    thresholds.FillRow(height - 2, width, t.data());
    return t.back();
}

void ThresholdBytes(std::uint8_t* values, int width, std::int32_t threshold) {
    for (int x = 0; x < width; ++x)
        values[x] = threshold < values[x] ? 255 : 0;
}

std::atomic<int> blockRows{256};

}  // namespace

void SetScreenBlockRows(int rows) {
    blockRows.store(std::max(1, rows));
}

void DiffuseRow(std::int32_t* current, std::int32_t* below, const std::int32_t* thresholds,
                int width, const ErrorScale& scale, std::uint8_t* out) noexcept {
    DiffuseWholeRow(current, below, thresholds, width, ShareTable(scale), out);
}

bool ScreenRows(RowSource& in, RowSink& out, int width, int height, DiffusionFactors factors,
                const ScreenThresholds& thresholds) {
    if (width <= 0 || height <= 0)
        return false;
    const auto w = static_cast<std::size_t>(width);
    // Blocks of rows: row 0 of the buffer is the first row of the block, already holding the
    // shares the block before gave it; the rows after it are fresh input rows.
    const int rowsPerBlock = blockRows.load();
    std::vector<std::uint8_t> buffer(w * static_cast<std::size_t>(rowsPerBlock + 1));
    const std::uint8_t* first = in.Fetch(0);
    if (!first)
        return false;
    std::memcpy(buffer.data(), first, w);

    const ShareTable shares{ErrorScale(factors)};
    for (int y0 = 0; y0 + 1 < height;) {
        const int count = std::min(rowsPerBlock, height - 1 - y0);
        for (int i = 1; i <= count; ++i) {
            const std::uint8_t* row = in.Fetch(y0 + i);
            if (!row)
                return false;
            std::memcpy(buffer.data() + static_cast<std::size_t>(i) * w, row, w);
        }
        ScreenBlock(buffer.data(), w, width, y0, count, shares, thresholds);
        for (int i = 0; i < count; ++i) {
            std::memcpy(out.Buffer(y0 + i), buffer.data() + static_cast<std::size_t>(i) * w, w);
            if (!out.Commit(y0 + i))
                return false;
        }
        std::memmove(buffer.data(), buffer.data() + static_cast<std::size_t>(count) * w, w);
        y0 += count;
    }
    ThresholdBytes(buffer.data(), width, LastRowThreshold(thresholds, width, height));
    std::memcpy(out.Buffer(height - 1), buffer.data(), w);
    return out.Commit(height - 1);
}

bool Screen(const BitmapRecord& input, BitmapRecord& output, const ScreenArguments& args,
            const std::string& patternPath) {
    if (input.BitsPerPixel() != 8 || !input.HasPixels())
        return false;
    if (!BitmapRecord::CopyLayout(output, input))
        return false;
    const ScreenThresholds thresholds = LoadScreenThresholds(args.noiseGain, patternPath);
    // In place: the output rows start as the input rows and each becomes its output as the
    // screen passes; the padding bytes stay zero.
    const int width = input.Width();
    const int height = input.Height();
    ForEachBand(height, 1, [&](RowRange band) {
        for (int r = band.first; r < band.last; ++r)
            std::memcpy(output.Row(r), input.Row(r), static_cast<std::size_t>(width));
    });
    const ShareTable shares{ErrorScale(args.factors)};
    ScreenBlock(output.pixels.data(), output.stride, width, 0, height - 1, shares, thresholds);
    ThresholdBytes(output.Row(height - 1), width, LastRowThreshold(thresholds, width, height));
    return true;
}

}  // namespace halvorn
