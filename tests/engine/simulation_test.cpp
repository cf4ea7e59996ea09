/*
 * Tests the rendering of an engraving on a tiled 512 × 512 surface, where each firing dot blends
 * the pixels around it towards black or a mark colour. Random cases go through RenderSimulation
 * and through ReferenceRender, a direct second implementation, and SamePixels compares the two
 * pictures. Further tests use flat surfaces and the FullDot weights, so that expected channel
 * values can be worked out by hand. The SimulateTest fixture covers the step before that, where
 * Simulate builds the surface and the dot from files and parameters. Picture coordinates here
 * count y from the top, while records store their bottom row first, so direct row access has to
 * flip y.
 */
#include "engine/simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "simulation_fixtures.h"

namespace halvorn {
namespace {

using testing::Gray8;
using testing::OneBit;
using testing::PixelAt;

/// The simulation written the slow, direct way: the whole surface in memory, every dot
/// applied in order with its own weight table, double-precision channel arithmetic.
BitmapRecord ReferenceRender(const BitmapRecord& engraved, const SurfaceTexture& texture,
                             const ProcessParameters& params, const DotModel& model) {
    const int w = engraved.Width(), h = engraved.Height();
    // Channels are held as blue, green, red in top-down order. Keeping the whole picture in memory
    // lets a dot change rows above and below it without any buffering of rows.
    std::vector<std::array<int, 3>> image(static_cast<std::size_t>(w) * h);
    auto at = [&](int x, int y) -> std::array<int, 3>& {
        return image[static_cast<std::size_t>(y) * w + x];
    };
    const auto tinted = TintedPalette(params);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The surface repeats every 512 pixels in both directions. Its rows are taken from the
            // top without a flip, unlike the rows of a bitmap record.
            const PaletteEntry e = texture.palette[texture.Row(y % 512)[x % 512]];
            std::array<int, 3> c{e.blue, e.green, e.red};
            if (params.tintEnabled) {
                // Each channel goes through its own column of the tinted table, so the blue value
                // picks an entry and only that entry's blue is used, and likewise for green and
                // red.
                c = {tinted[static_cast<std::size_t>(c[0])].blue,
                     tinted[static_cast<std::size_t>(c[1])].green,
                     tinted[static_cast<std::size_t>(c[2])].red};
            }
            at(x, y) = c;
        }
    }
    const auto& mk = params.markColours[0];
    // Mark colours are stored red, green, blue; the order is reversed here to match the channel
    // order of the working image.
    const int mark[3] = {mk[2], mk[1], mk[0]};
    const int reach = model.reach;
    // Only polarity 1 makes set bits fire. Any other value, 2 included, makes the clear bits fire.
    const bool onSet = params.polarity == 1;
    // Two rows at the top and bottom never fire, whatever the reach, while the side margin follows
    // the reach. A picture under 5 rows high, or narrower than 2 × reach + 1, therefore has no
    // firing dot, and no dot can write outside the image.
    for (int y = 2; y <= h - 3; ++y) {
        for (int x = reach; x <= w - 1 - reach; ++x) {
            const std::uint8_t* row = engraved.Row(h - 1 - y);
            int level = 0;
            if (engraved.BitsPerPixel() == 1) {
                // The leftmost pixel of a byte is its highest bit: x = 0 shifts by 7, x = 7 by 0.
                const bool bit = (row[x / 8] >> (7 - x % 8)) & 1;
                level = bit == onSet ? 255 : 0;
            } else {
                // With positive polarity dark pixels fire strongest, so value 51 gives level 204;
                // with reverse polarity the value is the level itself.
                level = onSet ? row[x] : 255 - row[x];
            }
            if (level == 0 || (params.markModel != 1 && params.markModel != 2))
                continue;
            // A full level takes the model's table as it stands and does not recompute it. The
            // random cases depend on this, since their weights are unrelated to their darkness and
            // falloffs. Lower levels scale the darkness, so level 204 uses 0.8 of it.
            const DotWeights weights =
                level == 255 ? model.weights
                             : WeightsForDarkness(model, model.darkness * level / 255.0);
            // The weight table is always 5 × 5 with its centre at [2][2]. Reach 1 reads only the
            // inner 3 × 3 part.
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    const double wt =
                        weights[static_cast<std::size_t>(dy + 2)][static_cast<std::size_t>(dx + 2)];
                    for (int ch = 0; ch < 3; ++ch) {
                        int& c = at(x + dx, y + dy)[static_cast<std::size_t>(ch)];
                        const double m = params.markModel == 2 ? mark[ch] : 0.0;
                        // A weight of 128 keeps the channel and 0 replaces it with the mark. The
                        // fraction is dropped after every dot, so overlapping dots depend on
                        // order: 200 under weight 100 becomes 156 (156.25), and a following weight
                        // of 80 starts from 156 and gives 97. Weights above 128 can push the
                        // result out of range on either side, hence the clamp before the next dot
                        // reads it.
                        const double v = std::trunc((c * wt + (128.0 - wt) * m) / 128.0);
                        c = static_cast<int>(std::clamp(v, 0.0, 255.0));
                    }
                }
            }
        }
    }
    BitmapRecord out;
    // The resolution is a fixed 300 because SamePixels looks only at size and pixels; OutputLayout
    // tests the resolution separately.
    EXPECT_TRUE(out.Init(w, h, 24, 300, 300));
    EXPECT_TRUE(out.AllocatePixels());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = out.Row(h - 1 - y) + 3 * x;
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = static_cast<std::uint8_t>(at(x, y)[static_cast<std::size_t>(ch)]);
        }
    }
    return out;
}

