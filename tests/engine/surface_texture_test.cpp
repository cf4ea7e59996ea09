#include "engine/surface_texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "engine/byte_order.h"
#include "engine/classic_random.h"
#include "engine/surface_generated.h"
#include "engine/surface_source.h"
#include "simulation_fixtures.h"

namespace halvorn {
namespace {

using testing::PictureBytes;
using testing::TempDir;
using testing::TestIndex;
using testing::TestPaletteEntry;
using testing::WriteAll;

TEST(LoadMaterialSurface, KeepsPaletteAndRowsInFileOrder) {
    TempDir dir;
    const std::string path = dir.File("wood.bmp");
    testing::WriteTestPicture(path);
    const auto texture = LoadMaterialSurface(path);
    ASSERT_TRUE(texture);
    for (int i : {0, 1, 128, 255}) {
        const PaletteEntry want = TestPaletteEntry(i);
        const PaletteEntry got = texture->palette[static_cast<std::size_t>(i)];
        EXPECT_EQ(got.blue, want.blue);
        EXPECT_EQ(got.green, want.green);
        EXPECT_EQ(got.red, want.red);
    }
    for (int r : {0, 1, 300, 511}) {
        for (int x : {0, 5, 511})
            EXPECT_EQ(texture->Row(r)[x], TestIndex(x, r)) << x << "," << r;
    }
}

TEST(LoadMaterialSurface, RefusesFilesThatFailTheChecks) {
    const std::vector<std::uint8_t> good = PictureBytes(512, 512, TestPaletteEntry, TestIndex);
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"NotBM", [](auto& b) { b[1] = 'A'; }},
        {"PixelOffsetNot1078", [](auto& b) { PutLe32(b.data() + 10, 1074); }},
        {"FourBitsPerPixel", [](auto& b) { PutLe16(b.data() + 28, 4); }},
        {"OneIndexRowShort", [](auto& b) { b.resize(b.size() - 1); }},
        {"HeaderOnly", [](auto& b) { b.resize(1000); }},
        {"Empty", [](auto& b) { b.clear(); }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        WriteAll(dir.File("bad.bmp"), bytes);
        EXPECT_FALSE(LoadMaterialSurface(dir.File("bad.bmp")));
    }
    EXPECT_FALSE(LoadMaterialSurface(dir.File("missing.bmp")));
}

TEST(AverageSurfaceColour, RowsHundredToHundredFourColumns99To103RoundedHalfAway) {
    SurfaceTexture t;
    t.palette[1] = PaletteEntry{10, 20, 30, 0};
    t.palette[2] = PaletteEntry{11, 21, 31, 0};
    t.palette[3] = PaletteEntry{255, 255, 255, 0};
    for (int r = 0; r < kTextureSize; ++r) {
        for (int c = 0; c < kTextureSize; ++c)
            t.Row(r)[c] = 3;  // outside the window: white, must not count
    }
    // 13 of the 25 pixels at index 2: sums 263, 513, 763, ÷ 25 = 10.52, 20.52, 30.52.
    int n = 0;
    for (int r = 100; r <= 104; ++r) {
        for (int c = 99; c <= 103; ++c)
            t.Row(r)[c] = n++ < 13 ? 2 : 1;
    }
    EXPECT_EQ(AverageSurfaceColour(t), (Bgr{11, 21, 31}));
    // 12 of 25: 10.48 and so on.
    t.Row(102)[101] = 1;
    EXPECT_EQ(AverageSurfaceColour(t), (Bgr{10, 20, 30}));
}

TEST(TintedPalette, PercentsScaleAndOffset) {
    ProcessParameters p;
    p.tint = {10, 50, 100, 200, 20};  // offset 10, scale 50 %, red 100 %, green 200 %, blue 20 %
    const auto tinted = TintedPalette(p);
    struct Case {
        int i;
        Bgr want;
    };
    const Case cases[] = {
        {0, {10, 10, 10}},
        {100, {20, 110, 60}},   // blue 0.1 × 100 + 10, green 1.0 × 100 + 10, red 0.5 × 100 + 10
        {255, {35, 255, 137}},  // 0.1 × 255 + 10 = 35.5 truncated; 265 clamped; 137.5 truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(tinted[static_cast<std::size_t>(c.i)], c.want);
    }
    p.tint = {-20, 100, 100, 100, 100};
    EXPECT_EQ(TintedPalette(p)[5], (Bgr{0, 0, 0}));
    EXPECT_EQ(TintedPalette(p)[30], (Bgr{10, 10, 10}));
}

TEST(TextureColours, TintLooksUpEachChannelValue) {
    SurfaceTexture t;
    t.palette[7] = PaletteEntry{40, 80, 120, 0};
    ProcessParameters p;
    p.tint = {0, 100, 50, 100, 200};  // red halves, green stays, blue doubles
    p.tintEnabled = 0;
    EXPECT_EQ(TextureColours(t, p)[7], (Bgr{40, 80, 120}));
    p.tintEnabled = 1;
    EXPECT_EQ(TextureColours(t, p)[7], (Bgr{80, 80, 60}));
}

TEST(ClassicRandom, KnownSequence) {
    ClassicRandom one(1);
    EXPECT_EQ(one.Next(), 41);
    EXPECT_EQ(one.Next(), 18467);
    EXPECT_EQ(one.Next(), 6334);
    ClassicRandom big(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        const int v = big.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kClassicRandomMax);
    }
}

