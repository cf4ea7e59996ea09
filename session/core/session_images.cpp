#include "session/core/session_images.h"

#include <atomic>

namespace halvorn {

ToneKey ToneKeyOf(std::uint64_t baseId, const ProcessParameters& params) {
    return {baseId, params.grayscaleEnabled, params.black, params.white, params.gamma};
}

PreviewKey PreviewKeyOf(std::uint64_t baseId, const PipelineSettings& settings) {
    PreviewKey key;
    key.baseId = baseId;
    key.params = settings.params.ToBytes();
    key.materialPicture = settings.materialPicture;
    key.materialColour = settings.materialColour;
    key.adjustedPicture = settings.adjustedPicture;
    key.noisePattern = settings.NoisePatternPath();
    key.materialImageType = settings.materialImageType;
    key.surfaceSeed = settings.surfaceSeed;
    return key;
}

std::uint64_t NewBaseId() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

}  // namespace halvorn
