#pragma once

// The heavy parts of a session's operations as plain functions of what they are given: each
// takes a request that holds copies and shared buffers (never the session itself) and gives an
// outcome that the session takes in whole on its own thread. So they may run on any thread,
// while the session goes on with what it has.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/file_pipeline.h"
#include "engine/imaging/imaging_types.h"
#include "engine/memory_pipeline.h"
#include "session/core/background_removal.h"
#include "session/core/image_kind.h"
#include "session/core/session_images.h"
#include "session/core/session_result.h"

namespace halvorn {

/// What a piece of work is given besides its request: a stop request, checked between steps
/// (a stopped piece gives an outcome marked `stopped` that the session ignores), and where its
/// progress goes (percentages, on the working thread; may be empty).
struct WorkContext {
    std::stop_token stop;
    ProgressCallback progress;

    bool Stopped() const { return stop.stop_requested(); }
    void Report(int percent) const {
        if (progress)
            progress(percent);
    }
};

/// What the base images keep: the flattened original (for the views and the copies), and its
/// reduced levels when it is drawn.
struct BaseDemand {
    bool flattened = true;
    ShownLevels levels = ShownLevels::None;
};

/// The base images of `original` (BGRA, width × height) for `polarity`, with a new id.
BaseImages MakeBaseImages(SharedBytes original, int width, int height, int polarity,
                          const BaseDemand& demand);

// --- A new working image ---------------------------------------------------------------------

struct OpenRequest {
    std::string path;
    int resampleWidth = 0;  ///< 0: the photograph's own size
    int resampleHeight = 0;
    int polarity = 0;  ///< the base grey is made for this
    BaseDemand demand;
};

struct OpenOutcome {
    /// 41211 + path when nothing is there; 41210 + path when it is no regular file or cannot
    /// be decoded; 40785 with closeSession when it is over the size rule, 40785 alone when
    /// memory runs out within it.
    SessionResult result = SessionResult::Success();
    BaseImages base;  ///< with an image when decoded
    /// The photograph's own size, before any resample.
    int photoWidth = 0;
    int photoHeight = 0;
    double dpiX = 96.0;
    double dpiY = 96.0;
    int bitsPerPixel = 24;
};

/// Decodes frame 0 (one decode at a time in the program), resamples it when asked and makes
/// the base images.
OpenOutcome OpenPhotograph(const OpenRequest& request, const WorkContext& context);

/// A pasted bitmap (any layout; alpha ignored), kept alive by `owner` while the work runs.
struct PasteRequest {
    PixelView view;
    std::shared_ptr<const void> owner;
    int polarity = 0;
    BaseDemand demand;
};

struct PasteOutcome {
    SessionResult result = SessionResult::Success();  ///< 40785 when memory runs out
    BaseImages base;
};

PasteOutcome TakePastedImage(const PasteRequest& request, const WorkContext& context);

struct ResampleRequest {
    BaseImages base;  ///< the working image as it is
    int width = 0;
    int height = 0;
    int polarity = 0;
    BaseDemand demand;
};

struct ResampleOutcome {
    SessionResult result = SessionResult::Success();  ///< 40785 when memory runs out
    BaseImages base;
    bool stopped = false;
};

/// Reports 10, 50 and 80 as the resampling goes on.
ResampleOutcome ResampleImage(const ResampleRequest& request, const WorkContext& context);

struct BackgroundRequest {
    BaseImages base;
    BackgroundRemovalFiles files;
    int polarity = 0;
    BaseDemand demand;
};

struct BackgroundOutcome {
    std::string model;  ///< the model's path, for the messages
    BackgroundRemovalResult removal;
    BaseImages base;  ///< the new base images when the background was removed
    bool stopped = false;
    /// Memory ran out: before the mask was applied when `base` has no image (the photograph is
    /// as it was), else while the base images were made.
    bool outOfMemory = false;
};

/// Removes the background from a copy of the original (the shared one never changes); reports
/// 10, 60 and 80.
BackgroundOutcome RemoveImageBackground(const BackgroundRequest& request,
                                        const WorkContext& context);

// --- Previews ---------------------------------------------------------------------------------

/// Which reduced levels each preview keeps (none for a session nobody draws).
struct PreviewLevels {
    ShownLevels gray = ShownLevels::None;
    ShownLevels engraved = ShownLevels::None;
    ShownLevels simulated = ShownLevels::None;
};

/// Buffers of earlier previews that nobody shows any more, written over by the next run so
/// that it maps and clears no fresh pages.
struct SpareBuffers {
    std::vector<std::uint8_t> gray;
    MemoryPipelineOutput pipeline;
    LevelBuffers grayLevels;
    LevelBuffers engravedLevels;
    LevelBuffers simulatedLevels;
};

struct PreviewRequest {
    BaseImages base;
    /// The base images are made anew first when this differs from base.polarity.
    int polarity = 0;
    BaseDemand demand;
    /// The working settings as the pipeline reads them, params included.
    PipelineSettings settings;
    /// The previews shown now: their grey is kept when its tone key is still right.
    PreviewImages current;
    /// False: the grey only (a batch run without previews).
    bool pipeline = true;
    PreviewLevels levels;
    SpareBuffers spare;
};

struct PreviewOutcome {
    std::optional<BaseImages> base;  ///< when made anew
    PreviewImages previews;
    SpareBuffers spare;  ///< what was not used, for the next run
    bool stopped = false;
    /// Memory ran out on the way: nothing of it is to be shown (base aside, when made).
    bool outOfMemory = false;
};

/// The adjusted grey once it exists (before the pipeline runs), for a view that shows it
/// early; called on the working thread.
using GrayReady = std::function<void(const PreviewOutcome& partial)>;

/// Tone, then the in-memory pipeline, then the display forms of what changed. Reports 10, 20
/// and 50, then 50 + half the pipeline's own percentages. Memory that runs out ends it with
/// `outOfMemory`.
PreviewOutcome MakePreviews(PreviewRequest request, const WorkContext& context,
                            const GrayReady& grayReady = {});

struct FinalRequest {
    PreviewRequest previews;
    /// Without previews (a batch run), the simulated image of the engraved file instead.
    bool simulateFile = false;
};

struct FinalOutcome {
    bool ran = false;  ///< there was an adjusted grey to process
    FilePipelineResult run;
    PreviewOutcome previews;
    bool stopped = false;
    /// Memory ran out; the engraved file the run may have begun is deleted.
    bool outOfMemory = false;
};

/// "Final Process": the adjusted grey (kept or made), the file-backed pipeline into the
/// session's engraved file (one file-backed run at a time in the program: its temporary files
/// are the program's), then the previews. A stop after the file-backed run deletes the
/// engraved file. Reports 10, then half of the file-backed run's percentages, then 50 + half
/// of the in-memory run's.
FinalOutcome RunFinalProcess(FinalRequest request, const WorkContext& context);

// --- Saving an image ----------------------------------------------------------------------------

struct SaveRequest {
    ImageKind kind = ImageKind::Engraved;
    std::string path;
    SaveOptions options;
    ImagePlane image;          ///< the image to write, but the engraved one
    std::string engravedFile;  ///< where the engraved one is read from
};

/// Writes one image through the atomic image writer; a stop before the file is complete
/// leaves the target as it was and gives a silent failure. Fails with 40241 + path + the
/// reason where one is known (the system's words, or 41001 for a target that is no regular
/// file), or with 40785 when memory runs out.
SessionResult SaveSessionImage(const SaveRequest& request, const WorkContext& context);

}  // namespace halvorn
