#include "calibration/card_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/tone_wedge.h"

namespace halvorn {

namespace {

/// The marker's 4 × 4 bits and one-cell border are 6 cells a side.
constexpr int kMarkerCells = 6;
/// Unburned room around a marker, in marker cells, so that the finder sees its border.
constexpr double kQuietCells = 1.5;

struct Px {
    double perMm;
    int operator()(double mm) const { return static_cast<int>(std::lround(mm * perMm)); }
};

/// Widths and heights in millimetres of the parts PlanCardLayout places.
struct Extent {
    double wedgeWidth;
    double solidsWidth;
    double blockHeight;
    double quiet;
    double strip;  ///< gap between the marker strips and the wedges
};

Extent Measure(const CardGeometry& g, int rowCount) {
    Extent e{};
    const int lines = (g.steps + g.columns - 1) / g.columns;
    e.wedgeWidth = g.columns * g.patchMm + (g.columns - 1) * g.gapMm;
    e.quiet = std::max(g.gapMm, kQuietCells * g.markerMm / kMarkerCells);
    e.solidsWidth = rowCount * g.markerMm + (rowCount - 1) * g.gapMm;
    e.blockHeight = lines * g.patchMm + (lines - 1) * g.gapMm;
    e.strip = std::max(g.gapMm, e.quiet);
    return e;
}

double ContentWidth(const CardGeometry& g, const Extent& e) {
    return std::max(e.wedgeWidth, 2.0 * g.markerMm + 2.0 * e.quiet + e.solidsWidth);
}

double ContentHeight(const CardGeometry& g, const Extent& e, int rowCount) {
    return 2.0 * g.markerMm + 2.0 * e.strip + rowCount * e.blockHeight +
           (rowCount - 1) * 2.0 * g.gapMm;
}

CardGeometry Scaled(CardGeometry g, double s) {
    g.patchMm *= s;
    g.gapMm *= s;
    g.markerMm *= s;
    g.marginMm *= s;
    return g;
}

}  // namespace

const CardPatch* CardLayout::WhiteReference() const {
    for (const CardPatch& p : patches) {
        if (p.role == PatchRole::WhiteReference)
            return &p;
    }
    return nullptr;
}

int InputGrayForBurn(int burn, int polarity) {
    burn = std::clamp(burn, 0, 255);
    return polarity == 1 ? burn : 255 - burn;
}

CardSizeMm CardSize(const CardGeometry& g, int rowCount) {
    const Extent e = Measure(g, rowCount);
    return CardSizeMm{ContentWidth(g, e) + 2.0 * (g.marginMm + g.padXMm),
                      ContentHeight(g, e, rowCount) + 2.0 * (g.marginMm + g.padYMm)};
}

std::optional<CardLayout> PlanCardLayout(const CardGeometry& g, float dpi,
                                         const std::vector<PowerRow>& rows, int polarity) {
    const int rowCount = static_cast<int>(rows.size());
    if (g.steps < 11 || g.columns < 1 || rowCount < 1 || rowCount > kMaxPowerRows || dpi <= 0.0f)
        return std::nullopt;
    const Px px{dpi / 25.4};
    const Extent e = Measure(g, rowCount);
    // The marker is a whole number of pixels per cell, so that its cells stay square.
    const int markerCell = std::max(0, px(g.markerMm) / kMarkerCells);
    const int marker = markerCell * kMarkerCells;
    const int patch = px(g.patchMm);
    const int gap = px(g.gapMm);
    if (markerCell < 2 || patch < 8 || gap < 1)
        return std::nullopt;

    CardLayout layout;
    layout.dpi = dpi;
    layout.steps = g.steps;
    layout.rows = rows;
    layout.params.polarity = polarity;
    const int left = px(g.marginMm + g.padXMm);
    const int top = px(g.marginMm + g.padYMm);
    const int contentWidth = std::max(px(ContentWidth(g, e)), 2 * marker + px(2.0 * e.quiet) + 1);
    layout.width = contentWidth + 2 * left;
    const int quiet = px(e.quiet);
    const int strip = px(e.strip);

    const int right = left + contentWidth - marker;  // x of the right-hand markers
    layout.markers.push_back({0, {left, top, marker, marker}});
    layout.markers.push_back({1, {right, top, marker, marker}});
    const int whiteX = left + marker + quiet;
    layout.patches.push_back(CardPatch{PatchRole::WhiteReference,
                                       0,
                                       0,
                                       layout.UnburnedGray(),
                                       {whiteX, top, right - quiet - whiteX, marker}});

    const std::vector<int> greys = WedgeGreys(g.steps);
    const int wedgeX = left + (contentWidth - px(e.wedgeWidth)) / 2;
    int y = top + marker + strip;
    for (int r = 0; r < rowCount; ++r) {
        for (int k = 0; k < g.steps; ++k) {
            const int burn = 255 - greys[static_cast<std::size_t>(k)];
            const CardRect rect{wedgeX + (k % g.columns) * (patch + gap),
                                y + (k / g.columns) * (patch + gap), patch, patch};
            layout.patches.push_back(
                CardPatch{PatchRole::Wedge, r, k, InputGrayForBurn(burn, polarity), rect});
        }
        y += px(e.blockHeight) + 2 * gap;
    }
    const int bottom = y - 2 * gap + strip;
    layout.markers.push_back({2, {right, bottom, marker, marker}});
    layout.markers.push_back({3, {left, bottom, marker, marker}});
    const int solidsWidth = rowCount * marker + (rowCount - 1) * gap;
    const int solidsX = left + (contentWidth - solidsWidth) / 2;
    for (int r = 0; r < rowCount; ++r) {
        layout.patches.push_back(CardPatch{PatchRole::Solid,
                                           r,
                                           0,
                                           InputGrayForBurn(255, polarity),
                                           {solidsX + r * (marker + gap), bottom, marker, marker}});
    }
    layout.height = bottom + marker + top;
    // Parts rounded to whole pixels one by one may leave the card a pixel short of its size.
    const CardSizeMm size = CardSize(g, rowCount);
    layout.width = std::max(layout.width, px(size.width));
    layout.height = std::max(layout.height, px(size.height));
    return layout;
}

std::optional<CardGeometry> GeometryForSize(CardSizeMm size, int rowCount, int steps,
                                            CardSizeMm* smallest) {
    CardGeometry best;
    double bestScale = 0.0;
    CardSizeMm bestUnit;
    for (int columns = 4; columns <= steps; ++columns) {
        CardGeometry g;
        g.steps = steps;
        g.columns = columns;
        const CardSizeMm unit = CardSize(g, rowCount);
        const double scale = std::min({size.width / unit.width, size.height / unit.height, 3.0});
        if (scale > bestScale) {
            bestScale = scale;
            bestUnit = unit;
            best = Scaled(g, scale);
        }
    }
    if (bestScale < 0.5) {
        if (smallest)
            *smallest = CardSizeMm{bestUnit.width * 0.5, bestUnit.height * 0.5};
        return std::nullopt;
    }
    const CardSizeMm used = CardSize(best, rowCount);
    best.padXMm = std::max(0.0, (size.width - used.width) / 2.0);
    best.padYMm = std::max(0.0, (size.height - used.height) / 2.0);
    return best;
}

std::uint64_t EngravedChecksum(const std::vector<std::uint8_t>& rows, std::size_t stride, int width,
                               int height) {
    std::uint64_t hash = 14695981039346656037ull;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            hash ^= row[x];
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

}  // namespace halvorn