/// Compares the pixels (not the row padding) and names the first difference.
::testing::AssertionResult SamePixels(const BitmapRecord& a, const BitmapRecord& b) {
    // This must come first, because the loops run over the size of a and would read outside a
    // smaller b.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const Bgr p = PixelAt(a, x, y), q = PixelAt(b, x, y);
            if (!(p == q)) {
                // The casts to int matter: streamed as bytes, the channels would print as
                // characters.
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << "): " << int(p.blue) << "," << int(p.green)
                       << "," << int(p.red) << " vs " << int(q.blue) << "," << int(q.green) << ","
                       << int(q.red);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Consumes the shared generator, so where it is called decides what later draws return. The draws
// inside the braces run left to right by the language rules, which keeps the colours the same
// under a fixed seed.
SurfaceTexture RandomTexture(std::mt19937& rng) {
    SurfaceTexture t;
    for (auto& e : t.palette)
        e = PaletteEntry{std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng()), 0};
    for (auto& i : t.indices)
        i = std::uint8_t(rng());
    return t;
}

// Runs 17 sizes 12 times each, 204 cases, and stops at the first difference. Several sizes leave
// no room for a firing dot, such as 4 × 4, 7 × 3 and 40 × 2, and 5 × 5 with reach 2 has exactly
// one position. Inserting or moving a draw changes all cases after it.
TEST(RenderSimulation, MatchesTheDirectRenderingOnRandomCases) {
    std::mt19937 rng(20240611);
    const int sizes[][2] = {{1, 1},  {1, 9},   {2, 6},  {3, 5},  {4, 4},  {5, 5},
                            {5, 12}, {7, 3},   {8, 8},  {9, 7},  {13, 6}, {16, 16},
                            {17, 9}, {31, 11}, {33, 5}, {40, 2}, {64, 13}};
    int caseNumber = 0;
    for (const auto& size : sizes) {
        for (int repeat = 0; repeat < 12; ++repeat, ++caseNumber) {
            const int width = size[0], height = size[1];
            ProcessParameters p;
            p.polarity = int(rng() % 3);  // 2 counts as positive
            // Gives 1, 2 or 3. Model 3 draws no marks, so those cases check the surface alone.
            p.markModel = 1 + int(rng() % 3);
            p.markColours[0] = {std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng())};
            p.tintEnabled = int(rng() % 2);
            p.tint = {int(rng() % 41) - 20, 50 + int(rng() % 100), int(rng() % 150),
                      int(rng() % 150), int(rng() % 150)};
            DotModel model;
            model.reach = 1 + int(rng() % 2);
            model.darkness = std::uniform_real_distribution<double>(-0.5, 1.5)(rng);
            for (int i = 0; i < 5; ++i) {
                model.falloffH[static_cast<std::size_t>(i)] =
                    std::uniform_real_distribution<double>(0, 1)(rng);
                model.falloffV[static_cast<std::size_t>(i)] =
                    std::uniform_real_distribution<double>(0, 1)(rng);
            }
            for (auto& row : model.weights) {
                for (int& v : row) {
                    const int pick = int(rng() % 4);
                    // A quarter of the weights are 128, which leaves a pixel as it is, a quarter
                    // lie in 0..128, and half in 0..399. Values above 128 brighten or overshoot,
                    // so the clamping is exercised as well.
                    v = pick == 0 ? 128 : (pick == 1 ? int(rng() % 129) : int(rng() % 400));
                }
            }
            const bool gray = rng() % 2 == 0;
            const BitmapRecord engraved =
                gray ? Gray8(width, height, [&](int, int) { return std::uint8_t(rng()); })
                     : OneBit(width, height, [&](int, int) { return rng() % 2 == 0; });
            const SurfaceTexture texture = RandomTexture(rng);
            SCOPED_TRACE(::testing::Message()
                         << "case " << caseNumber << ": " << width << "x" << height
                         << (gray ? " gray" : " bits") << " reach " << model.reach << " model "
                         << p.markModel << " polarity " << p.polarity << " tint " << p.tintEnabled);
            BitmapRecord out;
            ASSERT_TRUE(RenderSimulation(engraved, texture, p, model, out));
            ASSERT_TRUE(SamePixels(out, ReferenceRender(engraved, texture, p, model)));
        }
    }
}