TEST(GeneratedSurfaceRows, ScaledDrawsOfTheGenerator) {
    // 41, 18467, 6334 ÷ 32767 × 255 = 0.32, 143.7, 49.3.
    EXPECT_EQ(GeneratedSurfaceRows(1), (std::array<int, 3>{0, 143, 49}));
    for (std::uint32_t seed : {0u, 7u, 123456789u, 0xFFFFFFFFu}) {
        for (int row : GeneratedSurfaceRows(seed)) {
            EXPECT_GE(row, 0);
            EXPECT_LE(row, 255);
        }
    }
}

NoisePattern PatternOf(std::uint8_t (*f)(int x, int r)) {
    NoisePattern pattern;
    for (int r = 0; r < kNoisePatternSize; ++r) {
        for (int x = 0; x < kNoisePatternSize; ++x)
            pattern.bytes[static_cast<std::size_t>(r * kNoisePatternSize + x)] = f(x, r);
    }
    return pattern;
}

TEST(GenerateSurface, PaletteFromThePatternRowsOfTheSeed) {
    // Pattern value = row number, so each channel's value tells which row it came from.
    const NoisePattern pattern = PatternOf([](int, int r) { return std::uint8_t(r); });
    ProcessParameters p;
    p.surfaceColour = {};
    p.surfaceColour[0] = 100.4f;  // blue base rounds to 100
    p.surfaceColour[1] = 50.5f;   // green base rounds to 51
    p.surfaceColour[2] = 200.0f;
    p.surfaceColour[3] = 255.0f;  // blue spread: 2 × value − 255
    p.surfaceColour[4] = 0.0f;
    p.surfaceColour[5] = 127.5f;                              // red spread: value − 127.5
    const SurfaceTexture t = GenerateSurface(p, pattern, 1);  // rows 0, 143, 49
    for (int i : {0, 9, 255}) {
        const PaletteEntry e = t.palette[static_cast<std::size_t>(i)];
        EXPECT_EQ(e.blue, 0);    // 2 × 0 − 255 + 100 clamped
        EXPECT_EQ(e.green, 51);  // spread 0
        EXPECT_EQ(e.red, 122);   // 49 − 127.5 + 200 = 121.5, half away from zero
        EXPECT_EQ(e.reserved, 0);
    }
}

TEST(GenerateSurface, IndicesMirrorTheRightHalfAndRepeatRows) {
    const NoisePattern pattern = PatternOf([](int x, int r) { return std::uint8_t(x ^ (r * 3)); });
    const SurfaceTexture t = GenerateSurface(ProcessParameters{}, pattern, 5);
    for (int r : {0, 1, 200, 255}) {
        for (int j : {0, 1, 100, 255}) {
            SCOPED_TRACE(::testing::Message() << "row " << r << " byte " << j);
            const std::uint8_t want = pattern.Row(r)[j];
            EXPECT_EQ(t.Row(r)[j], want);
            EXPECT_EQ(t.Row(r)[511 - j], want);
            EXPECT_EQ(t.Row(r + 256)[j], want);
            EXPECT_EQ(t.Row(r + 256)[511 - j], want);
        }
    }
}

