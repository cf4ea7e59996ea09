#include "engine/edges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "gray_images.h"

namespace halvorn {
namespace {

using testing::GrayRecord;
using testing::RandomGray;
using testing::Rows;

/// The filter written out pixel by pixel: the box of output (x, y) spans rows y − k .. y + k,
/// k = min(c, y, height − 1 − y), and the n columns of the nearest full window around x.
BitmapRecord SlowEdges(const BitmapRecord& in, int n, float s) {
    BitmapRecord out;
    BitmapRecord::CopyLayout(out, in);
    const int w = in.Width();
    const int h = in.Height();
    const int c = n / 2;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (w < n || h < n) {
                out.Row(y)[x] = in.Row(y)[x];
                continue;
            }
            const int k = std::min({c, y, h - 1 - y});
            const int xc = std::clamp(x, c, w - 1 - c);
            int v = 0;
            for (int r = y - k; r <= y + k; ++r) {
                for (int col = xc - c; col <= xc + c; ++col)
                    v += in.Row(r)[col];
            }
            const int a = n * (2 * k + 1);
            const float p = in.Row(y)[x];
            const float r = std::clamp((p - static_cast<float>(v) / static_cast<float>(a)) * s + p,
                                       0.0f, 255.0f);
            out.Row(y)[x] = static_cast<std::uint8_t>(std::nearbyint(r));
        }
    }
    return out;
}

TEST(EnhanceEdges, MatchesSlowFilterOnRandomImages) {
    std::mt19937 random(20261220);
    const int boxes[] = {3, 5, 7, 9, 15, 31};
    const float factors[] = {-5.0f, -1.0f, -0.05f, 0.05f, 0.5f, 1.0f, 2.35f, 5.0f};
    for (int trial = 0; trial < 150; ++trial) {
        const int n = boxes[random() % std::size(boxes)];
        const float s = factors[random() % std::size(factors)];
        // Widths and heights around n: 1, smaller than the box, exactly n, odd and even.
        const int width = trial < 10 ? 1 : 1 + static_cast<int>(random() % (2 * n + 20));
        const int height = 1 + static_cast<int>(random() % (2 * n + 12));
        SCOPED_TRACE("trial " + std::to_string(trial) + ": " + std::to_string(width) + "x" +
                     std::to_string(height) + " n=" + std::to_string(n) +
                     " s=" + std::to_string(s));
        const BitmapRecord in = RandomGray(width, height, static_cast<std::uint32_t>(random()));
        BitmapRecord out;
        ASSERT_TRUE(EnhanceEdges(in, out, {n, s}));
        ASSERT_EQ(out.pixels, SlowEdges(in, n, s).pixels);
    }
}

TEST(EnhanceEdges, BandsOfRowsGiveTheSameBytesAsOnePass) {
    const BitmapRecord in = RandomGray(41, 37, 7);
    for (const int n : {3, 9, 15}) {
        SCOPED_TRACE("n=" + std::to_string(n));
        BitmapRecord whole;
        ASSERT_TRUE(EnhanceEdges(in, whole, {n, 1.5f}));
        BitmapRecord banded;
        ASSERT_TRUE(BitmapRecord::CopyLayout(banded, in));
        RecordRowSource source(in);
        RecordRowSink sink(banded);
        // Bands cutting through the top, middle and bottom phases, including empty ones.
        const int cuts[] = {0, 1, 4, 4, 11, 20, 30, 36, 37};
        for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
            ASSERT_TRUE(EnhanceEdgesRows(source, sink, in.Width(), in.Height(), {n, 1.5f},
                                         RowRange{cuts[i], cuts[i + 1]}));
        }
        EXPECT_EQ(banded.pixels, whole.pixels);
    }
}

TEST(EnhanceEdges, UniformImageIsUnchanged) {
    for (const int value : {0, 1, 128, 254, 255}) {
        for (const int n : {3, 7, 33}) {
            for (const float s : {-5.0f, -1.0f, 0.05f, 5.0f}) {
                SCOPED_TRACE(std::to_string(value) + " n=" + std::to_string(n) +
                             " s=" + std::to_string(s));
                const BitmapRecord in = GrayRecord(40, 35, [&](int, int) { return value; });
                BitmapRecord out;
                ASSERT_TRUE(EnhanceEdges(in, out, {n, s}));
                ASSERT_EQ(out.pixels, in.pixels);
            }
        }
    }
}

