// Writes the material surface pictures into the folder named on the command line:
// 512 × 512 8-bit palette BMPs (pixel data at 1078) that tile without seams.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/bitmap_record.h"
#include "tools/material_pictures/material_recipes.h"

namespace {

using halvorn::BitmapRecord;
using halvorn::PaletteEntry;
using halvorn::tools::MaterialRecipe;
using halvorn::tools::RampStop;

constexpr int kSize = 512;

// Blends linearly between the two stops around t. The ramp needs at least two stops with rising t.
// For stops at 0.45 (red 190) and 0.8 (red 164), t = 0.6 gives f = 0.43 and red 179.
PaletteEntry RampColour(const std::vector<RampStop>& ramp, double t) {
    std::size_t i = 1;
    while (i + 1 < ramp.size() && t > ramp[i].t)
        ++i;
    const RampStop& a = ramp[i - 1];
    const RampStop& b = ramp[i];
    // Clamping gives positions outside the ramp the colour of its first or last stop.
    const double f = std::clamp((t - a.t) / (b.t - a.t), 0.0, 1.0);
    auto mix = [&](int x, int y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * f));
    };
    return PaletteEntry{mix(a.blue, b.blue), mix(a.green, b.green), mix(a.red, b.red), 0};
}

// Samples the whole field before choosing any pixel value, because the stretch needs its
// distribution.
bool WritePicture(const MaterialRecipe& recipe, const std::string& path) {
    std::vector<double> field(static_cast<std::size_t>(kSize) * kSize);
    for (int r = 0; r < kSize; ++r) {
        for (int x = 0; x < kSize; ++x) {
            field[static_cast<std::size_t>(r) * kSize + x] =
                recipe.field(static_cast<double>(x) / kSize, static_cast<double>(r) / kSize);
        }
    }
    std::vector<double> sorted = field;
    std::sort(sorted.begin(), sorted.end());
    // With 262144 samples this skips 1310 at each end, so a few extreme values do not flatten the
    // contrast. Without stretch the field is taken as 0..1.
    const double low = recipe.stretch ? sorted[sorted.size() / 200] : 0.0;
    const double high = recipe.stretch ? sorted[sorted.size() - 1 - sorted.size() / 200] : 1.0;
    // A constant field would otherwise divide by zero.
    const double span = high > low ? high - low : 1.0;

    BitmapRecord picture;
    if (!picture.Init(kSize, kSize, 8, 250.0f, 250.0f) || !picture.AllocatePixels())
        return false;
    // The palette holds the ramp in 256 even steps, so a pixel is just its position on the ramp.
    for (int i = 0; i < 256; ++i)
        picture.palette[static_cast<std::size_t>(i)] = RampColour(recipe.ramp, i / 255.0);
    for (int r = 0; r < kSize; ++r) {
        std::uint8_t* row = picture.Row(r);
        for (int x = 0; x < kSize; ++x) {
            const double t = (field[static_cast<std::size_t>(r) * kSize + x] - low) / span;
            // Clamped before narrowing, since samples outside low..high give results outside a
            // byte.
            row[x] = static_cast<std::uint8_t>(std::clamp(std::lround(t * 255.0), 0L, 255L));
        }
    }
    return picture.SaveFile(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    // File names are appended directly, so the slash is needed. An empty name stays empty and does
    // not turn into the root folder.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const MaterialRecipe& recipe : halvorn::tools::MaterialRecipes()) {
        if (!WritePicture(recipe, folder + recipe.fileName)) {
            std::fprintf(stderr, "could not write %s%s\n", folder.c_str(), recipe.fileName.c_str());
            return 1;
        }
    }
    return 0;
}