// Columns 512 to 529 and rows 512 to 519 lie past the first tile and must repeat columns 0 to 17
// and rows 0 to 7 of the texture, with marks drawn across the seam.
TEST(RenderSimulation, WiderAndTallerThanTheTextureMatchesTheDirectRendering) {
    std::mt19937 rng(7);
    const SurfaceTexture texture = RandomTexture(rng);
    ProcessParameters p;
    p.markModel = 2;
    p.markColours[0] = {200, 30, 90};
    DotModel model;
    model.reach = 2;
    for (auto& row : model.weights) {
        for (int& v : row)
            v = int(rng() % 129);
    }
    // About two thirds of the bits are set, so with positive polarity roughly one dot in three
    // fires.
    const BitmapRecord engraved = OneBit(530, 520, [&](int, int) { return rng() % 3 != 0; });
    BitmapRecord out;
    ASSERT_TRUE(RenderSimulation(engraved, texture, p, model, out));
    EXPECT_TRUE(SamePixels(out, ReferenceRender(engraved, texture, p, model)));
}

/// A 5 × 5 darkening dot and a 3 × 3 one, both with every weight below 128.
DotModel FullDot(int reach) {
    DotModel m;
    m.reach = reach;
    // All rows are equal, so the outermost corner weight is 100 with reach 2 and 90 with reach 1.
    // Only the table and the reach are set, which is enough for full-level dots but not for
    // intermediate gray levels.
    for (auto& row : m.weights)
        row = {100, 90, 80, 90, 100};
    m.weights[2][2] = 10;
    return m;
}

// Takes blue, green, red, the order of Bgr. One colour everywhere means expected values don't
// depend on the position in the tile.
SurfaceTexture Flat(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    return PlainSurface(Bgr{b, g, r});
}

