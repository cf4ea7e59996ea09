#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/histogram.h"
#include "engine/pipeline_settings.h"
#include "engine/process_parameters.h"
#include "session/core/shared_image.h"

namespace halvorn {

/// The working image and what is made from it and the polarity alone: made anew only when the
/// image or the polarity changes. Every buffer is shared and never changes once made, so work
/// on another thread reads it while the session goes on.
struct BaseImages {
    int width = 0;
    int height = 0;
    /// BGRA with the alpha as opened, rows top-down, unpadded.
    SharedBytes original;
    /// The original as shown: transparent pixels white (black for a negative engraving), alpha
    /// 255. Shares the original's bytes when every alpha already is 255. Null when none is kept.
    SharedShownImage flattened;
    /// 8-bit grey of the flattened original, width × height bytes.
    SharedBytes baseGray;
    Histogram histogram;
    /// Pixels of the original whose alpha counts as transparent (below 200).
    std::uint64_t transparent = 0;
    /// What flattened and baseGray were made for.
    int polarity = 0;
    /// Changes whenever the base grey is made anew; the previews name the base they came from.
    std::uint64_t id = 0;

    bool HasImage() const { return original && !original->empty(); }
    bool HasBaseGray() const { return baseGray && !baseGray->empty() && width > 0; }
};

/// What a tone-adjusted grey was made from: nothing else changes its bytes.
struct ToneKey {
    std::uint64_t baseId = 0;
    std::int32_t grayscaleEnabled = 0;
    std::int32_t black = 0;
    std::int32_t white = 0;
    float gamma = 0.0f;

    bool operator==(const ToneKey&) const = default;
};
ToneKey ToneKeyOf(std::uint64_t baseId, const ProcessParameters& params);

/// What the previews were made from: the base grey and everything the in-memory pipeline reads.
/// Equal keys give equal previews (a generated surface without a seed aside, which differs
/// from run to run by design).
struct PreviewKey {
    std::uint64_t baseId = 0;
    ParameterBytes params{};
    std::string materialPicture;
    std::string materialColour;
    std::string adjustedPicture;
    std::string noisePattern;
    int materialImageType = 0;
    std::optional<std::uint32_t> surfaceSeed;

    bool operator==(const PreviewKey&) const = default;
};
PreviewKey PreviewKeyOf(std::uint64_t baseId, const PipelineSettings& settings);

/// The previews of the working parameters: the adjusted grey and the engraved and simulated
/// images of the in-memory pipeline (layouts as Session::ImageView gives them). Any may be
/// null: before the first regeneration, or when the pipeline made no such image.
struct PreviewImages {
    SharedShownImage gray;
    SharedShownImage engraved;
    SharedShownImage simulated;
    ToneKey tone;  ///< what `gray` was made from
    /// What engraved and simulated were made from; empty when they were not made.
    std::optional<PreviewKey> key;
};

/// A new base id, never given before in this program.
std::uint64_t NewBaseId();

}  // namespace halvorn
