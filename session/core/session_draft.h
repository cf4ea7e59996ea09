#pragma once

// Drafts of the previews while a slider or a histogram marker is dragged: made from the part
// of the working image the views show, at about the scale they show it, so that the views can
// follow the drag; the exact previews replace them when the gesture ends.

#include <cstdint>
#include <vector>

#include "engine/pipeline_settings.h"
#include "session/core/session_images.h"
#include "session/core/session_work.h"

namespace halvorn {

/// The part of the working image a draft covers, in image pixels, and the size it is made at.
struct DraftArea {
    int left = 0;
    int top = 0;
    int width = 0;  ///< 0: no draft
    int height = 0;
    int draftWidth = 0;  ///< pixels of the draft
    int draftHeight = 0;

    bool Empty() const { return width <= 0 || height <= 0 || draftWidth <= 0 || draftHeight <= 0; }
    bool operator==(const DraftArea&) const = default;
};

/// What one view shows of the image: the visible part in image pixels (not yet clipped to the
/// image) and its zoom (screen pixels per image pixel).
struct ViewedPart {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double zoom = 1.0;
};

/// Most pixels a draft has: about two full-screen views.
inline constexpr double kDraftPixels = 2.0e6;

/// The area of a draft for the views that show a preview: the smallest rectangle of whole image
/// pixels holding every visible part, at twice the largest zoom (so that the views draw it
/// reduced, as they draw the exact previews), never above 1 and never more than kDraftPixels.
/// Empty when no view shows any of the image.
DraftArea DraftAreaFor(const std::vector<ViewedPart>& views, int imageWidth, int imageHeight);

/// The record a draft is made with: `params` with the edge box scaled to the draft (the edges
/// are left out once it is under 3 pixels); every other value as it is.
ProcessParameters DraftParameters(const ProcessParameters& params, const DraftArea& area);

/// A draft of the three previews (each may be null), with the area it covers.
struct DraftImages {
    DraftArea area;
    SharedShownImage gray;
    SharedShownImage engraved;
    SharedShownImage simulated;
};

/// The base grey of a draft area, reduced: what every draft of one drag starts from.
struct DraftBase {
    std::uint64_t baseId = 0;
    DraftArea area;
    SharedBytes gray;  ///< draftWidth × draftHeight
};

struct DraftRequest {
    BaseImages base;
    DraftArea area;
    /// The working settings with the record of the drag (DraftParameters is applied here).
    PipelineSettings settings;
    /// The reduced base grey of an earlier draft, used when it is of this base and area.
    DraftBase reduced;
};

struct DraftOutcome {
    DraftImages images;
    DraftBase reduced;
    bool stopped = false;
};

/// The draft: the area of the base grey reduced by area averaging (or the one given), the tone,
/// the in-memory pipeline and the display forms, on the engine's threads.
DraftOutcome MakeDraft(DraftRequest request, const WorkContext& context);

}  // namespace halvorn
