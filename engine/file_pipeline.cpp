#include "engine/file_pipeline.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/bitmap_record.h"
#include "engine/file_stages.h"
#include "engine/pipeline_input.h"
#include "engine/screen.h"
#include "engine/stage_arguments.h"

namespace halvorn {

namespace {

void Report(const ProgressCallback& progress, float done) {
    if (progress)
        progress(static_cast<int>(done));
}

/// The state of one run: paths, parameters and the progress count.
class FileRun {
  public:
    FileRun(const PipelineSettings& settings, const ProgressCallback& progress)
        : settings_(settings),
          progress_(progress),
          params_(settings.params),
          folder_(settings.TempFolderPath()),
          engravedPath_(folder_ + settings.tempName),
          plan_(PlanProgress(params_, false)),
          args_(DeriveStageArguments(params_)) {}

    FilePipelineResult Run(const ResolutionSource& source, std::span<const std::uint8_t> gray);

  private:
    FilePipelineResult Fail(const std::string& path) {
        std::error_code ec;
        std::filesystem::remove(engravedPath_, ec);
        return FilePipelineResult{FilePipelineOutcome::Failed, path, 0};
    }
    void StepDone() {
        done_ += plan_.step;
        Report(progress_, done_);
    }
    /// Writes the gray file block by block from the gray buffer (never a second copy of the
    /// whole image) and copies it to the working copy.
    bool WriteGrayFiles(const ResolutionSource& source, std::span<const std::uint8_t> gray,
                        std::string& failed);
    /// Screen and/or threshold from `current` into the engraved file.
    bool Engrave(BitmapRecord& current, std::string& failed, int& bitsPerPixel);

    const PipelineSettings& settings_;
    const ProgressCallback& progress_;
    ProcessParameters params_;
    std::string folder_;
    std::string engravedPath_;
    ProgressPlan plan_;
    StageArguments args_;
    float done_ = 0.0f;
};

bool FileRun::WriteGrayFiles(const ResolutionSource& source, std::span<const std::uint8_t> gray,
                             std::string& failed) {
    const std::string grayPath = folder_ + settings_.grayTemp;
    const std::string workPath = folder_ + settings_.temp1;
    failed = grayPath;
    const int width = source.width;
    const int height = source.height;
    const float dpi = SourceResolution(source);
    BitmapRecord record;
    record.path = grayPath;
    if (!record.Init(width, height, 8, dpi, dpi) || !record.CreateFile() || !record.OpenStream())
        return false;
    // Stored row r is top row height − 1 − r; padding bytes zero.
    const std::size_t stride = record.stride;
    const int blockRows = std::max(1, static_cast<int>((std::size_t{4} << 20) / stride));
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min(blockRows, height)) * stride,
                                    0);
    bool ok = true;
    for (int first = 0; ok && first < height; first += blockRows) {
        const int count = std::min(blockRows, height - first);
        for (int j = 0; j < count; ++j) {
            const std::size_t top = static_cast<std::size_t>(height - 1 - (first + j));
            std::memcpy(block.data() + static_cast<std::size_t>(j) * stride,
                        gray.data() + top * static_cast<std::size_t>(width),
                        static_cast<std::size_t>(width));
        }
        ok = record.WriteRows(first, count, block.data());
    }
    record.CloseStream();
    if (!ok || !FileHoldsAllRows(record))
        return false;
    std::error_code ec;
    std::filesystem::copy_file(grayPath, workPath,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        ReportFileOpenError();
        failed = workPath;
        return false;
    }
    return true;
}

bool FileRun::Engrave(BitmapRecord& current, std::string& failed, int& bitsPerPixel) {
    BitmapRecord engraved;
    if (!params_.screenEnabled) {
        bitsPerPixel = 1;
        failed = engravedPath_;
        return engraved.CreateLike(engravedPath_, current, 1) &&
               ThresholdFile(current, engraved, args_.threshold);
    }

    const std::string screenPath =
        folder_ + (params_.edgesEnabled ? settings_.temp3 : settings_.temp2);
    BitmapRecord screened;
    failed = screenPath;
    if (!screened.CreateLike(screenPath, current, 8))
        return false;
    const ScreenThresholds thresholds =
        LoadScreenThresholds(args_.screen.noiseGain, settings_.NoisePatternPath());
    if (!ScreenFile(current, screened, args_.screen.factors, thresholds))
        return false;

    if (params_.thresholdEnabled) {
        bitsPerPixel = 1;
        failed = engravedPath_;
        return engraved.CreateLike(engravedPath_, current, 1) &&
               MixThresholdFile(current, screened, engraved, args_.threshold);
    }
    bitsPerPixel = 8;
    if (!MixFile(current, screened, args_.threshold))
        return false;
    failed = engravedPath_;
    std::error_code ec;
    std::filesystem::copy_file(screenPath, engravedPath_,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        ReportFileOpenError();
    return !ec;
}

FilePipelineResult FileRun::Run(const ResolutionSource& source,
                                std::span<const std::uint8_t> gray) {
    if (gray.empty() || source.width <= 0 || source.height <= 0 ||
        gray.size() <
            static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height)) {
        return FilePipelineResult{};
    }
    // Without a name the engraved path is the folder itself: nothing may be written or deleted.
    if (settings_.tempName.empty())
        return FilePipelineResult{FilePipelineOutcome::Failed, engravedPath_, 0};

    std::string failed;
    if (!WriteGrayFiles(source, gray, failed))
        return Fail(failed);

    BitmapRecord working;
    working.path = folder_ + settings_.temp1;
    if (!working.ReadHeader() || working.BitsPerPixel() != 8 || working.Width() != source.width ||
        working.Height() != source.height) {
        return Fail(working.path);
    }
    BitmapRecord* current = &working;

    if (!args_.edgesRun)
        params_.edgesEnabled = 0;
    BitmapRecord edged;
    if (params_.edgesEnabled) {
        const std::string edgePath = folder_ + settings_.temp2;
        if (!edged.CreateLike(edgePath, *current, 8) ||
            !EnhanceEdgesFile(*current, edged, args_.edges)) {
            return Fail(edgePath);
        }
        current = &edged;
        StepDone();
    }

    if (!params_.screenEnabled && !params_.thresholdEnabled) {
        std::error_code ec;
        std::filesystem::remove(engravedPath_, ec);
        Report(progress_, done_ + plan_.step);
        return FilePipelineResult{FilePipelineOutcome::NoResult, {}, 0};
    }

    int bitsPerPixel = 0;
    if (!Engrave(*current, failed, bitsPerPixel))
        return Fail(failed);
    StepDone();

    if (params_.polarity == 1) {
        BitmapRecord result;
        result.path = engravedPath_;
        if (!InvertFile(result))
            return Fail(engravedPath_);
    }
    Report(progress_, done_ + plan_.step);
    return FilePipelineResult{FilePipelineOutcome::Engraved, {}, bitsPerPixel};
}

}  // namespace

FilePipelineResult RunFilePipeline(const PipelineSettings& settings, const ResolutionSource& source,
                                   std::span<const std::uint8_t> gray,
                                   const ProgressCallback& progress) {
    FileRun run(settings, progress);
    return run.Run(source, gray);
}

}  // namespace halvorn