TEST(RenderSimulation, NoDotFiresOnTheBorderButBorderPixelsReceiveEffects) {
    const SurfaceTexture surface = Flat(200, 200, 200);
    ProcessParameters p;
    for (int reach : {1, 2}) {
        const int w = 9, h = 8;
        // Every position where a dot must not fire, one at a time.
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // On this 9 × 8 picture y may be 2 to 5 with either reach, and x may be 1 to 7
                // with reach 1 or 2 to 6 with reach 2.
                const bool allowed = x >= reach && x <= w - 1 - reach && y >= 2 && y <= h - 3;
                if (allowed)
                    continue;
                SCOPED_TRACE(::testing::Message() << "reach " << reach << " dot " << x << "," << y);
                const BitmapRecord engraved = OneBit(w, h, [&](int i, int j) {
                    return !(i == x && j == y);  // positive polarity: the one black dot fires
                });
                BitmapRecord out;
                ASSERT_TRUE(RenderSimulation(engraved, surface, p, FullDot(reach), out));
                // Every weight within reach is below 128 and would lower 200, so a single
                // forbidden dot that fired would show up in at least one pixel.
                for (int j = 0; j < h; ++j) {
                    for (int i = 0; i < w; ++i)
                        ASSERT_EQ(PixelAt(out, i, j), (Bgr{200, 200, 200})) << i << "," << j;
                }
            }
        }
        // The first allowed dot reaches the corner pixels (0, 0) with reach 2, (0, 1) with 1.
        const BitmapRecord engraved =
            OneBit(w, h, [&](int i, int j) { return !(i == reach && j == 2); });
        BitmapRecord out;
        ASSERT_TRUE(RenderSimulation(engraved, surface, p, FullDot(reach), out));
        const Bgr corner = PixelAt(out, 0, 2 - reach);
        const int weight = FullDot(reach).weights[2 - reach][2 - reach];
        // Reach 2 gives 200 × 100 ÷ 128 = 156, reach 1 gives 200 × 90 ÷ 128 = 140, and the centre
        // checked next gives 15.
        EXPECT_EQ(corner.blue, 200 * weight / 128) << "reach " << reach;
        EXPECT_EQ(PixelAt(out, reach, 2).red, 200 * 10 / 128);
    }
}

TEST(RenderSimulation, ReversePolarityFiresTheComplementaryDots) {
    std::mt19937 rng(99);
    // The pattern is drawn once and stored, because the picture and its inverse must be built from
    // the same bits.
    std::vector<bool> bits(23 * 17);
    // A vector of bool hands out temporary proxy objects, which a plain auto& could not bind to.
    for (auto&& b : bits)
        b = rng() % 2 == 0;
    auto bit = [&](int x, int y) { return bool(bits[static_cast<std::size_t>(y * 23 + x)]); };
    const BitmapRecord engraved = OneBit(23, 17, bit);
    const BitmapRecord inverted = OneBit(23, 17, [&](int x, int y) { return !bit(x, y); });
    SurfaceTexture surface = RandomTexture(rng);
    ProcessParameters positive;
    positive.markModel = 2;
    positive.markColours[0] = {10, 200, 30};
    ProcessParameters reverse = positive;
    reverse.polarity = 1;
    for (int reach : {1, 2}) {
        SCOPED_TRACE(reach);
        BitmapRecord a, b, same;
        ASSERT_TRUE(RenderSimulation(engraved, surface, reverse, FullDot(reach), a));
        ASSERT_TRUE(RenderSimulation(inverted, surface, positive, FullDot(reach), b));
        ASSERT_TRUE(RenderSimulation(engraved, surface, positive, FullDot(reach), same));
        for (int y = 0; y < 17; ++y) {
            for (int x = 0; x < 23; ++x)
                ASSERT_EQ(PixelAt(a, x, y), PixelAt(b, x, y)) << x << "," << y;
        }
        // If no dot fired at all, a and b would agree trivially. This shows that the marks are
        // really there and depend on the polarity.
        EXPECT_FALSE(SamePixels(a, same));
    }
}

