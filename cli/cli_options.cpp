#include "cli/cli_options.h"

#include <algorithm>
#include <string_view>

#include "cli/gcode_output.h"
#include "cli/number_text.h"
#include "cli/option_values.h"
#include "session/core/build_features.h"

namespace halvorn::cli {

ImageSize ImageSize::For(int w, int h) const {
    // Rounded to the nearest pixel, in 64 bits (sides up to 2^30).
    auto scaled = [](std::int64_t side, std::int64_t numerator, std::int64_t denominator) {
        const std::int64_t v = (side * numerator * 2 + denominator) / (denominator * 2);
        return static_cast<int>(std::clamp<std::int64_t>(v, 1, 1 << 30));
    };
    if (w <= 0 || h <= 0)
        return *this;
    if (percent > 0)
        return ImageSize{scaled(w, percent, 100), scaled(h, percent, 100), 0};
    if (width > 0 && height == 0)
        return ImageSize{width, scaled(h, width, w), 0};
    if (height > 0 && width == 0)
        return ImageSize{scaled(w, height, h), height, 0};
    return *this;
}

namespace {

// Which commands take an option.
constexpr unsigned kProcess = 1u << 0;
constexpr unsigned kSession = 1u << 1;
constexpr unsigned kParamsShow = 1u << 2;
constexpr unsigned kMaterials = 1u << 3;
constexpr unsigned kMachines = 1u << 4;
constexpr unsigned kAdvise = 1u << 5;
constexpr unsigned kWriting = kProcess | kSession;

unsigned CommandBit(Command c) {
    switch (c) {
        case Command::Process:
            return kProcess;
        case Command::Session:
            return kSession;
        case Command::ParamsShow:
            return kParamsShow;
        case Command::Materials:
            return kMaterials;
        case Command::Machines:
            return kMachines;
        case Command::Advise:
            return kAdvise;
        case Command::Help:
        case Command::Version:
        case Command::ParamsFields:
            break;
    }
    return 0;
}

const char* CommandName(Command c) {
    switch (c) {
        case Command::Process:
            return "process";
        case Command::Session:
            return "session";
        case Command::ParamsShow:
            return "params show";
        case Command::Materials:
            return "materials";
        case Command::Machines:
            return "machines";
        case Command::Advise:
            return "advise";
        case Command::ParamsFields:
            return "params fields";
        case Command::Help:
        case Command::Version:
            break;
    }
    return "";
}

/// An option's effect; returns an error text or the empty text.
using Apply = std::string (*)(CliOptions&, std::string_view value);

struct OptionRule {
    std::string_view name;
    unsigned commands;
    bool takesValue;
    Apply apply;
};

std::string NeedText(std::string_view option, std::string_view value) {
    return value.empty() ? std::string(option) + " needs a value" : std::string();
}

const OptionRule kOptions[] = {
    {"--material", kProcess, true,
     [](CliOptions& o, std::string_view v) {
         const std::string e = NeedText("--material", v);
         return e.empty() ? SetOnce(o.material, std::string(v), "--material") : e;
     }},
    {"--material-type", kProcess, true,
     [](CliOptions& o, std::string_view v) {
         const std::string e = NeedText("--material-type", v);
         return e.empty() ? SetOnce(o.materialType, std::string(v), "--material-type") : e;
     }},
    {"--machine", kProcess | kAdvise, true,
     [](CliOptions& o, std::string_view v) {
         const std::string e = NeedText("--machine", v);
         return e.empty() ? SetOnce(o.machineMake, std::string(v), "--machine") : e;
     }},
    {"--model", kProcess | kAdvise, true,
     [](CliOptions& o, std::string_view v) {
         const std::string e = NeedText("--model", v);
         return e.empty() ? SetOnce(o.machineModel, std::string(v), "--model") : e;
     }},
    {"--params", kProcess, true,
     [](CliOptions& o, std::string_view v) {
         const std::string e = NeedText("--params", v);
         return e.empty() ? SetOnce(o.paramsFile, std::string(v), "--params") : e;
     }},
    {"--set", kProcess, true, [](CliOptions& o, std::string_view v) { return ParseSet(o, v); }},
    {"--no-material-defaults", kProcess, false,
     [](CliOptions& o, std::string_view) {
         o.materialDefaults = false;
         return std::string();
     }},
    {"--no-auto-levels", kProcess, false,
     [](CliOptions& o, std::string_view) {
         o.autoLevels = false;
         return std::string();
     }},
    {"--remove-background", kProcess, false,
     [](CliOptions& o, std::string_view) {
         if (!kBackgroundRemovalBuilt)
             return std::string("--remove-background: this build has no background removal");
         o.removeBackground = true;
         return std::string();
     }},
    {"--dpi", kProcess | kAdvise, true,
     [](CliOptions& o, std::string_view v) {
         const auto dpi = ParseFloat(v);
         if (!dpi || *dpi <= 0.0f)
             return "--dpi: '" + std::string(v) + "' is not a positive number";
         return SetOnce(o.dpi, *dpi, "--dpi");
     }},
    {"--resize", kProcess, true, [](CliOptions& o, std::string_view v) { return ParseSize(o, v); }},
    {"--size", kProcess | kAdvise, true,
     [](CliOptions& o, std::string_view v) {
         SizeOption size;
         std::string error;
         if (!ReadSizeOption(v, size, error))
             return error;
         return SetOnce(o.size, size, "--size");
     }},
    {"--flip-h", kWriting, false,
     [](CliOptions& o, std::string_view) {
         o.flipHorizontal = true;
         return std::string();
     }},
    {"--flip-v", kWriting, false,
     [](CliOptions& o, std::string_view) {
         o.flipVertical = true;
         return std::string();
     }},
    {"--no-flip", kWriting, false,
     [](CliOptions& o, std::string_view) {
         o.noFlip = true;
         return std::string();
     }},
    {"--seed", kWriting, true,
     [](CliOptions& o, std::string_view v) {
         const auto seed = ParseInteger(v, 0, 0xFFFFFFFFll);
         if (!seed)
             return "--seed: '" + std::string(v) + "' is not a whole number 0..4294967295";
         return SetOnce(o.seed, static_cast<std::uint32_t>(*seed), "--seed");
     }},
    {"--threads", kWriting, true,
     [](CliOptions& o, std::string_view v) {
         const auto threads = ParseInteger(v, 1, 1024);
         if (!threads)
             return "--threads: '" + std::string(v) + "' is not a whole number 1..1024";
         return SetOnce(o.threads, static_cast<int>(*threads), "--threads");
     }},
    {"--engraved", kWriting, true,
     [](CliOptions& o, std::string_view v) { return SetImagePath(o, ImageKind::Engraved, v); }},
    {"--grayscale", kWriting, true,
     [](CliOptions& o, std::string_view v) { return SetImagePath(o, ImageKind::Grayscale, v); }},
    {"--simulated", kWriting, true,
     [](CliOptions& o, std::string_view v) { return SetImagePath(o, ImageKind::Simulated, v); }},
    {"--original", kWriting, true,
     [](CliOptions& o, std::string_view v) { return SetImagePath(o, ImageKind::Original, v); }},
    {"--out", kWriting, true,
     [](CliOptions& o, std::string_view v) {
         const std::string e = NeedText("--out", v);
         return e.empty() ? SetOnce(o.outFolder, std::string(v), "--out") : e;
     }},
    {"--formats", kWriting, true,
     [](CliOptions& o, std::string_view v) { return ParseFormats(o, v); }},
    {"--type", kWriting, true,
     [](CliOptions& o, std::string_view v) {
         std::string type(v);
         std::transform(type.begin(), type.end(), type.begin(),
                        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
         if (type != "png" && type != "bmp" && type != "tif" && type != "tiff" && type != "jpg" &&
             type != "jpeg") {
             return "--type: '" + std::string(v) + "' is none of png, bmp, tif, tiff, jpg, jpeg";
         }
         return SetOnce(o.streamType, type, "--type");
     }},
    {"--save-session", kProcess, true,
     [](CliOptions& o, std::string_view v) {
         const std::string e = NeedText("--save-session", v);
         return e.empty() ? SetOnce(o.saveSession, std::string(v), "--save-session") : e;
     }},
    {"--export-params", kWriting, true,
     [](CliOptions& o, std::string_view v) {
         const std::string e = NeedText("--export-params", v);
         return e.empty() ? SetOnce(o.exportParams, std::string(v), "--export-params") : e;
     }},
    {"--report", kWriting, true,
     [](CliOptions& o, std::string_view v) {
         const std::string e = NeedText("--report", v);
         return e.empty() ? SetOnce(o.reportPath, std::string(v), "--report") : e;
     }},
    {"--gcode", kWriting, true,
     [](CliOptions& o, std::string_view v) { return ParseGcodePath(o, v); }},
    {"--gcode-set", kWriting, true,
     [](CliOptions& o, std::string_view v) { return ParseGcodeSet(o, v); }},
    {"--progress", kWriting, false,
     [](CliOptions& o, std::string_view) {
         if (o.progress == ProgressMode::Quiet)
             return std::string("--progress and --quiet exclude each other");
         o.progress = ProgressMode::On;
         return std::string();
     }},
    {"--quiet", kWriting, false,
     [](CliOptions& o, std::string_view) {
         if (o.progress == ProgressMode::On)
             return std::string("--progress and --quiet exclude each other");
         if (o.verbose)
             return std::string("--verbose and --quiet exclude each other");
         o.progress = ProgressMode::Quiet;
         return std::string();
     }},
    {"--verbose", kWriting, false,
     [](CliOptions& o, std::string_view) {
         if (o.progress == ProgressMode::Quiet)
             return std::string("--verbose and --quiet exclude each other");
         o.verbose = true;
         return std::string();
     }},
    {"--force", kWriting, false,
     [](CliOptions& o, std::string_view) {
         o.force = true;
         return std::string();
     }},
    {"--json", kProcess | kParamsShow | kMaterials | kMachines | kAdvise, false,
     [](CliOptions& o, std::string_view) {
         o.json = true;
         return std::string();
     }},
    {"--readout", kProcess, false,
     [](CliOptions& o, std::string_view) {
         o.readout = true;
         return std::string();
     }},
    {"--defaults", kMaterials, false,
     [](CliOptions& o, std::string_view) {
         o.defaultsOnly = true;
         return std::string();
     }},
};

/// The long option a short one stands for: -q --quiet, -v --verbose, -o --out; empty for
/// none.
std::string_view LongForm(char letter) {
    switch (letter) {
        case 'q':
            return "--quiet";
        case 'v':
            return "--verbose";
        case 'o':
            return "--out";
        default:
            return {};
    }
}

const OptionRule* FindOption(std::string_view name) {
    for (const OptionRule& rule : kOptions) {
        if (rule.name == name)
            return &rule;
    }
    return nullptr;
}

bool AnyImagePath(const CliOptions& o) {
    return std::any_of(o.imagePaths.begin(), o.imagePaths.end(),
                       [](const auto& p) { return p.has_value(); });
}

/// The combinations the option table cannot see one option at a time.
std::string CheckCombinations(const CliOptions& o) {
    const std::size_t n = o.inputs.size();
    switch (o.command) {
        case Command::Process:
            if (n == 0)
                return "process needs at least one photo";
            break;
        case Command::Session:
        case Command::ParamsShow:
            if (n != 1)
                return std::string(CommandName(o.command)) + " needs exactly one file";
            break;
        case Command::Advise:
            if (n != 1)
                return "advise needs exactly one photo";
            if (o.inputs[0] == "-")
                return "advise reads a photo file, not the standard input";
            break;
        case Command::Materials:
        case Command::Machines:
        case Command::ParamsFields:
            if (n != 0)
                return std::string(CommandName(o.command)) + " takes no file ('" + o.inputs[0] +
                       "')";
            break;
        case Command::Help:
        case Command::Version:
            break;
    }
    if (o.materialType && !o.material)
        return "--material-type needs --material";
    if (o.machineMake.has_value() != o.machineModel.has_value())
        return "--machine and --model go together";
    if (o.size && o.resize)
        return "--size and --resize exclude each other (--size resamples to a physical size)";
    if (o.noFlip && (o.flipHorizontal || o.flipVertical))
        return "--no-flip cannot be combined with --flip-h or --flip-v";
    if (!o.formats.empty() && !o.outFolder)
        return "--formats needs --out";
    // "-": the photo from the standard input, one image to the standard output.
    if (std::count(o.inputs.begin(), o.inputs.end(), "-") > 1)
        return "the standard input ('-') can be read once";
    if (o.command == Command::Session && !o.inputs.empty() && o.inputs[0] == "-")
        return "session reads a session file, not the standard input";
    const auto toStream = std::count_if(o.imagePaths.begin(), o.imagePaths.end(),
                                        [](const auto& p) { return p && *p == "-"; });
    if (toStream > 1)
        return "only one image can go to the standard output ('-')";
    if (o.outFolder && *o.outFolder == "-")
        return "--out: '-' names no folder (the standard output takes one image: --engraved -)";
    if (o.exportParams && *o.exportParams == "-")
        return "--export-params: the standard output ('-') is for one image; name a file";
    if (o.streamType && toStream == 0)
        return "--type is the type of the image written to the standard output ('-')";
    if (o.streamType && (*o.streamType == "jpg" || *o.streamType == "jpeg") &&
        o.imagePaths[static_cast<std::size_t>(ImageKind::Engraved)] == std::string("-")) {
        return "--type: a JPEG file cannot hold the 1-bit engraved image (use png, bmp or tif)";
    }
    if (o.json && toStream > 0)
        return "--json: the standard output carries the JSON; write the image to a file";
    if (o.reportPath && *o.reportPath == "-")
        return "--report: the standard output ('-') is for one image; name a file";
    if (n > 1 && (AnyImagePath(o) || o.exportParams || o.saveSession || o.reportPath)) {
        return "with several photos, name the images with --out (and --formats); --engraved, "
               "--grayscale, --simulated, --original, --export-params, --save-session and "
               "--report take one photo";
    }
    if (o.saveSession && (*o.saveSession == "-" || (n == 1 && o.inputs[0] == "-"))) {
        return "--save-session: a session names its photo's file, and writes to a file (not "
               "'-', not for a photo from the standard input)";
    }
    if ((o.command == Command::Process || o.command == Command::Session) && !AnyImagePath(o) &&
        !o.outFolder && !o.exportParams && !o.saveSession && !o.reportPath && !o.gcodePath) {
        return "nothing to write: give --engraved, --grayscale, --simulated, --original, --out, "
               "--export-params, --report or --gcode";
    }
    return CheckGcodeCombinations(o);
}

ParseOutcome Failure(std::string error) {
    ParseOutcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

/// A failure that keeps what was read so far (the photos named before the fault).
ParseOutcome KeepingOptions(const ParseOutcome& sofar, std::string error) {
    ParseOutcome outcome = sofar;
    outcome.ok = false;
    outcome.error = std::move(error);
    return outcome;
}

}  // namespace

std::optional<Flips> ChosenFlips(const CliOptions& options) {
    if (!options.noFlip && !options.flipHorizontal && !options.flipVertical)
        return std::nullopt;
    return Flips{options.flipHorizontal, options.flipVertical};
}

const char* ImageKindName(ImageKind kind) {
    switch (kind) {
        case ImageKind::Engraved:
            return "engraved";
        case ImageKind::Grayscale:
            return "grayscale";
        case ImageKind::Simulated:
            return "simulated";
        case ImageKind::Original:
            break;
    }
    return "original";
}

ParseOutcome ParseArguments(const std::vector<std::string>& arguments) {
    ParseOutcome outcome;
    CliOptions& o = outcome.options;
    if (arguments.empty())
        return Failure("no command given");

    std::size_t next = 1;
    const std::string& first = arguments[0];
    if (first == "--help" || first == "-h" || first == "help") {
        o.command = Command::Help;
        outcome.ok = true;
        return outcome;
    }
    if (first == "--version" || first == "-V") {
        o.command = Command::Version;
        outcome.ok = true;
        return outcome;
    }
    if (first == "process") {
        o.command = Command::Process;
    } else if (first == "session") {
        o.command = Command::Session;
    } else if (first == "params") {
        if (arguments.size() < 2 || (arguments[1] != "show" && arguments[1] != "fields"))
            return Failure(
                "params takes the subcommand show or fields: params show FILE, "
                "params fields");
        o.command = arguments[1] == "show" ? Command::ParamsShow : Command::ParamsFields;
        next = 2;
    } else if (first == "materials") {
        o.command = Command::Materials;
    } else if (first == "machines") {
        o.command = Command::Machines;
    } else if (first == "advise") {
        o.command = Command::Advise;
    } else {
        return Failure("unknown command '" + first + "'");
    }

    bool optionsEnded = false;
    for (std::size_t i = next; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            o.inputs.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h" || argument == "--version" ||
            argument == "-V") {
            CliOptions shown;
            shown.command =
                argument == "--help" || argument == "-h" ? Command::Help : Command::Version;
            outcome.options = shown;
            outcome.ok = true;
            return outcome;
        }
        // "--name=VALUE"; a short option "-o" may carry its value as "-oVALUE".
        std::string name;
        std::optional<std::string> attached;
        if (argument[1] != '-') {
            name = LongForm(argument[1]);
            const bool takesValue = name == "--out";
            if (name.empty() || (argument.size() > 2 && !takesValue))
                return KeepingOptions(outcome, "unknown option '" + argument + "'");
            if (argument.size() > 2)
                attached = argument.substr(2);
        } else {
            const auto equals = argument.find('=');
            name = argument.substr(0, equals);
            if (equals != std::string::npos)
                attached = argument.substr(equals + 1);
        }
        const OptionRule* rule = FindOption(name);
        if (!rule)
            return KeepingOptions(outcome, "unknown option '" + name + "'");
        if (!(rule->commands & CommandBit(o.command))) {
            return KeepingOptions(
                outcome, name + " is not an option of " + std::string(CommandName(o.command)));
        }
        std::string value;
        if (rule->takesValue) {
            if (attached) {
                value = *attached;
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                return KeepingOptions(outcome, name + " needs a value");
            }
        } else if (attached) {
            return KeepingOptions(outcome, name + " takes no value");
        }
        if (std::string error = rule->apply(o, value); !error.empty())
            return KeepingOptions(outcome, std::move(error));
    }
    if (std::string error = CheckCombinations(o); !error.empty())
        return KeepingOptions(outcome, std::move(error));
    outcome.ok = true;
    return outcome;
}

}  // namespace halvorn::cli
