#include "gcode/gcode_settings_file.h"

#include <cmath>
#include <filesystem>

#include "documents/text_values.h"
#include "documents/xml_document.h"
#include "documents/xml_file.h"

namespace halvorn {

namespace {

constexpr std::string_view kRootElement = "HALVORN-GCODE";
constexpr std::string_view kMachineElement = "MACHINE";

/// One stored value into `settings` by the documents' reading rules; false when the text is
/// no valid value of the field (the settings then unchanged).
bool ReadField(const GcodeField& field, const std::string& text, GcodeSettings& settings) {
    switch (field.kind) {
        case GcodeFieldKind::Number: {
            // The leading real number, in double precision: "2.54" stays 2.54.
            const std::optional<ScannedReal> scanned = ScanLeadingReal(text);
            if (!scanned || !std::isfinite(scanned->value))
                return false;
            const double value = std::round(scanned->value * 1000.0) / 1000.0;
            if (!(value >= field.minimum && value <= field.maximum))
                return false;
            settings.*field.number = value == 0.0 ? 0.0 : value;
            return true;
        }
        case GcodeFieldKind::Switch:
            settings.*field.flag = ReadBoolean(text);
            return true;
        case GcodeFieldKind::Choice:
            break;
    }
    for (std::size_t i = 0; i < field.choices.size(); ++i) {
        if (text == field.choices[i]) {
            field.setChoice(settings, static_cast<int>(i));
            return true;
        }
    }
    return false;
}

pugi::xml_node FindEntry(pugi::xml_node root, const std::string& make, const std::string& model) {
    return FindChild(root, kMachineElement, {{"MAKE", make}, {"MODEL", model}});
}

void FillEntry(pugi::xml_document& doc, pugi::xml_node entry, const std::string& make,
               const std::string& model, const GcodeSettings& settings) {
    SetAttribute(entry, "MAKE", make);
    SetAttribute(entry, "MODEL", model);
    for (const GcodeField& field : GcodeFields())
        AddTextElement(doc, entry, field.element, GcodeValueText(settings, field));
}

}  // namespace

GcodeSettingsRead ReadGcodeSettings(const std::string& path, const std::string& make,
                                    const std::string& model, const GcodeSettings& defaults) {
    GcodeSettingsRead result;
    result.settings = defaults;
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return result;
    const auto doc = LoadXmlFile(path);
    if (!doc || kRootElement != doc->document_element().name()) {
        result.status = GcodeSettingsRead::Status::Damaged;
        return result;
    }
    const pugi::xml_node entry = FindEntry(doc->document_element(), make, model);
    if (!entry)
        return result;
    result.status = GcodeSettingsRead::Status::Stored;
    for (const GcodeField& field : GcodeFields()) {
        const pugi::xml_node element = FindChild(entry, field.element);
        if (element && !ReadField(field, TextContent(element), result.settings))
            result.damagedFields.emplace_back(field.element);
    }
    if (result.settings.minS > result.settings.maxS) {
        result.settings.minS = defaults.minS;
        result.settings.maxS = defaults.maxS;
        result.damagedFields.emplace_back("MIN-S");
    }
    return result;
}

bool WriteGcodeSettings(const std::string& path, const std::string& make, const std::string& model,
                        const GcodeSettings& settings) {
    std::error_code error;
    std::optional<pugi::xml_document> doc;
    if (std::filesystem::exists(path, error)) {
        doc = LoadXmlFile(path);
        if (!doc || kRootElement != doc->document_element().name()) {
            // Kept for the user to look at; a copy that fails stops the write.
            std::filesystem::copy_file(path, path + ".damaged",
                                       std::filesystem::copy_options::overwrite_existing, error);
            if (error)
                return false;
            doc.reset();
        }
    }
    if (!doc) {
        doc = NewXmlDocument();
        const pugi::xml_node root = AddElement(*doc, *doc, kRootElement);
        SetAttribute(root, "VERSION", kDocumentVersion);
    }
    const pugi::xml_node root = doc->document_element();
    const pugi::xml_node old = FindEntry(root, make, model);
    const pugi::xml_node entry =
        old ? InsertElementBefore(old, kMachineElement) : AddElement(*doc, root, kMachineElement);
    FillEntry(*doc, entry, make, model, settings);
    if (old)
        RemoveElement(old);
    return WriteXmlFile(*doc, path);
}

}  // namespace halvorn
