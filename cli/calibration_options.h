#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/card_layout.h"
#include "cli/cli_options.h"

namespace halvorn::cli {

/// halvorn-cli card --out CARD.png [--layout CARD.json] [--size WxH{mm|cm|in}] ...
struct CardOptions {
    std::string out;                       ///< the engraved card (PNG, BMP or TIFF)
    std::string layout;                    ///< its layout file (default: --out with ".json")
    std::optional<CardSizeMm> size;        ///< the card's size asked for
    std::string sizeText;                  ///< as given, for messages
    std::vector<float> powers;             ///< --powers: one row of wedges per power
    std::optional<std::string> simulated;  ///< --simulated: the card as the simulation sees it
    CliOptions common;  ///< --material, --machine/--model, --params, --set, --threads, --force,
                        ///< --quiet
};

/// halvorn-cli calibrate PHOTO[@POWER]... --layout CARD.json --name NAME ...
struct CalibrateOptions {
    CalibrationSettings calibration;
    bool json = false;
    bool dryRun = false;  ///< fit and tell, write nothing
    CliOptions common;    ///< --material, --material-type, --threads, --force, --quiet
};

template <class T>
struct Parsed {
    bool ok = false;
    bool help = false;
    T options;
    std::string error;
};

/// The arguments after "card". Every problem of form is an error here.
Parsed<CardOptions> ParseCardArguments(const std::vector<std::string>& arguments);
/// The arguments after "calibrate".
Parsed<CalibrateOptions> ParseCalibrateArguments(const std::vector<std::string>& arguments);

/// "80x50mm", "8x5cm", "3.2x2in" (the unit after the height, any letter case): millimetres.
std::optional<CardSizeMm> ParseCardSize(std::string_view text);

/// "PHOTO" or "PHOTO@POWER": the power (0 < POWER ≤ 100) after the last "@", unless the whole
/// argument names an existing file.
CalibrationSettings::Photo ParsePhotoArgument(const std::string& argument);

std::string CardHelpText();
std::string CalibrateHelpText();

}  // namespace halvorn::cli