// A box of 2903 × 2903 bright pixels sums to more than 2^31: the band sums must not wrap.
TEST(EnhanceEdges, BoxSumsBeyond32BitsKeepAUniformImage) {
    const int n = 2903;
    const BitmapRecord in = GrayRecord(n, n, [](int, int) { return 255; });
    BitmapRecord out;
    ASSERT_TRUE(EnhanceEdges(in, out, {n, -1.0f}));
    EXPECT_EQ(out.pixels, in.pixels);
}

// With s = −1 every pixel becomes the mean of its box, which shows the band of each row:
// a bright first and last row spread over 1, 3, 5, … rows at the top and bottom.
TEST(EnhanceEdges, BoxMeanShowsTheBandOfEachRow) {
    const int rowValue[9] = {200, 0, 0, 0, 0, 0, 0, 0, 255};
    const BitmapRecord in = GrayRecord(6, 9, [&](int, int r) { return rowValue[r]; });
    BitmapRecord out;
    ASSERT_TRUE(EnhanceEdges(in, out, {5, -1.0f}));
    // Row 0: band {0}; row 1: {0..2} → 200/3; row 2: {0..4} → 40; rows 3..5 see neither
    // bright row; row 6: {4..8} → 51; row 7: {6..8} → 85; row 8: {8}.
    const int expected[9] = {200, 67, 40, 0, 0, 0, 51, 85, 255};
    for (int r = 0; r < 9; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(Rows(out)[r], std::vector<int>(6, expected[r]));
    }
}

// Columns nearer than n ÷ 2 to a side take the nearest full window instead of a shorter one.
TEST(EnhanceEdges, BoxMeanOfEdgeColumnsUsesTheNearestFullWindow) {
    const int columnValue[9] = {200, 0, 0, 0, 0, 0, 0, 0, 255};
    const BitmapRecord in = GrayRecord(9, 7, [&](int x, int) { return columnValue[x]; });
    BitmapRecord out;
    ASSERT_TRUE(EnhanceEdges(in, out, {5, -1.0f}));
    const std::vector<int> expected = {40, 40, 40, 0, 0, 0, 51, 51, 51};
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(Rows(out)[r], expected) << "row " << r;
}

struct PixelCase {
    const char* name;
    std::vector<int> row0;  // a 3 × 3 image whose other rows are 0
    float s;
    std::vector<int> expectedRow0;
};

void PrintTo(const PixelCase& c, std::ostream* os) {
    *os << c.name;
}

class EdgePixelTest : public ::testing::TestWithParam<PixelCase> {};

// Row 0 has a band of one row (area 3): the mean is the window of row 0 alone.
TEST_P(EdgePixelTest, FirstRow) {
    const PixelCase& c = GetParam();
    const BitmapRecord in = GrayRecord(3, 3, [&](int x, int r) { return r == 0 ? c.row0[x] : 0; });
    BitmapRecord out;
    ASSERT_TRUE(EnhanceEdges(in, out, {3, c.s}));
    EXPECT_EQ(Rows(out)[0], c.expectedRow0);
}

