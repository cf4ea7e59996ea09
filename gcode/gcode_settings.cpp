#include "gcode/gcode_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "documents/text_values.h"
#include "gcode/gcode_texts.h"

namespace halvorn {

namespace {

constexpr std::array<std::string_view, 2> kPowerModeWords = {"m4", "m3"};
constexpr std::array<std::string_view, 3> kOriginWords = {"lower-left", "upper-left", "centre"};

using namespace gcode_texts;

constexpr std::array kPowerModeTexts = {kPowerDynamic, kPowerConstant};
constexpr std::array kOriginTexts = {kOriginLowerLeft, kOriginUpperLeft, kOriginCentre};

// The ranges hold what a GRBL laser machine can be given: S up to 100000 (GRBL takes any float,
// $30 defaults to 1000), lengths of a large table, rates of the fastest gantries.
const GcodeField kFields[] = {
    {"max-s", "MAX-S", GcodeFieldKind::Number, kMaxS, 1.0, 100000.0, {}, &GcodeSettings::maxS},
    {"min-s", "MIN-S", GcodeFieldKind::Number, kMinS, 0.0, 100000.0, {}, &GcodeSettings::minS},
    {"power-mode", "POWER-MODE", GcodeFieldKind::Choice, kPowerMode, 0, 0, kPowerModeWords, nullptr,
     nullptr, [](const GcodeSettings& s) { return static_cast<int>(s.powerMode); },
     [](GcodeSettings& s, int i) { s.powerMode = static_cast<LaserPowerMode>(i); },
     kPowerModeTexts},
    {"overscan",
     "OVERSCAN",
     GcodeFieldKind::Number,
     kOverscan,
     0.0,
     100.0,
     {},
     &GcodeSettings::overscanMm},
    {"bidirectional",
     "BIDIRECTIONAL",
     GcodeFieldKind::Switch,
     kBidirectional,
     0,
     0,
     {},
     nullptr,
     &GcodeSettings::bidirectional},
    {"scan-offset",
     "SCAN-OFFSET",
     GcodeFieldKind::Number,
     kScanOffset,
     -5.0,
     5.0,
     {},
     &GcodeSettings::scanOffsetMm},
    {"origin", "ORIGIN", GcodeFieldKind::Choice, kOrigin, 0, 0, kOriginWords, nullptr, nullptr,
     [](const GcodeSettings& s) { return static_cast<int>(s.origin); },
     [](GcodeSettings& s, int i) { s.origin = static_cast<GcodeOrigin>(i); }, kOriginTexts},
    {"rapid-gap",
     "RAPID-GAP",
     GcodeFieldKind::Number,
     kRapidGap,
     0.0,
     10000.0,
     {},
     &GcodeSettings::rapidGapMm},
    {"rapid-rate",
     "RAPID-RATE",
     GcodeFieldKind::Number,
     kRapidRate,
     1.0,
     1000000.0,
     {},
     &GcodeSettings::rapidRateMmPerMin},
    {"air-assist",
     "AIR-ASSIST",
     GcodeFieldKind::Switch,
     kAirAssist,
     0,
     0,
     {},
     nullptr,
     &GcodeSettings::airAssist},
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::optional<bool> ReadSwitchWord(std::string_view text) {
    const std::string word = Lower(text);
    if (word == "1" || word == "on" || word == "yes" || word == "true")
        return true;
    if (word == "0" || word == "off" || word == "no" || word == "false")
        return false;
    return std::nullopt;
}

std::string RangeText(const GcodeField& field) {
    return FormatReal(field.minimum, 0) + ".." + FormatReal(field.maximum, 0);
}

std::string SetNumber(GcodeSettings& settings, const GcodeField& field, std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::string(field.key) + ": '" + std::string(text) + "' is not a number";
    value = std::round(value * 1000.0) / 1000.0;
    if (value < field.minimum || value > field.maximum) {
        return std::string(field.key) + ": " + std::string(text) + " is outside " +
               RangeText(field);
    }
    settings.*field.number = value == 0.0 ? 0.0 : value;  // no "-0"
    return {};
}

}  // namespace

GcodeSettings DefaultGcodeSettings(const MachineModel& model) {
    GcodeSettings settings;
    if (model.maxSpeed > 0.0f)
        settings.rapidRateMmPerMin =
            std::round(model.maxSpeed * kMmPerMinPerInchPerSecond * 1000.0) / 1000.0;
    return settings;
}

std::span<const GcodeField> GcodeFields() {
    return kFields;
}

const GcodeField* FindGcodeField(std::string_view key) {
    for (const GcodeField& field : kFields) {
        if (field.key == key)
            return &field;
    }
    return nullptr;
}

std::string GcodeValueText(const GcodeSettings& settings, const GcodeField& field) {
    switch (field.kind) {
        case GcodeFieldKind::Number: {
            std::string text = FormatReal(settings.*field.number, 3);
            while (text.back() == '0')
                text.pop_back();
            if (text.back() == '.')
                text.pop_back();
            return text == "-0" ? "0" : text;
        }
        case GcodeFieldKind::Switch:
            return FormatBoolean(settings.*field.flag);
        case GcodeFieldKind::Choice:
            break;
    }
    const auto choice = static_cast<std::size_t>(field.getChoice(settings));
    return choice < field.choices.size() ? std::string(field.choices[choice]) : std::string();
}

std::string SetGcodeValue(GcodeSettings& settings, const GcodeField& field, std::string_view text) {
    switch (field.kind) {
        case GcodeFieldKind::Number:
            return SetNumber(settings, field, text);
        case GcodeFieldKind::Switch: {
            const auto value = ReadSwitchWord(text);
            if (!value)
                return std::string(field.key) + ": '" + std::string(text) +
                       "' is none of 1, 0, on, off, yes, no";
            settings.*field.flag = *value;
            return {};
        }
        case GcodeFieldKind::Choice:
            break;
    }
    std::string word = Lower(text);
    if (word == "center")
        word = "centre";
    for (std::size_t i = 0; i < field.choices.size(); ++i) {
        if (word == field.choices[i]) {
            field.setChoice(settings, static_cast<int>(i));
            return {};
        }
    }
    std::string words;
    for (const std::string_view choice : field.choices)
        words += (words.empty() ? "" : ", ") + std::string(choice);
    return std::string(field.key) + ": '" + std::string(text) + "' is none of " + words;
}

std::string CheckGcodeSettings(const GcodeSettings& settings) {
    for (const GcodeField& field : kFields) {
        if (field.kind == GcodeFieldKind::Number) {
            const double value = settings.*field.number;
            if (!(value >= field.minimum && value <= field.maximum))
                return std::string(field.key) + " is outside " + RangeText(field);
        } else if (field.kind == GcodeFieldKind::Choice) {
            const int choice = field.getChoice(settings);
            if (choice < 0 || static_cast<std::size_t>(choice) >= field.choices.size())
                return std::string(field.key) + " has no valid value";
        }
    }
    if (settings.minS > settings.maxS)
        return "min-s is above max-s";
    return {};
}

}  // namespace halvorn