// The last rows are rendered like every other row with either polarity and either reach: the
// plain surface where nothing fires, and the marks of the dots that reach them. (They were once
// a flat band of the mark colour with reverse polarity and 5 × 5 weights.)
TEST(RenderSimulation, LastRowsFollowTheEngraving) {
    const SurfaceTexture surface = Flat(50, 60, 70);
    // The dot sits at (4, 6). With reach 2 it touches rows 4 to 8, the last one included; with
    // reach 1 it stops at row 7, and row 8 must stay plain.
    const int w = 9, h = 9;
    // One dot in the last row that may fire (y = h − 3), in column 4.
    auto fires = [&](int x, int y) { return x == 4 && y == h - 3; };
    for (int polarity : {0, 1}) {
        for (int reach : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << "polarity " << polarity << " reach " << reach);
            ProcessParameters p;
            p.polarity = polarity;
            p.markModel = 2;
            p.markColours[0] = {1, 2, 3};
            const DotModel model = FullDot(reach);
            const BitmapRecord engraved = OneBit(w, h, [&](int x, int y) {
                // With polarity 1 only the dot's bit is set; with polarity 0 only the dot's bit is
                // clear. The same dot fires either way.
                return fires(x, y) == (polarity == 1);  // the bit that fires at this polarity
            });
            BitmapRecord out;
            ASSERT_TRUE(RenderSimulation(engraved, surface, p, model, out));
            for (int y = h - 4; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int dx = x - 4, dy = y - (h - 3);
                    Bgr want{50, 60, 70};
                    if (std::abs(dx) <= reach && std::abs(dy) <= reach) {
                        const int wt = model.weights[static_cast<std::size_t>(dy + 2)]
                                                    [static_cast<std::size_t>(dx + 2)];
                        // The mark is red 1, green 2, blue 3, so blue pairs with 3. At the centre,
                        // weight 10 gives blue (500 + 118 × 3) ÷ 128 = 6. All terms are positive,
                        // so integer division drops the fraction just as the rendering does.
                        want = Bgr{std::uint8_t((50 * wt + (128 - wt) * 3) / 128),
                                   std::uint8_t((60 * wt + (128 - wt) * 2) / 128),
                                   std::uint8_t((70 * wt + (128 - wt) * 1) / 128)};
                    }
                    ASSERT_EQ(PixelAt(out, x, y), want) << x << "," << y;
                }
            }
        }
    }
}

