#include "engine/edges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/rounding.h"

namespace halvorn {

namespace {

/// Running window sums of n pixels: h[x] = p[x − c] + … + p[x + c] for c ≤ x < width − c, and
/// the nearest full window outside that range. Requires width ≥ n.
void HorizontalSums(const std::uint8_t* p, int width, int n, std::int32_t* h) {
    const int c = n / 2;
    std::int32_t sum = 0;
    for (int x = 0; x < n; ++x)
        sum += p[x];
    h[c] = sum;
    for (int x = c + 1; x < width - c; ++x) {
        sum += p[x + c] - p[x - c - 1];
        h[x] = sum;
    }
    std::fill(h, h + c, h[c]);
    std::fill(h + width - c, h + width, h[width - c - 1]);
}

/// Column sums of one band and the row buffer they are built from.
class BandSums {
  public:
    BandSums(RowSource& in, int width, int n)
        : in_(in),
          width_(width),
          n_(n),
          h_(static_cast<std::size_t>(width)),
          v_(static_cast<std::size_t>(width), 0) {}

    /// Adds (sign +1) or removes (sign −1) the horizontal sums of stored row r.
    bool Apply(int r, int sign) {
        const std::uint8_t* row = in_.Fetch(r);
        if (!row)
            return false;
        HorizontalSums(row, width_, n_, h_.data());
        std::int64_t* v = v_.data();
        const std::int32_t* h = h_.data();
        if (sign > 0) {
            for (int x = 0; x < width_; ++x)
                v[x] += h[x];
        } else {
            for (int x = 0; x < width_; ++x)
                v[x] -= h[x];
        }
        return true;
    }
    /// Adds or removes rows [first, last).
    bool ApplyRange(int first, int last, int sign) {
        for (int r = first; r < last; ++r) {
            if (!Apply(r, sign))
                return false;
        }
        return true;
    }
    const std::int64_t* Sums() const { return v_.data(); }

  private:
    RowSource& in_;
    int width_;
    int n_;
    std::vector<std::int32_t> h_;
    // A band of n rows of n-pixel windows reaches n² × 255, past 2^31 once n > 2901.
    std::vector<std::int64_t> v_;
};

/// r = (p − v ÷ a) × s + p in single precision, clamped, rounded half to even.
void OutputRow(const std::uint8_t* p, const std::int64_t* v, int width, std::int64_t area, float s,
               std::uint8_t* out) {
    const float a = static_cast<float>(area);
    for (int x = 0; x < width; ++x) {
        const float pf = static_cast<float>(p[x]);
        float r = (pf - static_cast<float>(v[x]) / a) * s + pf;
        r = std::clamp(r, 0.0f, 255.0f);
        out[x] = static_cast<std::uint8_t>(RoundHalfEvenSmall(r));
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

}  // namespace

int EdgeBandHalf(int y, int height, int n) {
    return std::min({n / 2, y, height - 1 - y});
}

bool EdgesApply(int width, int height, int n) {
    return width >= n && height >= n;
}

bool EnhanceEdgesRows(RowSource& in, RowSink& out, int width, int height, int n, float s,
                      RowRange rows) {
    if (n < 3 || n % 2 == 0 || width <= 0 || height <= 0)
        return false;
    if (rows.first < 0 || rows.last > height || rows.first > rows.last)
        return false;
    if (rows.first == rows.last)
        return true;
    if (!EdgesApply(width, height, n))
        return CopyRows(in, out, width, rows);

    // The band of output row y is [y − k, y + k]. Moving to y + 1 grows it by two rows at the
    // top phase, slides it by one in the middle and shrinks it by two at the bottom; the
    // integer sums make the order of additions irrelevant.
    BandSums band(in, width, n);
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
            if (!band.ApplyRange(hi, newHi, +1) || !band.ApplyRange(lo, newLo, -1))
                return false;
            lo = newLo;
            hi = newHi;
        }
        const std::uint8_t* p = in.Fetch(y);
        if (!p)
            return false;
        const std::int64_t area = std::int64_t{n} * (2 * k + 1);
        OutputRow(p, band.Sums(), width, area, s, out.Buffer(y));
        if (!out.Commit(y))
            return false;
    }
    return true;
}

bool EnhanceEdges(const BitmapRecord& input, BitmapRecord& output, int n, float s) {
    if (input.BitsPerPixel() != 8 || !input.HasPixels())
        return false;
    if (n < 3 || n % 2 == 0)
        return false;
    if (!BitmapRecord::CopyLayout(output, input))
        return false;
    RecordRowSource source(input);
    RecordRowSink sink(output);
    return EnhanceEdgesRows(source, sink, input.Width(), input.Height(), n, s,
                            RowRange{0, input.Height()});
}

}  // namespace halvorn
