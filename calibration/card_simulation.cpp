#include "calibration/card_simulation.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/bitmap_record.h"
#include "engine/simulation.h"
#include "engine/surface_source.h"

namespace halvorn {

namespace {

/// Pixels of engraving taken around a rectangle: a dot two pixels away still reaches it, and
/// the simulation fires no dot within two pixels of an image's edge.
constexpr int kHalo = 4;

}  // namespace

struct CardSimulator::Crop {
    CardRect area;  ///< the rectangle with its halo, clipped to the card
    BitmapRecord engraved;
    SurfaceTexture texture;
};

CardSimulator::CardSimulator(const EngravedCard& card, SurfaceTexture texture)
    : card_(card), texture_(std::move(texture)), average_(AverageSurfaceColour(texture_)) {}

const CardSimulator::Crop& CardSimulator::CropFor(CardRect rect) const {
    for (const auto& [r, crop] : crops_) {
        if (r == rect)
            return *crop;
    }
    auto crop = std::make_shared<Crop>();
    const int x0 = std::max(0, rect.x - kHalo);
    const int y0 = std::max(0, rect.y - kHalo);
    const int x1 = std::min(card_.width, rect.x + rect.width + kHalo);
    const int y1 = std::min(card_.height, rect.y + rect.height + kHalo);
    crop->area = CardRect{x0, y0, x1 - x0, y1 - y0};
    BitmapRecord& e = crop->engraved;
    e.Init(crop->area.width, crop->area.height, card_.oneBit ? 1 : 8, card_.dpi, card_.dpi);
    e.AllocatePixels();
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* source = card_.rows.data() + static_cast<std::size_t>(y) * card_.width;
        std::uint8_t* row = e.Row(y1 - 1 - y);
        for (int x = x0; x < x1; ++x) {
            if (card_.oneBit) {
                if (source[x] >= 128)
                    row[(x - x0) >> 3] |= static_cast<std::uint8_t>(0x80 >> ((x - x0) & 7));
            } else {
                row[x - x0] = source[x];
            }
        }
    }
    // Texture pixel (x mod 512, y mod 512) of the card is pixel (x − x0, y − y0) of the crop.
    for (int r = 0; r < kTextureSize; ++r) {
        const std::uint8_t* from = texture_.Row((r + y0) % kTextureSize);
        std::uint8_t* to = crop->texture.Row(r);
        for (int c = 0; c < kTextureSize; ++c)
            to[c] = from[(c + x0) % kTextureSize];
    }
    crop->texture.palette = texture_.palette;
    crops_.emplace_back(rect, crop);
    return *crops_.back().second;
}

BgrImage CardSimulator::Render(const ProcessParameters& params, const DotModel& model,
                               CardRect rect) const {
    const Crop& crop = CropFor(rect);
    BitmapRecord simulated;
    BgrImage image;
    image.width = rect.width;
    image.height = rect.height;
    image.pixels.assign(static_cast<std::size_t>(rect.width) * rect.height * 3, 0);
    if (!RenderSimulation(crop.engraved, crop.texture, params, model, simulated))
        return image;
    const int h = crop.area.height;
    for (int y = 0; y < rect.height; ++y) {
        const int cy = rect.y - crop.area.y + y;
        const std::uint8_t* from = simulated.Row(h - 1 - cy) + 3 * (rect.x - crop.area.x);
        std::memcpy(image.Row(y), from, static_cast<std::size_t>(rect.width) * 3);
    }
    return image;
}

BgrImage CardSimulator::Render(const ProcessParameters& params, CardRect rect) const {
    return Render(params, ComputeDotModel(params, average_), rect);
}

ProcessParameters ParametersForRow(const ProcessParameters& params, const CardLayout& layout,
                                   int row) {
    ProcessParameters p = params;
    if (row >= 0 && row < static_cast<int>(layout.rows.size())) {
        p.powerPercent = layout.rows[static_cast<std::size_t>(row)].powerPercent;
        p.speedPercent = layout.rows[static_cast<std::size_t>(row)].speedPercent;
    }
    return p;
}

namespace {

void Paste(BgrImage& into, const BgrImage& part, CardRect at) {
    for (int y = 0; y < at.height; ++y)
        std::memcpy(into.Row(at.y + y) + 3 * at.x, part.Row(y),
                    static_cast<std::size_t>(at.width) * 3);
}

}  // namespace

CardRect RowArea(const CardLayout& layout, int row, PatchRole role) {
    int x0 = layout.width, y0 = layout.height, x1 = 0, y1 = 0;
    for (const CardPatch& p : layout.patches) {
        if (p.row != row || p.role != role)
            continue;
        x0 = std::min(x0, p.rect.x);
        y0 = std::min(y0, p.rect.y);
        x1 = std::max(x1, p.rect.x + p.rect.width);
        y1 = std::max(y1, p.rect.y + p.rect.height);
    }
    if (x1 <= x0 || y1 <= y0)
        return CardRect{};
    const int grow = std::max(1, static_cast<int>(layout.dpi / 25.4 * 0.5));
    x0 = std::max(0, x0 - grow);
    y0 = std::max(0, y0 - grow);
    x1 = std::min(layout.width, x1 + grow);
    y1 = std::min(layout.height, y1 + grow);
    return CardRect{x0, y0, x1 - x0, y1 - y0};
}

BgrImage SimulateCard(const CardSimulator& simulator, const CardLayout& layout,
                      const ProcessParameters& params) {
    const CardRect whole{0, 0, layout.width, layout.height};
    BgrImage card = simulator.Render(ParametersForRow(params, layout, 0), whole);
    for (int row = 1; row < static_cast<int>(layout.rows.size()); ++row) {
        const ProcessParameters p = ParametersForRow(params, layout, row);
        for (const PatchRole role : {PatchRole::Wedge, PatchRole::Solid}) {
            const CardRect at = RowArea(layout, row, role);
            if (at.width > 0)
                Paste(card, simulator.Render(p, at), at);
        }
    }
    return card;
}

SurfaceTexture SurfaceOf(const PipelineSettings& settings) {
    const SurfaceSources sources{settings.MaterialImagePath(), settings.NoisePatternPath(),
                                 settings.materialImageType, settings.surfaceSeed};
    return MakeSurface(settings.params, sources);
}

}  // namespace halvorn