TEST(RenderSimulation, MarkModels) {
    const SurfaceTexture surface = Flat(200, 100, 0);
    // In a 5 × 5 picture with reach 2, (2, 2) is the only position that may fire, so exactly one
    // dot acts on the centre.
    const BitmapRecord oneDot = OneBit(5, 5, [](int x, int y) { return !(x == 2 && y == 2); });
    DotModel model = FullDot(2);
    // Half of 128, so plain darkening halves the channels: 200 becomes 100 and 100 becomes 50.
    model.weights[2][2] = 64;
    struct Case {
        const char* name;
        int markModel;
        Bgr centre;
    };
    const Case cases[] = {
        {"Darkening", 1, {100, 50, 0}},
        // (c × 64 + 64 × m) ÷ 128 with m = blue 40, green 20, red 10.
        {"ColouredMark", 2, {120, 60, 5}},
        {"OtherModelLeavesTheSurface", 0, {200, 100, 0}},
        {"ModelThreeLeavesTheSurface", 3, {200, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessParameters p;
        p.markModel = c.markModel;
        p.markColours[0] = {10, 20, 40};
        BitmapRecord out;
        ASSERT_TRUE(RenderSimulation(oneDot, surface, p, model, out));
        EXPECT_EQ(PixelAt(out, 2, 2), c.centre);
    }
}

TEST(RenderSimulation, ChannelsStayWithinRange) {
    const SurfaceTexture surface = Flat(250, 100, 3);
    const BitmapRecord oneDot = OneBit(5, 5, [](int x, int y) { return !(x == 2 && y == 2); });
    DotModel model = FullDot(2);
    model.weights[2][2] = 512;  // a negative darkness brightens
    ProcessParameters p;
    p.markModel = 2;
    // The mark's blue counts with factor 128 − 512 = −384. Blue first grows to 1000 and then loses
    // 765, so only the finished sum may be clamped; cutting 1000 to 255 beforehand would end at 0.
    p.markColours[0] = {0, 0, 255};  // red, green, blue
    BitmapRecord out;
    ASSERT_TRUE(RenderSimulation(oneDot, surface, p, model, out));
    // blue (250 × 512 − 384 × 255) ÷ 128 = 235; green 400 → 255; red 12 → 12.
    EXPECT_EQ(PixelAt(out, 2, 2), (Bgr{235, 255, 12}));
}

TEST(RenderSimulation, TintAppliesWithBothReaches) {
    const SurfaceTexture surface = Flat(100, 100, 100);
    ProcessParameters p;
    p.tintEnabled = 1;
    // The last three values act as percentages for red, green and blue, so gray 100 becomes red
    // 50, green 100, blue 150, which Bgr lists in reverse.
    p.tint = {0, 100, 50, 100, 150};
    // With positive polarity set bits don't fire, so the tint is seen without any marks.
    const BitmapRecord none = OneBit(6, 6, [](int, int) { return true; });
    for (int reach : {1, 2}) {
        BitmapRecord out;
        ASSERT_TRUE(RenderSimulation(none, surface, p, FullDot(reach), out));
        EXPECT_EQ(PixelAt(out, 3, 3), (Bgr{150, 100, 50})) << reach;
    }
}

TEST(RenderSimulation, GrayLevelsScaleTheDarkness) {
    DotModel model;
    model.reach = 1;
    model.darkness = 0.75;
    model.falloffH = {0, 0.5, 1, 0.5, 0};
    model.falloffV = {0, 0.5, 1, 0.5, 0};
    // The full-level table has to agree with the falloffs and the darkness, since full levels use
    // it directly while other levels are derived from the falloffs. The centre falloffs are 1, so
    // the centre weight depends on the darkness alone.
    model.weights = WeightsForDarkness(model, model.darkness);
    const SurfaceTexture surface = Flat(255, 255, 255);
    ProcessParameters p;
    struct Case {
        int polarity;
        std::uint8_t value;
        int centre;  // 255 × w ÷ 128, w = (1 − D × level ÷ 255) × 128 rounded half to even
    };
    const Case cases[] = {
        {0, 255, 255},  // level 0: nothing
        {0, 0, 63},     // full level: w = 32
        {0, 51, 101},   // level 204: D × 0.8 = 0.6, w = 51.2 → 51
        {0, 204, 217},  // level 51: w = 108.8 → 109
        {1, 0, 255},    // reverse: level = value
        {1, 255, 63},   // full level
        {1, 204, 101},  // level 204
        {2, 51, 101},   // any polarity but 1 is positive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "polarity " << c.polarity << " value " << int(c.value));
        p.polarity = c.polarity;
        const BitmapRecord engraved = Gray8(5, 5, [&](int x, int y) {
            // The background is level 0 for the polarity in use. Otherwise the neighbours at (1,
            // 2) and (3, 2), which may fire with reach 1, would darken the centre too.
            return x == 2 && y == 2 ? c.value : std::uint8_t(c.polarity == 1 ? 0 : 255);
        });
        BitmapRecord out;
        ASSERT_TRUE(RenderSimulation(engraved, surface, p, model, out));
        EXPECT_EQ(PixelAt(out, 2, 2).green, c.centre);
    }
}

TEST(RenderSimulation, FullGrayLevelsBehaveExactlyLikeBits) {
    std::mt19937 rng(3);
    std::vector<bool> bits(37 * 14);
    for (auto&& b : bits)
        b = rng() % 2 == 0;
    auto bit = [&](int x, int y) { return bool(bits[static_cast<std::size_t>(y * 37 + x)]); };
    const BitmapRecord oneBit = OneBit(37, 14, bit);
    // Set bits become 255 and clear bits 0, so each pixel has level 0 or 255 in both pictures and
    // no intermediate level is involved. The width of 37 also makes the 1-bit rows end in the
    // middle of a byte.
    const BitmapRecord gray =
        Gray8(37, 14, [&](int x, int y) { return std::uint8_t(bit(x, y) ? 255 : 0); });
    ProcessParameters p;
    p.markModel = 1;
    p.powerPercent = 100;
    p.responseTable[0] = 200;
    p.spotTable[0] = 1;
    const DotModel model = ComputeDotModel(p, {});
    // The comparison is meant for the 5 × 5 dot, so the test stops if the parameters above no
    // longer produce one.
    ASSERT_EQ(model.reach, 2);
    const SurfaceTexture surface = RandomTexture(rng);
    for (int polarity : {0, 1}) {
        SCOPED_TRACE(polarity);
        p.polarity = polarity;
        BitmapRecord a, b;
        ASSERT_TRUE(RenderSimulation(oneBit, surface, p, model, a));
        ASSERT_TRUE(RenderSimulation(gray, surface, p, model, b));
        EXPECT_TRUE(SamePixels(a, b));
    }
}

TEST(RenderSimulation, OutputLayout) {
    const BitmapRecord engraved = OneBit(
        7, 6, [](int, int) { return true; }, 254.4f);
    BitmapRecord out;
    ASSERT_TRUE(RenderSimulation(engraved, Flat(1, 2, 3), ProcessParameters{}, FullDot(2), out));
    EXPECT_EQ(out.BitsPerPixel(), 24);
    EXPECT_EQ(out.Width(), 7);
    EXPECT_EQ(out.Height(), 6);
    // Seven pixels take 21 bytes, and rows are padded to a multiple of 4, giving 24. Byte 21 is
    // the first padding byte, checked below.
    EXPECT_EQ(out.stride, 24u);
    EXPECT_EQ(out.DpiX(), engraved.DpiX());
    EXPECT_EQ(out.infoHeader.yPelsPerMeter, out.infoHeader.xPelsPerMeter);
    EXPECT_EQ(out.Row(0)[21], 0);  // padding
}

TEST(RenderSimulation, RefusesOtherImages) {
    BitmapRecord colour;
    ASSERT_TRUE(colour.Init(4, 4, 24, 300, 300));
    ASSERT_TRUE(colour.AllocatePixels());
    BitmapRecord noPixels;
    ASSERT_TRUE(noPixels.Init(4, 4, 1, 300, 300));
    BitmapRecord untouched;
    ASSERT_TRUE(untouched.Init(2, 2, 24, 300, 300));
    for (const BitmapRecord* r : {&colour, &noPixels}) {
        BitmapRecord out;
        // The output starts as a valid 2 × 2 record, so a refused call that had already set up the
        // 4 × 4 result would be noticed by its width.
        ASSERT_TRUE(out.Init(2, 2, 24, 300, 300));
        EXPECT_FALSE(RenderSimulation(*r, Flat(1, 2, 3), ProcessParameters{}, FullDot(2), out));
        EXPECT_EQ(out.Width(), 2);
        EXPECT_FALSE(Simulate(*r, ProcessParameters{}, SurfaceSources{}, out));
    }
}

// Every test gets its own fixture object, so it can change params or sources before calling Run
// without affecting other tests. The picture files live in the fixture's temporary directory, and
// the paths in sources point there.
class SimulateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::WriteTestPicture(dir.File("wood.bmp"));
        testing::WriteNoisePattern(dir.File("noise.bmp"),
                                   [](int x, int r) { return std::uint8_t((x * 11) ^ (r * 5)); });
        sources.materialImagePath = dir.File("wood.bmp");
        sources.noisePatternPath = dir.File("noise.bmp");
        params.powerPercent = 80;
        params.responseTable[0] = 250;
        params.spotTable[0] = 1;
        params.markModel = 1;
        params.surfaceColour = {60, 110, 170, 40, 30, 20};
    }
    BitmapRecord Run(const BitmapRecord& engraved) {
        BitmapRecord out;
        // A fatal assertion is not possible in a function that returns a value, so after a failure
        // the test goes on with whatever the output holds.
        EXPECT_TRUE(Simulate(engraved, params, sources, out));
        return out;
    }
    testing::TempDir dir;
    SurfaceSources sources;
    ProcessParameters params;
};

