#include "session/core/panel_controls.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "session/core/parameter_panel_logic.h"

namespace halvorn {

namespace {

/// The code name of a record field, from the record's own table.
template <class T>
std::string_view NameOf(T ProcessParameters::*member) {
    std::string_view found;
    VisitFields([&](std::string_view name, std::size_t, auto candidate) {
        if constexpr (std::is_same_v<decltype(candidate), T ProcessParameters::*>) {
            if (candidate == member)
                found = name;
        }
    });
    return found;
}

std::string_view NameOf(const RecordNumber& field) {
    return std::visit([](auto member) { return NameOf(member); }, field);
}

/// The gamma the markers give with the middle marker at `share` of the span.
double GammaAtShare(double share) {
    return GammaFromMarkers(LevelMarkers{0.0, share, 1.0});
}

/// As the Gamma edit shows it ("%.2f").
double TwoDecimals(double value) {
    return std::round(value * 100.0) / 100.0;
}

std::vector<PanelFieldRange> Unordered() {
    using P = ProcessParameters;
    std::vector<PanelFieldRange> ranges = {
        {NameOf(&P::gamma), "", TwoDecimals(GammaAtShare(kMiddleShareMinimum)),
         TwoDecimals(GammaAtShare(kMiddleShareMaximum))},
        {NameOf(&P::black), "grey level", 0.0, kGreyLevelMaximum - kLevelGap},
        {NameOf(&P::white), "grey level", kLevelGap, static_cast<double>(kGreyLevelMaximum)},
        {NameOf(&P::machineDpi), "dots per inch", static_cast<double>(kMachineDpiMinimum),
         std::numeric_limits<double>::infinity()},
    };
    for (const PanelSliderRow& row : kPanelSliders) {
        ranges.push_back({NameOf(row.field), row.unit,
                          static_cast<double>(row.SentValue(row.minimum)),
                          static_cast<double>(row.SentValue(row.maximum)), row.oddOnly});
    }
    for (const PanelFlagRow& row : kPanelFlags)
        ranges.push_back({NameOf(row.field), row.unit, 0.0, 1.0});
    return ranges;
}

}  // namespace

const std::vector<PanelFieldRange>& PanelFieldRanges() {
    static const std::vector<PanelFieldRange> ordered = [] {
        const std::vector<PanelFieldRange> ranges = Unordered();
        std::vector<PanelFieldRange> inRecordOrder;
        VisitFields([&](std::string_view name, std::size_t, auto) {
            for (const PanelFieldRange& range : ranges) {
                if (range.field == name)
                    inRecordOrder.push_back(range);
            }
        });
        return inRecordOrder;
    }();
    return ordered;
}

}  // namespace halvorn
