#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/field_assignment.h"
#include "cli/size_option.h"
#include "session/core/image_kind.h"

namespace halvorn::cli {

enum class Command {
    Help,
    Version,
    Process,
    Session,
    ParamsShow,
    ParamsFields,
    Materials,
    Machines,
    Advise
};

/// --progress forces the bar, --quiet silences everything but errors; Auto shows the bar when
/// the error stream is a terminal.
enum class ProgressMode { Auto, On, Quiet };

/// The two flips of the saved images.
struct Flips {
    bool horizontal = false;
    bool vertical = false;
};

/// --resize: a size in pixels, one side (the other, 0, follows the aspect ratio) or a scale.
struct ImageSize {
    int width = 0;    ///< 0: from the height and the aspect ratio
    int height = 0;   ///< 0: from the width and the aspect ratio
    int percent = 0;  ///< > 0: both sides scaled by percent / 100 (width and height 0)

    /// The size for an image of `w` x `h` pixels, each side at least 1.
    ImageSize For(int w, int h) const;
};

/// One image kind written into the --out folder; an empty extension stands for the default
/// file type of that image in the preferences.
struct FormatRequest {
    ImageKind kind = ImageKind::Engraved;
    std::string extension;  ///< lower case, without the full stop
};

/// Everything the command line asked for, checked for form and consistency.
struct CliOptions {
    Command command = Command::Help;
    std::vector<std::string> inputs;  ///< photos, the session file or the file to show

    std::optional<std::string> material;
    std::optional<std::string> materialType;
    std::optional<std::string> machineMake;
    std::optional<std::string> machineModel;
    std::optional<std::string> paramsFile;
    std::vector<FieldAssignment> assignments;  ///< each already known to apply
    bool materialDefaults = true;
    bool autoLevels = true;
    /// --remove-background: made transparent right after opening.
    bool removeBackground = false;
    std::optional<float> dpi;  ///< positive
    std::optional<ImageSize> resize;
    std::optional<SizeOption> size;  ///< --size: resampled to it at the engraver's resolution
    bool flipHorizontal = false;     ///< --flip-h
    bool flipVertical = false;       ///< --flip-v
    bool noFlip = false;             ///< --no-flip
    std::optional<std::uint32_t> seed;
    std::optional<int> threads;  ///< --threads: 1 or more; empty: every core

    /// Explicit output paths by ImageKind (index = the kind's number).
    std::array<std::optional<std::string>, kImageKindCount> imagePaths;
    std::optional<std::string> outFolder;
    std::vector<FormatRequest> formats;  ///< empty with --out: the engraved image only
    std::optional<std::string> exportParams;
    std::optional<std::string> saveSession;  ///< --save-session FILE.hvs (process, one photo)
    /// --type: the file type ("png", "bmp", "tif", "jpg", ...) of the image written to the
    /// standard output ("-"); PNG without it.
    std::optional<std::string> streamType;
    std::optional<std::string> reportPath;  ///< --report: the report page as a PDF file
    /// --gcode: the raster G-code of the engraved image ("-": the standard output).
    std::optional<std::string> gcodePath;
    /// --gcode-set KEY=VALUE in the order given, each known to apply to the G-code settings.
    std::vector<std::pair<std::string, std::string>> gcodeSettings;
    ProgressMode progress = ProgressMode::Auto;
    /// --verbose (-v): each step of each photo with its time on the error stream.
    bool verbose = false;
    bool force = false;

    /// --json: process prints one JSON object per photo on one line; the listings one
    /// JSON value.
    bool json = false;
    bool defaultsOnly = false;  ///< materials --defaults
    bool readout = false;       ///< process --readout: how good the engraving will look
};

struct ParseOutcome {
    bool ok = false;
    CliOptions options;
    std::string error;  ///< when !ok: one line for the user
};

/// Reads the arguments after the program name. Value options take "--name VALUE" or
/// "--name=VALUE"; "--" ends the options. The short forms: -h (--help) and -V (--version)
/// anywhere, -q (--quiet), -v (--verbose), -o DIR or -oDIR (--out). Every problem of form or
/// combination is an error here (exit status 2), before anything is read or written.
ParseOutcome ParseArguments(const std::vector<std::string>& arguments);

/// The flips asked for: --no-flip none, --flip-h and --flip-v exactly those given; empty when
/// none of the three was given (the images are then flipped as the save dialog starts).
std::optional<Flips> ChosenFlips(const CliOptions& options);

/// The option name of an image kind without its dashes: "engraved", "grayscale", ...
const char* ImageKindName(ImageKind kind);

}  // namespace halvorn::cli