TEST_F(SimulateTest, PowerZeroGivesThePlainTiledSurface) {
    params.powerPercent = 0;
    // The picture contains both bit values, so the plain surface has to come from the zero power
    // and not from an engraving without firing dots.
    const BitmapRecord engraved = OneBit(600, 530, [](int x, int y) { return (x * y) % 3 == 0; });
    const BitmapRecord out = Run(engraved);
    const SurfaceTexture texture = *LoadMaterialSurface(sources.materialImagePath);
    // The samples lie on both sides of the tile seam at 512, in the border rows and columns, and
    // in the interior.
    for (int y : {0, 1, 2, 100, 511, 512, 513, 529}) {
        for (int x : {0, 1, 2, 300, 511, 512, 513, 599}) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            const PaletteEntry e = texture.palette[texture.Row(y % 512)[x % 512]];
            EXPECT_EQ(PixelAt(out, x, y), (Bgr{e.blue, e.green, e.red}));
        }
    }
    // Here 517 − 512 = 5 and 515 − 512 = 3, which checks the repeat within the output itself,
    // without the texture lookup.
    EXPECT_EQ(PixelAt(out, 5, 3), PixelAt(out, 517, 515));
}

TEST_F(SimulateTest, MaterialPictureSurfaceIsReproducible) {
    const BitmapRecord engraved = OneBit(40, 30, [](int x, int y) { return (x + y) % 4 != 0; });
    EXPECT_EQ(Run(engraved).pixels, Run(engraved).pixels);
}

