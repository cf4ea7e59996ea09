#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/surface_texture.h"

namespace halvorn {
namespace {

const char* const kPictures[] = {
    "cherry",
    "maple",
    "walnut",
    "alder",
    "birch_plywood",
    "bamboo",
    "mdf",
    "black_granite",
    "marble",
    "slate",
    "leather",
    "cork",
    "black_anodised_aluminium",
    "cast_acrylic",
    "glass",
    "ceramic_tile",
};

int Distance(const PaletteEntry& a, const PaletteEntry& b) {
    return std::abs(a.blue - b.blue) + std::abs(a.green - b.green) + std::abs(a.red - b.red);
}

/// Mean colour difference between texture columns a and b (or rows, when `rows`).
double MeanStep(const SurfaceTexture& t, int a, int b, bool rows) {
    long long sum = 0;
    for (int i = 0; i < kTextureSize; ++i) {
        const int ia = rows ? t.Row(a)[i] : t.Row(i)[a];
        const int ib = rows ? t.Row(b)[i] : t.Row(i)[b];
        sum += Distance(t.palette[static_cast<std::size_t>(ia)],
                        t.palette[static_cast<std::size_t>(ib)]);
    }
    return static_cast<double>(sum) / kTextureSize;
}

class MaterialPictureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MaterialPictureTest, IsAPaletteTextureThatTilesWithoutSeams) {
    const std::string path = std::string(HALVORN_STAGE_DIR) + "/MATERIAL/" + GetParam() + ".bmp";
    const auto texture = LoadMaterialSurface(path);
    ASSERT_TRUE(texture) << path;
    for (const bool rows : {false, true}) {
        SCOPED_TRACE(rows ? "rows" : "columns");
        // The step across the wrap-around must look like a step inside the picture: no larger
        // than the largest one there (a grain line or a strip edge may fall on the seam).
        double largest = 0.0;
        for (int i = 1; i < kTextureSize; ++i)
            largest = std::max(largest, MeanStep(*texture, i - 1, i, rows));
        const double seam = MeanStep(*texture, kTextureSize - 1, 0, rows);
        EXPECT_LE(seam, 1.1 * largest + 1.0) << "largest inside " << largest;
    }
    // Not a flat colour: a surface shows some structure.
    int lightest = 0, darkest = 255 * 3;
    for (std::uint8_t i : texture->indices) {
        const PaletteEntry& e = texture->palette[i];
        lightest = std::max(lightest, e.blue + e.green + e.red);
        darkest = std::min(darkest, e.blue + e.green + e.red);
    }
    EXPECT_GE(lightest - darkest, 15);
}

INSTANTIATE_TEST_SUITE_P(Shipped, MaterialPictureTest, ::testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace halvorn
