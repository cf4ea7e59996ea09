#include "tools/material_pictures/material_recipes.h"

#include <algorithm>
#include <cmath>

#include "tools/material_pictures/periodic_noise.h"

namespace halvorn::tools {

namespace {

double Fract(double x) {
    return x - std::floor(x);
}

double SmoothStep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

/// Distance between two positions on the unit circle.
double WrappedDistance(double a, double b) {
    const double d = std::fabs(Fract(a) - Fract(b));
    return std::min(d, 1.0 - d);
}

/// Wood seen on a board: growth rings run along v (vertically in the picture), wandering
/// with low-frequency noise. Across each ring the wood darkens slowly from the light
/// earlywood to the latewood and turns light again at the next ring (a sawtooth), each ring
/// with its own strength; fibre streaks and pore dashes run along the grain.
struct WoodGrain {
    int rings = 24;        ///< rings across the picture (integer: the pattern must repeat)
    double wander = 0.35;  ///< how far the rings wander, in picture widths
    int wanderFx = 2;      ///< wander frequencies across and along the grain
    int wanderFy = 1;
    double sharpness = 3.0;   ///< power of the sawtooth: larger = thinner latewood
    double late = 1.0;        ///< strength of the latewood
    double ringSpread = 0.6;  ///< how much the rings differ from each other in strength
    double fibres = 0.25;     ///< strength of the fine fibre streaks
    double mottle = 0.15;     ///< broad light and dark patches
    double pores = 0.0;       ///< strength of small dark pore dashes
    double release = 0.05;    ///< part of a ring over which the latewood turns light again
    std::uint32_t seed = 1;

