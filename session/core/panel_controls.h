#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/process_parameters.h"
#include "session/core/parameter_update.h"

namespace halvorn {

// The parameter panel's controls, one row each: the record field a control loads from and the
// update field it sends, its range and step, its label's text number, its group and its unit.
// The panel's logic, its widgets and the command line's field ranges are all read from these
// rows; a new slider is a new enumerator, a new row and its field in ParameterUpdate.

/// The panel's group boxes, left to right.
enum class PanelGroup { Levels, Edges, Screen, Threshold, Other, SpeedPower };

struct PanelGroupRow {
    PanelGroup group;
    int titleText;
};

inline constexpr std::array kPanelGroups{
    PanelGroupRow{PanelGroup::Levels, 40530}, PanelGroupRow{PanelGroup::Edges, 40531},
    PanelGroupRow{PanelGroup::Screen, 40532}, PanelGroupRow{PanelGroup::Threshold, 40533},
    PanelGroupRow{PanelGroup::Other, 40534},  PanelGroupRow{PanelGroup::SpeedPower, 40535},
};
inline constexpr int kPanelGroupCount = static_cast<int>(kPanelGroups.size());

/// The sliders, in the order of their rows.
enum class PanelSlider { Extent, Strength, Density, NoiseGain, Screen, Threshold, Power, Speed };

/// A number of the record or of the update: whole or real.
using RecordNumber = std::variant<std::int32_t ProcessParameters::*, float ProcessParameters::*>;
using UpdateNumber = std::variant<std::int32_t ParameterUpdate::*, float ParameterUpdate::*>;

/// A slider with its edit and its reset button. The slider's position is loaded from `field`
/// (a real field truncated, then clamped to the range) and sent in `sent`; the session writes
/// `sent` back into `field` (truncated into a whole field). Rows name only what differs from
/// the defaults: 0 to 100, page step 10, no unit.
struct PanelSliderRow {
    PanelSlider slider;
    std::string_view name;  ///< object names: name + "Slider", "Edit" and "Reset"
    PanelGroup group;       ///< a group's sliders stand in the order of their rows
    int labelText;
    int minimum = 0;
    int maximum = 100;
    int pageStep = 10;  ///< Page Up / Page Down and a click beside the handle
    /// Only odd values are sent: an even position sends the next odd number, and Enter in the
    /// edit makes an even number odd (+1, or −1 when +1 would pass the maximum).
    bool oddOnly = false;
    RecordNumber field;
    UpdateNumber sent;
    std::string_view unit = "";  ///< of the record field; "" when it has none