TEST(GenerateSurface, ClampsAndSurvivesNonNumbers) {
    const NoisePattern pattern = PatternOf([](int x, int) { return std::uint8_t(x); });
    ProcessParameters p;
    p.surfaceColour[0] = std::numeric_limits<float>::quiet_NaN();
    p.surfaceColour[1] = 1e30f;
    p.surfaceColour[2] = -1e30f;
    const SurfaceTexture t = GenerateSurface(p, pattern, 3);
    EXPECT_EQ(t.palette[10].blue, 0);
    EXPECT_EQ(t.palette[10].green, 255);
    EXPECT_EQ(t.palette[10].red, 0);
}

class MakeSurfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::WriteTestPicture(dir.File("wood.bmp"));
        testing::WriteNoisePattern(dir.File("noise.bmp"),
                                   [](int x, int r) { return std::uint8_t(x * 7 + r * 13); });
        sources.materialImagePath = dir.File("wood.bmp");
        sources.noisePatternPath = dir.File("noise.bmp");
        params.surfaceColour[0] = 90;
        params.surfaceColour[1] = 120;
        params.surfaceColour[2] = 160;
        params.surfaceColour[3] = 30;
        params.surfaceColour[4] = 20;
        params.surfaceColour[5] = 10;
    }
    static bool Plain(const SurfaceTexture& t, Bgr colour) {
        for (std::uint8_t i : t.indices) {
            const PaletteEntry& e = t.palette[i];
            if (e.blue != colour.blue || e.green != colour.green || e.red != colour.red)
                return false;
        }
        return true;
    }
    TempDir dir;
    SurfaceSources sources;
    ProcessParameters params;
};

TEST_F(MakeSurfaceTest, MaterialPictureIsTheSameEveryTime) {
    params.surfaceSource = 0;
    const SurfaceTexture a = MakeSurface(params, sources);
    const SurfaceTexture b = MakeSurface(params, sources);
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(a.indices[3], TestIndex(3, 0));
    EXPECT_EQ(a.palette[200].red, TestPaletteEntry(200).red);
}

TEST_F(MakeSurfaceTest, PlainSurfacesAndFallbacks) {
    struct Case {
        const char* name;
        int surfaceSource;
        int imageType;
        std::string picture;
        std::string pattern;
        Bgr want;
    };
    const std::string missing = dir.File("missing.bmp");
    const Case cases[] = {
        // Image types 1 and 2 never read the picture, even a valid one.
        {"WhiteImageType", 0, 1, sources.materialImagePath, "", {255, 255, 255}},
        {"BlackImageType", 0, 2, sources.materialImagePath, "", {0, 0, 0}},
        {"MissingPictureIsMidGray", 0, 0, missing, "", kNeutralSurface},
        {"PatternFileAsPictureFailsTheSize", 0, 0, sources.noisePatternPath, "", kNeutralSurface},
        {"MissingPatternIsTheBaseColour", 1, 0, "", missing, {90, 120, 160}},
        {"ImageTypeDoesNotApplyToGenerated", 1, 1, "", missing, {90, 120, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        params.surfaceSource = c.surfaceSource;
        SurfaceSources s = sources;
        s.materialImageType = c.imageType;
        s.materialImagePath = c.picture;
        s.noisePatternPath = c.pattern;
        EXPECT_TRUE(Plain(MakeSurface(params, s), c.want));
    }
}

TEST_F(MakeSurfaceTest, GeneratedSurfaceFollowsTheSeed) {
    params.surfaceSource = 1;
    sources.surfaceSeed = 11;
    const SurfaceTexture a = MakeSurface(params, sources);
    const SurfaceTexture again = MakeSurface(params, sources);
    sources.surfaceSeed = 12345;
    const SurfaceTexture other = MakeSurface(params, sources);
    EXPECT_EQ(a.indices, again.indices);
    EXPECT_EQ(0, std::memcmp(a.palette.data(), again.palette.data(), sizeof a.palette));
    EXPECT_NE(0, std::memcmp(a.palette.data(), other.palette.data(), sizeof a.palette));
    EXPECT_EQ(a.indices, other.indices);  // the indices come from the pattern alone
    EXPECT_FALSE(Plain(a, {90, 120, 160}));
}

}  // namespace
}  // namespace halvorn