    double operator()(double u, double v) const {
        const double w = wander * FractalNoise(u, v, wanderFx, wanderFy, 3, 0.4, seed);
        const double position = rings * (u + w);
        const double index = std::floor(position);
        const double f = position - index;
        const long long wrapped = static_cast<long long>(index) % rings;
        const auto ring = static_cast<std::uint32_t>(wrapped < 0 ? wrapped + rings : wrapped);
        const double strength = 1.0 - ringSpread * HashUnit(ring, 0, seed + 3u);
        const double edge = 1.0 - SmoothStep(1.0 - release, 1.0, f);  // back to earlywood
        double t = late * strength * std::pow(f, sharpness) * edge;
        t += fibres * FractalNoise(u, v, 128, 4, 3, 0.6, seed + 11u);
        t += mottle * FractalNoise(u, v, 3, 2, 3, 0.5, seed + 23u);
        if (pores > 0.0) {
            const double p = FractalNoise(u, v, 192, 12, 2, 0.5, seed + 37u);
            t += pores * SmoothStep(0.35, 0.7, p);
        }
        return t;
    }
};

double Bamboo(double u, double v) {
    constexpr int kStrips = 8;
    const int strip = static_cast<int>(std::floor(Fract(u) * kStrips));
    const double inStrip = Fract(u) * kStrips - strip;  // 0..1 across the strip
    const double tone = HashUnit(static_cast<std::uint32_t>(strip), 0, 71u);
    double t = 0.25 * tone;
    // Glue line between strips, and slightly darker strip edges.
    const double edgePx = std::min(inStrip, 1.0 - inStrip) * (512.0 / kStrips);
    t += 0.9 * (1.0 - SmoothStep(0.0, 1.6, edgePx));
    t += 0.12 * (1.0 - SmoothStep(0.0, 9.0, edgePx));
    // Long fibres.
    t += 0.18 * FractalNoise(u, v, 128, 4, 3, 0.6, 72u);
    t += 0.06 * FractalNoise(u, v, 8, 4, 2, 0.5, 73u);
    // One node per strip, each at its own height: a dark ridge with a soft halo.
    const double node = HashUnit(static_cast<std::uint32_t>(strip), 1, 74u);
    const double wave = 0.01 * std::sin(inStrip * 3.14159265);
    const double nodePx = WrappedDistance(v + wave, node) * 512.0;
    t += 0.75 * (1.0 - SmoothStep(0.0, 2.5, nodePx));
    t += 0.25 * (1.0 - SmoothStep(2.0, 14.0, nodePx));
    return t;
}

double Mdf(double u, double v) {
    return 0.55 * FractalNoise(u, v, 128, 128, 2, 0.6, 81u) +
           0.30 * FractalNoise(u, v, 16, 16, 3, 0.5, 82u) +
           0.15 * FractalNoise(u, v, 4, 4, 2, 0.5, 83u);
}

double BlackGranite(double u, double v) {
    // Interlocking crystals: mostly black and dark gray, some mid gray, a few white.
    const double warpU = u + 0.003 * FractalNoise(u, v, 32, 32, 2, 0.5, 90u);
    const CellDistances grains = CellNoise(warpU, v, 112, 92u);
    const double pick = HashUnit(grains.cell, 0, 93u);
    const double cluster = FractalNoise(u, v, 6, 6, 3, 0.5, 94u);
    double tone = 0.12 * HashUnit(grains.cell, 1, 95u);
    if (pick > 0.965 - 0.03 * cluster)
        tone = 0.75 + 0.25 * HashUnit(grains.cell, 2, 96u);
    else if (pick > 0.7 - 0.1 * cluster)
        tone = 0.2 + 0.3 * HashUnit(grains.cell, 2, 96u);
    const double boundary = 1.0 - SmoothStep(0.0, 0.08, grains.second - grains.nearest);
    const double sparkle = FractalNoise(u, v, 256, 256, 1, 0.5, 97u);
    return tone * (1.0 - 0.5 * boundary) + 0.05 * sparkle;
}

double Marble(double u, double v) {
    // Veins: level lines of a turbulent diagonal wave, thin and sharp, with fainter branches.
    const double turbulence = FractalNoise(u, v, 3, 3, 6, 0.55, 101u);
    const double wave = std::sin(6.2831853 * (2.0 * u + 1.0 * v) + 7.0 * turbulence);
    const double vein = std::pow(1.0 - std::fabs(wave), 10.0);
    const double branches = FractalNoise(u, v, 6, 6, 5, 0.55, 102u);
    const double branch = std::pow(1.0 - std::fabs(branches), 24.0);
    const double cloud = FractalNoise(u, v, 4, 4, 4, 0.5, 103u);
    return 0.9 * vein + 0.45 * branch + 0.12 * cloud;
}

double Slate(double u, double v) {
    // Cleavage layers: streaks along u, with some ridges and a dull mottle.
    const double layers = FractalNoise(u, v, 2, 48, 4, 0.55, 111u);
    const double ridges = 1.0 - std::fabs(FractalNoise(u, v, 4, 24, 3, 0.5, 112u));
    const double grain = FractalNoise(u, v, 128, 128, 2, 0.5, 113u);
    const double mottle = FractalNoise(u, v, 4, 4, 3, 0.5, 114u);
    return 0.45 * layers + 0.25 * ridges * ridges + 0.12 * grain + 0.3 * mottle;
}

/// Height of the pebbled leather surface: soft domes separated by creases.
double LeatherHeight(double u, double v) {
    const double warpU = u + 0.006 * FractalNoise(u, v, 8, 8, 2, 0.5, 121u);
    const double warpV = v + 0.006 * FractalNoise(u, v, 8, 8, 2, 0.5, 122u);
    const CellDistances cells = CellNoise(warpU, warpV, 56, 123u);
    const double dome = SmoothStep(0.0, 0.35, cells.second - cells.nearest);
    const double fine = FractalNoise(u, v, 160, 160, 2, 0.5, 125u);
    return dome + 0.15 * fine;
}

double Leather(double u, double v) {
    // Lit from the upper left: the slope of the surface shades each pebble.
    constexpr double kStep = 1.0 / 512.0;
    const double h = LeatherHeight(u, v);
    const double slope = h - LeatherHeight(u + kStep, v - kStep);
    const double patches = FractalNoise(u, v, 4, 4, 3, 0.5, 126u);
    return 0.55 * (1.0 - h) - 1.2 * slope + 0.3 * patches;
}

double Cork(double u, double v) {
    // Pressed granules of different shades, dark gaps between them and dark pits.
    const CellDistances granules = CellNoise(u, v, 48, 131u);
    const double shade = HashUnit(granules.cell, 0, 132u);
    const double gap = 1.0 - SmoothStep(0.0, 0.12, granules.second - granules.nearest);
    const CellDistances fine = CellNoise(u, v, 128, 133u);
    const double fineShade = HashUnit(fine.cell, 0, 134u);
    const CellDistances pits = CellNoise(u, v, 64, 135u);
    const double pit =
        HashUnit(pits.cell, 0, 136u) > 0.8 ? SmoothStep(0.3, 0.08, pits.nearest) : 0.0;
    return 0.5 * shade + 0.25 * fineShade + 0.45 * gap + 0.8 * pit +
           0.1 * FractalNoise(u, v, 96, 96, 2, 0.5, 137u);
}

double BrushedAluminium(double u, double v) {
    // Fine brushing lines along u and a faint sheen across the sheet.
    const double lines = FractalNoise(u, v, 4, 256, 2, 0.6, 141u);
    const double streaks = FractalNoise(u, v, 2, 64, 3, 0.5, 142u);
    const double sheen = FractalNoise(u, v, 1, 1, 2, 0.5, 143u);
    return 0.4 * lines + 0.35 * streaks + 0.5 * sheen;
}

double CastAcrylic(double u, double v) {
    // A glossy sheet: one broad, soft reflection and a faint unevenness.
    const double along = u + v + 0.08 * FractalNoise(u, v, 2, 2, 3, 0.5, 151u);
    const double reflection = std::pow(0.5 + 0.5 * std::cos(6.2831853 * along), 6.0);
    return 0.6 * reflection + 0.15 * FractalNoise(u, v, 2, 2, 3, 0.5, 152u) +
           0.015 * FractalNoise(u, v, 128, 128, 1, 0.5, 153u);
}

double Glass(double u, double v) {
    // Clear glass over a light ground: faint ripples and a soft cast from the edges.
    const double ripples = FractalNoise(u, v, 6, 2, 3, 0.5, 161u);
    const double cast = FractalNoise(u, v, 1, 1, 2, 0.5, 162u);
    const double highlight = std::pow(std::max(0.0, std::sin(6.2831853 * (2.0 * u - v))), 30.0);
    return 0.4 * ripples + 0.5 * cast - 0.25 * highlight;
}

double CeramicTile(double u, double v) {
    // Glazed white: a faint cloudy mottle, a fine orange-peel and rare tiny specks.
    const double cloud = FractalNoise(u, v, 3, 3, 4, 0.5, 171u);
    const double peel = FractalNoise(u, v, 96, 96, 2, 0.5, 172u);
    const CellDistances specks = CellNoise(u, v, 48, 173u);
    const double speck =
        HashUnit(specks.cell, 0, 174u) > 0.85 ? SmoothStep(0.07, 0.02, specks.nearest) : 0.0;
    return 0.3 + 0.2 * cloud + 0.04 * peel + 0.7 * speck;
}

}  // namespace

std::vector<MaterialRecipe> MaterialRecipes() {
    std::vector<MaterialRecipe> r;

    WoodGrain cherry;
    cherry.rings = 22;
    cherry.wander = 0.05;
    cherry.sharpness = 4.0;
    cherry.late = 0.45;
    cherry.fibres = 0.16;
    cherry.mottle = 0.2;
    cherry.seed = 11u;
    r.push_back(
        {"cherry.bmp",
         "cherry with light vertical grain: warm reddish brown",
         {{0.0, 206, 134, 98}, {0.45, 190, 114, 80}, {0.8, 164, 92, 64}, {1.0, 128, 66, 44}},
         cherry});

    WoodGrain maple;
    maple.rings = 18;
    maple.wander = 0.04;
    maple.sharpness = 5.0;
    maple.late = 0.3;
    maple.fibres = 0.2;
    maple.mottle = 0.25;
    maple.seed = 12u;
    r.push_back({"maple.bmp",
                 "hard maple: pale cream with faint fine grain",
                 {{0.0, 240, 224, 192}, {0.5, 228, 206, 168}, {1.0, 206, 176, 132}},
                 maple});

    WoodGrain walnut;
    walnut.rings = 14;
    walnut.wander = 0.09;
    walnut.wanderFx = 2;
    walnut.wanderFy = 2;
    walnut.sharpness = 3.0;
    walnut.late = 0.7;
    walnut.release = 0.12;
    walnut.fibres = 0.25;
    walnut.mottle = 0.3;
    walnut.pores = 0.2;
    walnut.seed = 13u;
    r.push_back({"walnut.bmp",
                 "black walnut: dark chocolate brown with strong darker grain",
                 {{0.0, 130, 94, 66}, {0.45, 104, 72, 50}, {0.8, 76, 52, 36}, {1.0, 50, 33, 23}},
                 walnut});

    WoodGrain alder;
    alder.rings = 20;
    alder.wander = 0.05;
    alder.sharpness = 3.0;
    alder.late = 0.35;
    alder.fibres = 0.18;
    alder.mottle = 0.22;
    alder.pores = 0.3;
    alder.seed = 14u;
    r.push_back({"alder.bmp",
                 "red alder: light reddish tan, subtle grain with small pore flecks",
                 {{0.0, 222, 170, 128}, {0.5, 206, 150, 108}, {1.0, 170, 114, 78}},
                 alder});

    WoodGrain birch;
    birch.rings = 10;
    birch.wander = 0.1;
    birch.wanderFx = 2;
    birch.wanderFy = 2;
    birch.sharpness = 2.5;
    birch.late = 0.4;
    birch.release = 0.15;
    birch.ringSpread = 0.7;
    birch.fibres = 0.15;
    birch.mottle = 0.25;
    birch.seed = 15u;
    r.push_back({"birch_plywood.bmp",
                 "birch plywood face veneer: pale yellowish with broad wavy rotary-cut grain",
                 {{0.0, 236, 214, 172}, {0.5, 224, 196, 150}, {1.0, 196, 160, 112}},
                 birch});

    r.push_back(
        {"bamboo.bmp",
         "bamboo board: vertical strips of straw colour with glue lines and nodes",
         {{0.0, 226, 194, 136}, {0.35, 210, 172, 112}, {0.7, 176, 134, 80}, {1.0, 120, 84, 44}},
         Bamboo});

    r.push_back({"mdf.bmp",
                 "MDF: even light brown with a fine fibrous speckle",
                 {{0.0, 196, 156, 112}, {0.5, 178, 136, 94}, {1.0, 150, 110, 74}},
                 Mdf});

    r.push_back({"black_granite.bmp",
                 "black granite: near-black with gray and white crystal speckles",
                 {{0.0, 14, 14, 16},
                  {0.35, 34, 34, 38},
                  {0.6, 70, 70, 74},
                  {0.8, 150, 150, 152},
                  {1.0, 226, 226, 224}},
                 BlackGranite});

    r.push_back(
        {"marble.bmp",
         "white marble with soft gray veins",
         {{0.0, 240, 238, 232}, {0.35, 226, 224, 220}, {0.7, 168, 168, 170}, {1.0, 110, 112, 118}},
         Marble});

    r.push_back({"slate.bmp",
                 "slate: dark blue-gray with layered cleavage streaks",
                 {{0.0, 50, 54, 62}, {0.5, 76, 82, 92}, {1.0, 112, 118, 128}},
                 Slate});

    r.push_back({"leather.bmp",
                 "brown leather with a pebbled grain",
                 {{0.0, 160, 102, 62}, {0.5, 128, 78, 46}, {0.8, 96, 56, 32}, {1.0, 64, 36, 20}},
                 Leather});

    r.push_back(
        {"cork.bmp",
         "cork sheet: tan granules of mixed shades with dark pits",
         {{0.0, 214, 170, 120}, {0.4, 188, 140, 92}, {0.7, 150, 104, 64}, {1.0, 88, 56, 32}},
         Cork});

    r.push_back({"black_anodised_aluminium.bmp",
                 "black anodised aluminium: near-black with fine horizontal brushing",
                 {{0.0, 18, 18, 20}, {0.5, 32, 32, 36}, {1.0, 58, 58, 64}},
                 BrushedAluminium});

    r.push_back({"cast_acrylic.bmp",
                 "cast acrylic, glossy black, with soft broad reflections",
                 {{0.0, 10, 10, 12}, {0.6, 24, 24, 28}, {1.0, 70, 72, 78}},
                 CastAcrylic});

    r.push_back({"glass.bmp",
                 "clear glass over a light ground: pale green-gray, faint ripples",
                 {{0.0, 222, 234, 230}, {0.5, 196, 214, 208}, {1.0, 160, 184, 178}},
                 Glass});

    r.push_back(
        {"ceramic_tile.bmp",
         "glazed white ceramic tile with faint mottling and specks",
         {{0.0, 246, 244, 238}, {0.6, 232, 230, 222}, {0.85, 210, 206, 198}, {1.0, 150, 144, 136}},
         CeramicTile,
         false});
    return r;
}

}  // namespace halvorn::tools
