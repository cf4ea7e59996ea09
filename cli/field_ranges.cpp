#include "cli/field_ranges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "cli/field_assignment.h"
#include "cli/number_text.h"

namespace halvorn::cli {

namespace {

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

/// The panel's gamma comes from its markers, ln 0.5 / ln t with t in [0.01, 0.99] (0.1505 to
/// 68.97), and shows two decimals.
constexpr double kGammaMinimum = 0.15;
constexpr double kGammaMaximum = 68.97;

const std::array<FieldInfo, 37>& Table() {
    static const std::array<FieldInfo, 37> table = {{
        {"gamma", "", true, kGammaMinimum, kGammaMaximum},
        {"black", "grey level", true, 0, 254},
        {"midtone", "grey level (derived)"},
        {"white", "grey level", true, 1, 255},
        {"edgeExtent", "pixels", true, 1, 101, true},
        {"edgeStrength", "", true, -100, 100},
        {"noiseGain", "percent", true, 0, 100},
        {"edDensity", "", true, -100, 100},
        {"screenWeight", "percent", true, 0, 100},
        {"thresholdLevel", "grey level", true, 0, 255},
        {"machineDpi", "dots per inch", true, 10, kNoLimit},
        {"imageDpiX", "dots per inch"},
        {"imageDpiY", "dots per inch"},
        {"spotStretchH", ""},
        {"spotStretchV", ""},
        {"polarity", "1 reverse", true, 0, 1},
        {"tintEnabled", "flag"},
        {"tint", "offset, scale %, red %, green %, blue %"},
        {"powerPercent", "percent", true, 0, 100},
        {"speedPercent", "percent", true, 0, 100},
        {"spotSize", "inches"},
        {"maxSpeed", "inches per second"},
        {"laserWatts", "watts"},
        {"turnTime", "seconds"},
        {"grayscaleEnabled", "flag", true, 0, 1},
        {"edgesEnabled", "flag", true, 0, 1},
        {"screenEnabled", "flag", true, 0, 1},
        {"thresholdEnabled", "flag", true, 0, 1},
        {"mirrorEnabled", "flag", true, 0, 1},
        {"simulationEnabled", "flag", true, 0, 1},
        {"markModel", "1 darkening, 2 coloured mark"},
        {"markColours", "red, green, blue"},
        {"surfaceSource", "0 picture, 1 generated"},
        {"refSpotSize", "inches"},
        {"refWatts", "watts"},
        {"refSpeedPercent", "percent"},
        {"refMaxSpeed", "inches per second"},
    }};
    return table;
}

bool Hidden(std::string_view name) {
    return name.rfind("reserved", 0) == 0 || name.rfind("unused", 0) == 0;
}

std::string Number(double v) {
    return FormatFloat(static_cast<float>(v));
}

}  // namespace

const FieldInfo* FindFieldInfo(std::string_view name) {
    for (const FieldInfo& info : Table()) {
        if (info.name == name)
            return &info;
    }
    return nullptr;
}

std::string RangeText(const FieldInfo& info) {
    if (!info.panel)
        return {};
    if (std::isinf(info.maximum))
        return "at least " + Number(info.minimum);
    if (info.name == "gamma") {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f..%.2f", info.minimum, info.maximum);
        return text;
    }
    return std::string(info.odd ? "odd " : "") + Number(info.minimum) + ".." + Number(info.maximum);
}

std::string CheckPanelRange(const ProcessParameters& params, std::string_view field) {
    const FieldInfo* info = FindFieldInfo(field);
    if (!info || !info->panel)
        return {};
    std::optional<double> value;
    VisitFields([&](std::string_view name, std::size_t, auto member) {
        using T = std::remove_cvref_t<decltype(params.*member)>;
        if constexpr (std::is_arithmetic_v<T>) {
            if (name == field)
                value = static_cast<double>(params.*member);
        }
    });
    if (!value)
        return {};
    // In single precision, as the record holds the values (68.97 is 68.97000122f).
    const auto v = static_cast<float>(*value);
    const bool inside = v >= static_cast<float>(info->minimum) &&
                        (std::isinf(info->maximum) || v <= static_cast<float>(info->maximum)) &&
                        (!info->odd || std::fmod(*value, 2.0) != 0.0);
    if (inside)
        return {};
    return std::string(field) + ": " + FormatFieldValue(params, field) +
           " is outside the parameter panel's range " + RangeText(*info);
}

std::string FieldsText() {
    std::string text;
    for (const FieldDescription& field : DescribeFields()) {
        if (Hidden(field.name))
            continue;
        const FieldInfo* info = FindFieldInfo(field.name);
        const std::string range = info && info->panel ? "panel " + RangeText(*info) : "any";
        text += field.name + "\t" + field.type + "\t" +
                std::string(info && !info->unit.empty() ? info->unit : "-") + "\t" + range + "\n";
    }
    return text;
}

}  // namespace halvorn::cli