    /// A slider that cannot go negative takes digits only in its edit.
    constexpr bool DigitsOnly() const { return minimum >= 0; }
    /// The value an update carries for `position`.
    constexpr int SentValue(int position) const {
        return oddOnly && position % 2 == 0 ? position + 1 : position;
    }
};

namespace panel_rows {
using P = ProcessParameters;
using U = ParameterUpdate;
using S = PanelSlider;
using G = PanelGroup;
inline constexpr std::array kSliders{
    PanelSliderRow{.slider = S::Extent,
                   .name = "extent",
                   .group = G::Edges,
                   .labelText = 40557,
                   .oddOnly = true,
                   .field = &P::edgeExtent,
                   .sent = &U::edgeExtent,
                   .unit = "pixels"},
    PanelSliderRow{.slider = S::Strength,
                   .name = "strength",
                   .group = G::Edges,
                   .labelText = 40558,
                   .minimum = -100,
                   .field = &P::edgeStrength,
                   .sent = &U::edgeStrength},
    PanelSliderRow{.slider = S::Density,
                   .name = "density",
                   .group = G::Screen,
                   .labelText = 40559,
                   .minimum = -100,
                   .field = &P::edDensity,
                   .sent = &U::density},
    PanelSliderRow{.slider = S::NoiseGain,
                   .name = "noiseGain",
                   .group = G::Screen,
                   .labelText = 40560,
                   .field = &P::noiseGain,
                   .sent = &U::noiseGain,
                   .unit = "percent"},
    PanelSliderRow{.slider = S::Screen,
                   .name = "screen",
                   .group = G::Threshold,
                   .labelText = 40561,
                   .field = &P::screenWeight,
                   .sent = &U::screenWeight,
                   .unit = "percent"},
    PanelSliderRow{.slider = S::Threshold,
                   .name = "threshold",
                   .group = G::Threshold,
                   .labelText = 40562,
                   .maximum = 255,
                   .pageStep = 16,
                   .field = &P::thresholdLevel,
                   .sent = &U::threshold,
                   .unit = "grey level"},
    PanelSliderRow{.slider = S::Power,
                   .name = "power",
                   .group = G::SpeedPower,
                   .labelText = 40554,
                   .field = &P::powerPercent,
                   .sent = &U::power,
                   .unit = "percent"},
    PanelSliderRow{.slider = S::Speed,
                   .name = "speed",
                   .group = G::SpeedPower,
                   .labelText = 40555,
                   .field = &P::speedPercent,
                   .sent = &U::speed,
                   .unit = "percent"},
};
}  // namespace panel_rows

inline constexpr const auto& kPanelSliders = panel_rows::kSliders;
inline constexpr int kPanelSliderCount = static_cast<int>(kPanelSliders.size());

/// The icon check boxes, in the order of the update's flags.
enum class PanelFlag { Grayscale, Edges, Screen, Threshold, ReversePolarity, Mirror, Simulation };

/// Where a check box stands: at its group's title, where it switches the group's stage on and
/// off and the title names it, or on a line of its own beside its label.
enum class FlagPlace { GroupTitle, Line };

struct PanelFlagRow {
    PanelFlag flag;
    std::string_view name;  ///< object name: name + "Check"
    PanelGroup group;
    FlagPlace place = FlagPlace::GroupTitle;
    int labelText = 0;  ///< on a line of its own only
    std::int32_t ProcessParameters::*field = nullptr;
    bool ParameterUpdate::*sent = nullptr;
    /// Checked when the field is exactly 1 (any other polarity is positive); otherwise checked
    /// when the field is not 0. The session writes 1 or 0.
    bool checkedOnlyByOne = false;
    std::string_view unit = "flag";
};

namespace panel_rows {
using F = PanelFlag;
using L = FlagPlace;
inline constexpr std::array kFlags{
    PanelFlagRow{.flag = F::Grayscale,
                 .name = "grayscale",
                 .group = G::Levels,
                 .field = &P::grayscaleEnabled,
                 .sent = &U::grayscaleEnabled},
    PanelFlagRow{.flag = F::Edges,
                 .name = "edges",
                 .group = G::Edges,
                 .field = &P::edgesEnabled,
                 .sent = &U::edgesEnabled},
    PanelFlagRow{.flag = F::Screen,
                 .name = "screen",
                 .group = G::Screen,
                 .field = &P::screenEnabled,
                 .sent = &U::screenEnabled},
    PanelFlagRow{.flag = F::Threshold,
                 .name = "threshold",
                 .group = G::Threshold,
                 .field = &P::thresholdEnabled,
                 .sent = &U::thresholdEnabled},
    PanelFlagRow{.flag = F::ReversePolarity,
                 .name = "reversePolarity",
                 .group = G::Other,
                 .place = L::Line,
                 .labelText = 40549,
                 .field = &P::polarity,
                 .sent = &U::reversePolarity,
                 .checkedOnlyByOne = true,
                 .unit = "1 reverse"},
    PanelFlagRow{.flag = F::Mirror,
                 .name = "mirror",
                 .group = G::Other,
                 .place = L::Line,
                 .labelText = 40550,
                 .field = &P::mirrorEnabled,
                 .sent = &U::mirrorEnabled},
    PanelFlagRow{.flag = F::Simulation,
                 .name = "simulation",
                 .group = G::Other,
                 .place = L::Line,
                 .labelText = 40551,
                 .field = &P::simulationEnabled,
                 .sent = &U::simulationEnabled},
};
}  // namespace panel_rows

inline constexpr const auto& kPanelFlags = panel_rows::kFlags;
inline constexpr int kPanelFlagCount = static_cast<int>(kPanelFlags.size());

// Rows are looked up by their enumerator: they stand in its order.
constexpr bool RowsInOrder() {
    for (int i = 0; i < kPanelSliderCount; ++i) {
        if (static_cast<int>(kPanelSliders[i].slider) != i)
            return false;
    }
    for (int i = 0; i < kPanelFlagCount; ++i) {
        if (static_cast<int>(kPanelFlags[i].flag) != i)
            return false;
    }
    for (int i = 0; i < kPanelGroupCount; ++i) {
        if (static_cast<int>(kPanelGroups[i].group) != i)
            return false;
    }
    return true;
}
static_assert(RowsInOrder(), "the panel's rows stand in the order of their enumerators");

constexpr const PanelSliderRow& RowOf(PanelSlider slider) {
    return kPanelSliders[static_cast<int>(slider)];
}
constexpr const PanelFlagRow& RowOf(PanelFlag flag) {
    return kPanelFlags[static_cast<int>(flag)];
}
constexpr const PanelGroupRow& RowOf(PanelGroup group) {
    return kPanelGroups[static_cast<int>(group)];
}

// --- The other controls ----------------------------------------------------------------------
// The tone levels (the histogram's markers with the Black, Gamma and White edits), the Machine
// DPI and Image DPI edits and the Import, Export and Restore buttons are one of a kind each; their
// rules are the logic's, their limits these.

/// Grey levels run from 0 to this; the black and white markers stay at least one level apart.
inline constexpr int kGreyLevelMaximum = 255;
inline constexpr double kLevelGap = 1.0;
/// The middle marker's share of the span between black and white, as the gamma reads it, is
/// held in this range (gamma = ln 0.5 / ln share).
inline constexpr double kMiddleShareMinimum = 0.01;
inline constexpr double kMiddleShareMaximum = 0.99;
/// Enter in the Machine DPI edit raises a smaller number to this; a text that is no number
/// becomes (and sends) the fallback.
inline constexpr int kMachineDpiMinimum = 10;
inline constexpr int kMachineDpiFallback = 300;

/// Text numbers of the labels and buttons that are not in the rows above.
namespace panel_texts {
inline constexpr int kBlack = 40546;
inline constexpr int kGamma = 40547;
inline constexpr int kWhite = 40548;
inline constexpr int kMachineDpi = 40552;
inline constexpr int kImageDpi = 40553;
inline constexpr int kImport = 40536;
inline constexpr int kExport = 40537;
inline constexpr int kRestore = 40538;
}  // namespace panel_texts

/// A record field the panel writes, with the values the panel can give it: the sliders' sent
/// values, 0 and 1 for the check boxes, the levels the markers reach, the gamma texts the
/// Gamma edit can show and the machine DPI Enter leaves.
struct PanelFieldRange {
    std::string_view field;  ///< the record's code name
    std::string_view unit;   ///< "" when it has none
    double minimum = 0.0;
    double maximum = 0.0;  ///< infinite: no upper limit
    bool odd = false;      ///< odd values only
};

/// Every field the panel writes, in the order of the record.
const std::vector<PanelFieldRange>& PanelFieldRanges();

}  // namespace halvorn