TEST_F(SimulateTest, GeneratedSurfaceIsReproducibleUnderASeed) {
    params.surfaceSource = 1;
    const BitmapRecord engraved = OneBit(40, 30, [](int x, int y) { return (x + y) % 4 != 0; });
    // The first two runs share this seed, so Simulate has to start afresh from it on each call and
    // not continue an earlier random sequence.
    sources.surfaceSeed = 4;
    const BitmapRecord a = Run(engraved);
    const BitmapRecord again = Run(engraved);
    sources.surfaceSeed = 40000;
    const BitmapRecord other = Run(engraved);
    EXPECT_EQ(a.pixels, again.pixels);
    EXPECT_NE(a.pixels, other.pixels);
}

TEST_F(SimulateTest, DotsDarkenTheSurface) {
    const BitmapRecord blank = OneBit(20, 20, [](int, int) { return true; });
    // The only clear bit is at (10, 10), so one dot fires. Column 15 is five pixels away, beyond
    // the two a 5 × 5 dot can reach, and must match the blank run.
    const BitmapRecord dots = OneBit(20, 20, [](int x, int y) { return !(x == 10 && y == 10); });
    const BitmapRecord a = Run(blank);
    const BitmapRecord b = Run(dots);
    EXPECT_LT(PixelAt(b, 10, 10).green, PixelAt(a, 10, 10).green);
    EXPECT_EQ(PixelAt(b, 15, 10), PixelAt(a, 15, 10));
}

}  // namespace
}  // namespace halvorn
