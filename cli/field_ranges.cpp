#include "cli/field_ranges.h"

#include <array>
#include <cmath>
#include <type_traits>
#include <vector>

#include "cli/field_assignment.h"
#include "cli/number_text.h"
#include "session/core/panel_controls.h"

namespace halvorn::cli {

namespace {

/// Units of the fields the parameter panel does not edit; the panel's own fields take theirs,
/// with their ranges, from the panel's rows.
struct RecordUnit {
    std::string_view name;
    std::string_view unit;
};
constexpr std::array<RecordUnit, 18> kRecordUnits = {{
    {"midtone", "grey level (derived)"},
    {"imageDpiX", "dots per inch"},
    {"imageDpiY", "dots per inch"},
    {"spotStretchH", ""},
    {"spotStretchV", ""},
    {"tintEnabled", "flag"},
    {"tint", "offset, scale %, red %, green %, blue %"},
    {"spotSize", "inches"},
    {"maxSpeed", "inches per second"},
    {"laserWatts", "watts"},
    {"turnTime", "seconds"},
    {"markModel", "1 darkening, 2 coloured mark"},
    {"markColours", "red, green, blue"},
    {"surfaceSource", "0 picture, 1 generated"},
    {"refSpotSize", "inches"},
    {"refWatts", "watts"},
    {"refSpeedPercent", "percent"},
    {"refMaxSpeed", "inches per second"},
}};

const std::vector<FieldInfo>& Table() {
    static const std::vector<FieldInfo> table = [] {
        std::vector<FieldInfo> infos;
        for (const PanelFieldRange& range : PanelFieldRanges())
            infos.push_back(
                {range.field, range.unit, true, range.minimum, range.maximum, range.odd});
        for (const RecordUnit& record : kRecordUnits)
            infos.push_back({record.name, record.unit});
        return infos;
    }();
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
