#include "cli/calibration_options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "cli/number_text.h"
#include "cli/option_values.h"
#include "engine/imaging/imaging_types.h"

namespace halvorn::cli {

std::optional<CardSizeMm> ParseCardSize(std::string_view text) {
    std::string t(text);
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    double unit = 0.0;
    for (const auto& [suffix, mm] : {std::pair{"mm", 1.0}, {"cm", 10.0}, {"in", 25.4}}) {
        const std::string s = suffix;
        if (t.size() > s.size() && t.compare(t.size() - s.size(), s.size(), s) == 0) {
            unit = mm;
            t.resize(t.size() - s.size());
            break;
        }
    }
    const auto x = t.find('x');
    if (unit == 0.0 || x == std::string::npos)
        return std::nullopt;
    const auto w = ParseFloat(std::string_view(t).substr(0, x));
    const auto h = ParseFloat(std::string_view(t).substr(x + 1));
    if (!w || !h || *w <= 0.0f || *h <= 0.0f)
        return std::nullopt;
    return CardSizeMm{*w * unit, *h * unit};
}

CalibrationSettings::Photo ParsePhotoArgument(const std::string& argument) {
    std::error_code error;
    const auto at = argument.rfind('@');
    if (at == std::string::npos || at == 0 || std::filesystem::exists(argument, error))
        return {argument, std::nullopt};
    const auto power = ParseFloat(std::string_view(argument).substr(at + 1));
    if (!power || *power <= 0.0f || *power > 100.0f)
        return {argument, std::nullopt};
    return {argument.substr(0, at), *power};
}

namespace {

/// One "--name VALUE" or "--name=VALUE" at a time; "--" ends the options.
class ArgumentWalk {
  public:
    explicit ArgumentWalk(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    bool Next() { return ++i_ < arguments_.size(); }
    const std::string& Current() const { return arguments_[i_]; }
    bool IsOption() const {
        const std::string& a = Current();
        return !ended_ && a.size() > 1 && a[0] == '-';
    }
    bool EndsOptions() {
        if (!ended_ && Current() == "--") {
            ended_ = true;
            return true;
        }
        return false;
    }
    std::string Name() const { return Current().substr(0, Current().find('=')); }
    /// The option's value; false (with `error`) when there is none.
    bool Value(std::string& value, std::string& error) {
        const auto equals = Current().find('=');
        if (equals != std::string::npos) {
            value = Current().substr(equals + 1);
        } else if (i_ + 1 < arguments_.size()) {
            value = arguments_[++i_];
        } else {
            error = Name() + " needs a value";
            return false;
        }
        if (value.empty()) {
            error = Name() + " needs a value";
            return false;
        }
        return true;
    }
    bool HasInlineValue() const { return Current().find('=') != std::string::npos; }

  private:
    const std::vector<std::string>& arguments_;
    std::size_t i_ = 0;  // arguments_[0] is the command word
    bool ended_ = false;
};

/// The options both commands share; false when `name` is none of them.
bool CommonOption(ArgumentWalk& walk, const std::string& name, CliOptions& o, std::string& error,
                  bool withSettings) {
    std::string value;
    auto text = [&](std::optional<std::string>& target) {
        if (walk.Value(value, error))
            error = SetOnce(target, value, name);
    };
    if (name == "--material") {
        text(o.material);
    } else if (name == "--material-type") {
        text(o.materialType);
    } else if (name == "--threads") {
        if (walk.Value(value, error)) {
            const auto threads = ParseInteger(value, 1, 1024);
            error = threads ? SetOnce(o.threads, static_cast<int>(*threads), name)
                            : name + ": '" + value + "' is not a whole number 1..1024";
        }
    } else if (name == "--force" || name == "--quiet") {
        if (walk.HasInlineValue())
            error = name + " takes no value";
        else if (name == "--force")
            o.force = true;
        else
            o.progress = ProgressMode::Quiet;
    } else if (withSettings && name == "--machine") {
        text(o.machineMake);
    } else if (withSettings && name == "--model") {
        text(o.machineModel);
    } else if (withSettings && name == "--params") {
        text(o.paramsFile);
    } else if (withSettings && name == "--set") {
        if (walk.Value(value, error))
            error = ParseSet(o, value);
    } else {
        return false;
    }
    return true;
}

std::string CheckCommon(const CliOptions& o) {
    if (o.materialType && !o.material)
        return "--material-type needs --material";
    if (o.machineMake.has_value() != o.machineModel.has_value())
        return "--machine and --model go together";
    return {};
}

bool CardOption(ArgumentWalk& walk, const std::string& name, CardOptions& o, std::string& error) {
    std::string value;
    if (name == "--out" || name == "--layout" || name == "--simulated") {
        if (!walk.Value(value, error))
            return true;
        std::string& target = name == "--out"      ? o.out
                              : name == "--layout" ? o.layout
                                                   : o.simulated.emplace();
        if (!target.empty() && name != "--simulated")
            error = name + " is given twice";
        target = value;
    } else if (name == "--size") {
        if (!walk.Value(value, error))
            return true;
        o.size = ParseCardSize(value);
        o.sizeText = value;
        if (!o.size)
            error = "--size: '" + value + "' is no size like 80x50mm, 8x5cm or 3x2in";
    } else if (name == "--powers") {
        if (!walk.Value(value, error))
            return true;
        std::size_t from = 0;
        while (error.empty() && from <= value.size()) {
            const std::size_t comma = std::min(value.find(',', from), value.size());
            const auto power = ParseFloat(std::string_view(value).substr(from, comma - from));
            if (!power || *power <= 0.0f || *power > 100.0f)
                error = "--powers: '" + value + "' is no list of powers above 0 and up to 100";
            else
                o.powers.push_back(*power);
            from = comma + 1;
        }
        if (error.empty() && static_cast<int>(o.powers.size()) > kMaxPowerRows)
            error = "--powers: at most five powers (the pairs a material's response holds)";
    } else {
        return false;
    }
    return true;
}

}  // namespace

Parsed<CardOptions> ParseCardArguments(const std::vector<std::string>& arguments) {
    Parsed<CardOptions> parsed;
    CardOptions& o = parsed.options;
    ArgumentWalk walk(arguments);
    while (parsed.error.empty() && walk.Next()) {
        if (walk.EndsOptions())
            continue;
        if (!walk.IsOption()) {
            parsed.error = "card takes no file ('" + walk.Current() + "'); name it with --out";
            break;
        }
        const std::string name = walk.Name();
        if (name == "--help" || name == "-h") {
            parsed.help = parsed.ok = true;
            return parsed;
        }
        if (!CardOption(walk, name, o, parsed.error) &&
            !CommonOption(walk, name, o.common, parsed.error, true)) {
            parsed.error = "unknown option '" + name + "' of card";
        }
    }
    if (parsed.error.empty() && o.out.empty())
        parsed.error = "card needs --out CARD.png";
    if (parsed.error.empty() && o.layout.empty())
        o.layout = std::filesystem::path(o.out).replace_extension(".json").string();
    if (parsed.error.empty() && ContainerForPath(o.out) == ImageContainer::Jpeg)
        parsed.error =
            "--out: a JPEG file cannot hold the 1-bit engraved card (use png, bmp or tif)";
    if (parsed.error.empty())
        parsed.error = CheckCommon(o.common);
    parsed.ok = parsed.error.empty();
    return parsed;
}

Parsed<CalibrateOptions> ParseCalibrateArguments(const std::vector<std::string>& arguments) {
    Parsed<CalibrateOptions> parsed;
    CalibrateOptions& o = parsed.options;
    CalibrationSettings& c = o.calibration;
    ArgumentWalk walk(arguments);
    std::string value;
    while (parsed.error.empty() && walk.Next()) {
        if (walk.EndsOptions())
            continue;
        if (!walk.IsOption()) {
            c.photos.push_back(ParsePhotoArgument(walk.Current()));
            continue;
        }
        const std::string name = walk.Name();
        if (name == "--help" || name == "-h") {
            parsed.help = parsed.ok = true;
            return parsed;
        }
        if (name == "--layout" || name == "--name" || name == "--type") {
            std::string& target = name == "--layout" ? c.layoutPath
                                  : name == "--name" ? c.name
                                                     : c.type;
            if (walk.Value(value, parsed.error)) {
                if (!target.empty())
                    parsed.error = name + " is given twice";
                target = value;
            }
        } else if (name == "--json" || name == "--surface" || name == "--dry-run") {
            if (walk.HasInlineValue())
                parsed.error = name + " takes no value";
            (name == "--json" ? o.json : name == "--surface" ? c.surfaceFromCard : o.dryRun) = true;
        } else if (!CommonOption(walk, name, o.common, parsed.error, false)) {
            parsed.error = "unknown option '" + name + "' of calibrate";
        }
    }
    if (parsed.error.empty()) {
        if (c.photos.empty())
            parsed.error = "calibrate needs at least one photo of the card";
        else if (c.layoutPath.empty())
            parsed.error = "calibrate needs --layout CARD.json (the layout written with the card)";
        else if (c.name.empty() && !o.dryRun)
            parsed.error = "calibrate needs --name NAME, the name of the material to save";
        else
            parsed.error = CheckCommon(o.common);
    }
    parsed.ok = parsed.error.empty();
    return parsed;
}

std::string CardHelpText() {
    return R"(Usage:
  halvorn-cli card --out CARD.png [--layout CARD.json] [--size WxH{mm|cm|in}] [options]

Makes a test card for calibrating a material: the engraved image at the engraver's
resolution, made with the current screen and threshold settings (the tone is not
adjusted, edges are not enhanced), holding a tone wedge of 16 steps from white to
black, an unburned white reference, a solid burn and four markers at the corners by
which the calibration finds the card in a photo. Beside it goes the layout file
(JSON), which the calibration reads.

  --out CARD.png       the engraved card (.png, .bmp, .tif; no JPEG)
  --layout CARD.json   the layout file (default: --out with the extension .json)
  --size WxH{mm|cm|in} the card's size, e.g. 80x50mm; the patches are scaled to
                       fill it (default: 6 mm patches, about 65 x 40 mm)
  --powers P1,P2,...   one row of wedges per power, at most five (for a card
                       burned by a program that sets the power per row)
  --simulated PATH     also write the card as the simulation shows it burned
  --material NAME [--material-type TYPE], --machine MAKE --model MODEL,
  --params FILE.hvp, --set FIELD=VALUE
                       the settings, as for process (default: the current ones)
  --threads N, --force (overwrite existing files), --quiet
)";
}

std::string CalibrateHelpText() {
    return R"(Usage:
  halvorn-cli calibrate PHOTO[@POWER]... --layout CARD.json --name NAME [options]

Calibrates a material from photographs (or scans) of its burned test card: finds the
card by its markers (any turn, perspective up to about 30 degrees), corrects uneven
light and white balance from the white reference and the unburned card, measures
every patch, and fits the mark colour, the darkness response (one pair per power
photographed, at most five) and the spot growth so that the program's simulation of
the card matches the photo. Then proposes tone settings (black, white, gamma) that
make the wedge's burned lightness even from step to step, and saves the result as a
working material of the user library (never over a material of the program).

  PHOTO@POWER          the power the card in this photo was burned at (default: the
                       layout's); several photos at different powers fill the table
  --layout CARD.json   the layout file written with the card
  --name NAME          the material to save; --type TYPE its type (default: that of
                       the base material)
  --material NAME [--material-type TYPE]
                       the base material, whose surface the card is read against and
                       whose other values the new one takes (default: the card's
                       material when the user library has it, else the current one)
  --surface            make the material's surface picture from the card's white
                       reference (its colour as photographed)
  --json               print per patch the measured and simulated L*a*b* before and
                       after the fit, the fit's mean and largest colour difference and
                       the fitted values, as one JSON object
  --dry-run            fit and tell, save nothing
  --force              replace a material of your own of that name
  --threads N, --quiet
)";
}

}  // namespace halvorn::cli