INSTANTIATE_TEST_SUITE_P(
    Rounding, EdgePixelTest,
    ::testing::Values(
        // mean 3: 2 + 0.5 × (2 − 3) = 1.5 → 2; 4 + 0.5 = 4.5 → 4 (half to even); 3 stays 3.
        PixelCase{"HalfToEven", {2, 4, 3}, 0.5f, {2, 4, 3}},
        // mean 4: 3 + 0.5 × (3 − 4) = 2.5 → 2; 5 + 0.5 = 5.5 → 6; 4 stays.
        PixelCase{"HalfToEvenUp", {3, 5, 4}, 0.5f, {2, 6, 4}},
        // s > 0: the dark side gets darker, the light side lighter; overshoot clamps to 0, 255.
        PixelCase{"StrongEdgeClamps", {0, 60, 255}, 5.0f, {0, 0, 255}},
        PixelCase{"EdgeIsSteepened", {100, 110, 120}, 1.0f, {90, 110, 130}},
        // s < 0 blurs towards the mean.
        PixelCase{"NegativeBlurs", {90, 120, 150}, -0.5f, {105, 120, 135}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SmallCase {
    const char* name;
    int width;
    int height;
};

void PrintTo(const SmallCase& c, std::ostream* os) {
    *os << c.name;
}

class SmallImageTest : public ::testing::TestWithParam<SmallCase> {};

TEST_P(SmallImageTest, NarrowerOrShorterThanTheBoxIsCopied) {
    const SmallCase& c = GetParam();
    const BitmapRecord in = RandomGray(c.width, c.height, 99);
    BitmapRecord out;
    ASSERT_TRUE(EnhanceEdges(in, out, {7, 2.0f}));
    EXPECT_EQ(out.pixels, in.pixels);
    EXPECT_EQ(out.Width(), c.width);
    EXPECT_EQ(out.Height(), c.height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallImageTest,
                         ::testing::Values(SmallCase{"OnePixel", 1, 1},
                                           SmallCase{"OneColumn", 1, 40},
                                           SmallCase{"Narrower", 6, 40},
                                           SmallCase{"Shorter", 40, 6},
                                           SmallCase{"BothSmaller", 6, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnhanceEdges, ExactlyTheBoxSizeIsFiltered) {
    const BitmapRecord in = RandomGray(7, 7, 5);
    BitmapRecord out;
    ASSERT_TRUE(EnhanceEdges(in, out, {7, 2.0f}));
    EXPECT_NE(out.pixels, in.pixels);
    EXPECT_EQ(out.pixels, SlowEdges(in, 7, 2.0f).pixels);
}

TEST(EnhanceEdges, KeepsLayoutAndZeroPadding) {
    const BitmapRecord in = GrayRecord(
        5, 6, [](int x, int r) { return 40 * x + r; }, 254);
    BitmapRecord out;
    ASSERT_TRUE(EnhanceEdges(in, out, {3, 1.0f}));
    EXPECT_EQ(out.stride, 8u);
    EXPECT_EQ(out.infoHeader.xPelsPerMeter, in.infoHeader.xPelsPerMeter);
    EXPECT_EQ(out.palette[77].green, 77);
    for (int r = 0; r < 6; ++r) {
        for (int x = 5; x < 8; ++x)
            EXPECT_EQ(out.Row(r)[x], 0);
    }
}

TEST(EnhanceEdges, RejectsInvalidArguments) {
    const BitmapRecord in = RandomGray(10, 10, 1);
    BitmapRecord out;
    EXPECT_FALSE(EnhanceEdges(in, out, {4, 1.0f}));
    EXPECT_FALSE(EnhanceEdges(in, out, {1, 1.0f}));
    BitmapRecord bits;
    ASSERT_TRUE(bits.Init(10, 10, 1, 96, 96));
    ASSERT_TRUE(bits.AllocatePixels());
    EXPECT_FALSE(EnhanceEdges(bits, out, {3, 1.0f}));
    BitmapRecord empty;
    ASSERT_TRUE(empty.Init(10, 10, 8, 96, 96));
    EXPECT_FALSE(EnhanceEdges(empty, out, {3, 1.0f}));
}

/// A source that loses row `failAt`.
class FailingSource final : public RowSource {
  public:
    FailingSource(const BitmapRecord& record, int failAt) : inner_(record), failAt_(failAt) {}
    const std::uint8_t* Fetch(int r) override { return r == failAt_ ? nullptr : inner_.Fetch(r); }

  private:
    RecordRowSource inner_;
    int failAt_;
};

class FailingSink final : public RowSink {
  public:
    FailingSink(BitmapRecord& record, int failAt) : inner_(record), failAt_(failAt) {}
    std::uint8_t* Buffer(int r) override { return inner_.Buffer(r); }
    bool Commit(int r) override { return r != failAt_; }

  private:
    RecordRowSink inner_;
    int failAt_;
};

TEST(EnhanceEdgesRows, ReportsALostRow) {
    const BitmapRecord in = RandomGray(12, 12, 3);
    BitmapRecord out;
    ASSERT_TRUE(BitmapRecord::CopyLayout(out, in));
    for (const int failAt : {0, 5, 11}) {
        SCOPED_TRACE("row " + std::to_string(failAt));
        FailingSource source(in, failAt);
        RecordRowSink sink(out);
        EXPECT_FALSE(EnhanceEdgesRows(source, sink, 12, 12, {5, 1.0f}, RowRange{0, 12}));
        RecordRowSource goodSource(in);
        FailingSink failingSink(out, failAt);
        EXPECT_FALSE(EnhanceEdgesRows(goodSource, failingSink, 12, 12, {5, 1.0f}, RowRange{0, 12}));
    }
    // The copy path of a small image reports it too.
    FailingSource source(in, 2);
    RecordRowSink sink(out);
    EXPECT_FALSE(EnhanceEdgesRows(source, sink, 12, 12, {13, 1.0f}, RowRange{0, 12}));
}

}  // namespace
}  // namespace halvorn
