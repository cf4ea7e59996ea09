#pragma once

// What `process --json` prints for one photo: one JSON object on one line, written when the
// photo's run ends (also when it failed).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/console.h"
#include "cli/json_writer.h"

namespace halvorn {
class Session;
}

namespace halvorn::cli {

/// The photo as read from its file, before any change of the run.
struct InputFacts {
    bool read = false;   ///< false: the file could not be read as an image
    std::string format;  ///< by its content: "jpeg", "png", "bmp", "tiff", "heic", "avif", ...
    std::int64_t bytes = -1;
    int width = 0;  ///< after the stored orientation
    int height = 0;
    int bitsPerPixel = 0;
    double dpiX = 0.0;  ///< 96 when the file stores none (resolutionRead false)
    double dpiY = 0.0;
    bool resolutionRead = false;
};

/// One file the run wrote.
struct WrittenFile {
    /// "engraved", "grayscale", "simulated", "original", "parameters", "session", "report".
    std::string kind;
    std::string path;         ///< as given on the command line, or as planned under --out
    std::string format;       ///< "bmp", "jpeg", "png", "tiff", "hvp", "hvs", "pdf"
    std::int64_t bytes = -1;  ///< the size on disk; -1 when it cannot be read
    /// Images only, read back from the written file (0 for the other files).
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    double seconds = 0.0;  ///< the time its writing took
};

/// The settings the photo was processed with, once the run has them.
struct ProcessedFacts {
    bool known = false;
    std::string materialType;
    std::string material;
    std::string machineMake;
    std::string machineModel;
    int machineDpi = 0;
    float imageDpi = 0.0f;  ///< the working imageDpiX after --params, --dpi and --set
    int width = 0;          ///< the processed image (after --resize)
    int height = 0;
};

/// Everything `process --json` reports about one photo, collected while it is processed.
///
/// Further sections: a step that computes more about the photo (a resolution advice, an
/// estimate for the laser's job, a quality readout) calls AddSection with its key and a
/// function that writes its value; the sections follow the standard keys in the order they
/// were added. The standard keys are, in this order: photo, path, ok, input, processed,
/// outputs, warnings, errors, timings.
class PhotoReport {
  public:
    using SectionWriter = std::function<void(JsonWriter&)>;

    /// `photo`: the argument as given ("-" for the standard input).
    explicit PhotoReport(std::string photo);

    std::string photo;
    std::string path;  ///< the file that was read (absolute); empty for the standard input
    bool ok = false;
    InputFacts input;
    ProcessedFacts processed;
    std::vector<WrittenFile> outputs;
    /// The messages of the run, as the error stream shows them; Console::LogInto fills it.
    MessageLog messages;

    /// The photo's processing begins: the clock of the timings starts.
    void Start();
    /// The time since the previous lap (or since Start), added to the timing `step` (a step
    /// timed twice adds up); returns it in seconds. Starts the clock when Start was not called.
    double Lap(const std::string& step);
    const std::vector<std::pair<std::string, double>>& Timings() const { return timings_; }
    /// Seconds since Start; 0 for a photo whose processing never began.
    double Elapsed() const;

    /// Adds a section `key` (a key the report has not used) written by `write`.
    void AddSection(std::string key, SectionWriter write);
    const std::vector<std::pair<std::string, SectionWriter>>& Sections() const { return sections_; }

  private:
    using Clock = std::chrono::steady_clock;
    bool started_ = false;
    Clock::time_point start_;
    Clock::time_point last_;
    std::vector<std::pair<std::string, double>> timings_;
    std::vector<std::pair<std::string, SectionWriter>> sections_;
};

/// The input facts of an image file: its size, its type by content and what its header tells.
InputFacts ReadInputFacts(const std::string& path);

/// The working settings and image size of `session`.
ProcessedFacts DescribeSession(const Session& session);

/// A written file: its size on disk and, for images (`isImage`), the header of the file as
/// written; `format` from the path's extension for images.
WrittenFile DescribeWrittenFile(std::string kind, const std::string& path, bool isImage);

/// Ends the step `step` of the photo's run (PhotoReport::Lap) and, on a verbose console, tells
/// it: "PHOTO: STEP 0.123 s (DETAIL)". Returns the step's seconds.
double EndStep(PhotoReport& report, Console& console, const std::string& step,
               const std::string& detail = {});

/// The report as one JSON object. Times in seconds, rounded to milliseconds; "total" is the
/// time from Start to this call.
void WritePhotoJson(JsonWriter& json, const PhotoReport& report);

}  // namespace halvorn::cli
