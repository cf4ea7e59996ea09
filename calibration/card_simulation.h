#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "calibration/card_layout.h"
#include "engine/dot_model.h"
#include "engine/pipeline_settings.h"
#include "engine/process_parameters.h"
#include "engine/surface_texture.h"

namespace halvorn {

/// The engraved card as the pipeline made it: 8 bits per pixel, top row first, `width` bytes
/// a row (0 fires with polarity 0 and 255 with polarity 1 when `oneBit`; the mixed grey when
/// the threshold was off).
struct EngravedCard {
    int width = 0;
    int height = 0;
    float dpi = 0.0f;
    bool oneBit = true;
    std::vector<std::uint8_t> rows;
};

/// 24-bit pixels (blue, green, red), top row first, 3 × width bytes a row.
struct BgrImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width * 3; }
    const std::uint8_t* Row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * width * 3;
    }
};

/// The engine's simulation of parts of one engraved card on one surface, for any number of
/// material values: a rectangle is simulated from the engraved pixels around it and the surface
/// moved so that each pixel shows the texture pixel it shows on the whole card, so that the
/// pixels of the rectangle are exactly those RenderSimulation gives the whole card. The pieces
/// of engraving and surface each rectangle needs are kept for the next call; one thread only.
class CardSimulator {
  public:
    CardSimulator(const EngravedCard& card, SurfaceTexture texture);

    /// The surface's average colour, as ComputeDotModel takes it.
    Bgr AverageSurface() const { return average_; }
    const SurfaceTexture& Texture() const { return texture_; }
    const EngravedCard& Card() const { return card_; }

    /// The simulation of `rect` (inside the card) with `params` and its dot model.
    BgrImage Render(const ProcessParameters& params, const DotModel& model, CardRect rect) const;
    /// The same with the dot model of `params` on this surface.
    BgrImage Render(const ProcessParameters& params, CardRect rect) const;

  private:
    struct Crop;
    const Crop& CropFor(CardRect rect) const;

    EngravedCard card_;
    SurfaceTexture texture_;
    Bgr average_;
    mutable std::vector<std::pair<CardRect, std::shared_ptr<Crop>>> crops_;
};

/// The parameters of power row `row`: its power and speed in `params`.
ProcessParameters ParametersForRow(const ProcessParameters& params, const CardLayout& layout,
                                   int row);

/// The rectangle around the patches of one role of a power row, grown by half a millimetre
/// (clipped to the card); empty when the row has none.
CardRect RowArea(const CardLayout& layout, int row, PatchRole role);

/// The whole card simulated as burned: everything with row 0's power, then each row's wedge
/// and solid patch (with the gaps around them) with that row's power.
BgrImage SimulateCard(const CardSimulator& simulator, const CardLayout& layout,
                      const ProcessParameters& params);

/// The surface texture of a run with these settings (MakeSurface of their sources).
SurfaceTexture SurfaceOf(const PipelineSettings& settings);

}  // namespace halvorn
