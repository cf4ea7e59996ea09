#include "session/core/gcode_settings_logic.h"

#include <algorithm>

#include "gcode/gcode_texts.h"
#include "session/core/report_format.h"

namespace halvorn {

namespace {

/// "%s: enter a number from %.0f to %.0f." follows the row's label.
constexpr int kNumberRange = 41542;
/// The minimum S above the maximum S.
constexpr int kLimitsCross = 41543;

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

/// A decimal comma, as a German keyboard types it, read as the point.
std::string WithDecimalPoint(std::string text) {
    if (std::count(text.begin(), text.end(), ',') == 1 && text.find('.') == std::string::npos)
        std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

int RowOf(const std::vector<GcodeSettingRow>& rows, std::string_view key) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].field && rows[i].field->key == key)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

GcodeSettingsLogic::GcodeSettingsLogic(const GcodeSettings& settings, const GcodeSettings& defaults)
    : settings_(settings), defaults_(defaults) {}

std::vector<GcodeSettingRow> GcodeSettingsLogic::RowsFor(const GcodeSettings& settings) {
    std::vector<GcodeSettingRow> rows;
    for (const GcodeField& field : GcodeFields()) {
        GcodeSettingRow row;
        row.field = &field;
        switch (field.kind) {
            case GcodeFieldKind::Number:
                row.text = GcodeValueText(settings, field);
                break;
            case GcodeFieldKind::Switch:
                row.on = settings.*field.flag;
                break;
            case GcodeFieldKind::Choice:
                row.choice = field.getChoice(settings);
                break;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

GcodeSettingsLogic::Reading GcodeSettingsLogic::Read(
    const std::vector<GcodeSettingRow>& rows, const std::function<std::string(int)>& text) const {
    Reading reading;
    GcodeSettings settings = settings_;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const GcodeField& field = *rows[i].field;
        switch (field.kind) {
            case GcodeFieldKind::Number:
                if (!SetGcodeValue(settings, field, WithDecimalPoint(Trimmed(rows[i].text)))
                         .empty()) {
                    reading.row = static_cast<int>(i);
                    reading.message =
                        PlainLabel(text(field.label)) + ": " +
                        FormatReportText(text(kNumberRange), {field.minimum, field.maximum});
                    return reading;
                }
                break;
            case GcodeFieldKind::Switch:
                settings.*field.flag = rows[i].on;
                break;
            case GcodeFieldKind::Choice: {
                const int last = static_cast<int>(field.choices.size()) - 1;
                field.setChoice(settings, std::clamp(rows[i].choice, 0, last));
                break;
            }
        }
    }
    if (settings.minS > settings.maxS) {
        reading.row = RowOf(rows, "min-s");
        reading.message = text(kLimitsCross);
        return reading;
    }
    if (const std::string why = CheckGcodeSettings(settings); !why.empty()) {
        reading.message = text(gcode_texts::kSettingsUnusable) + why;
        return reading;
    }
    reading.settings = settings;
    return reading;
}

std::string GcodeSettingsLogic::PlainLabel(const std::string& label) {
    std::string plain;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != '&') {
            plain += label[i];
        } else if (i + 1 < label.size() && label[i + 1] == '&') {
            plain += '&';  // "&&" is one ampersand
            ++i;
        }
    }
    while (!plain.empty() && (plain.back() == ':' || plain.back() == ' '))
        plain.pop_back();
    return plain;
}

}  // namespace halvorn
