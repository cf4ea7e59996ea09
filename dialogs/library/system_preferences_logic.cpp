#include "dialogs/library/system_preferences_logic.h"

#include <cctype>

#include "dialogs/library/text_template.h"
#include "documents/material_library.h"
#include "documents/text_values.h"

namespace halvorn {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

template <std::size_t N>
std::vector<std::string> Entries(const std::array<std::string_view, N>& list) {
    return {list.begin(), list.end()};
}

}  // namespace

int MatchListEntry(const std::vector<std::string>& entries, std::string_view value) {
    if (value.empty())
        return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (StartsWithNoCase(entries[i], value) || StartsWithNoCase(value, entries[i]))
            return static_cast<int>(i);
    }
    return -1;
}

std::string ListValue(const std::vector<std::string>& entries, int selected,
                      const std::string& old) {
    if (selected < 0 || selected >= static_cast<int>(entries.size()))
        return old;
    const std::string& text = entries[static_cast<std::size_t>(selected)];
    return text.empty() ? old : text;
}

std::string MachineDescription(std::string_view format, std::string_view watts,
                               const AppSettings& settings) {
    return FillTextTemplate(format, {FormatReal(settings.model.power, 0), std::string(watts),
                                     settings.machineName, settings.model.name});
}

std::string MaterialDescription(std::string_view format, const MaterialRecord& material) {
    return FillTextTemplate(format, {material.type, material.name});
}

void TakeDefaultMaterial(AppSettings& settings, const MaterialRecord& material) {
    const float machineDpi = settings.params.machineDpi;
    const float imageDpi = settings.params.imageDpiX;
    MaterialParameters(material, settings.params);
    settings.params.machineDpi = machineDpi;
    settings.params.imageDpiX = imageDpi;
    settings.params.imageDpiY = imageDpi;
}

std::vector<std::string> EngravedExtensionEntries() {
    return Entries(kEngravedExtensions);
}
std::vector<std::string> ImageExtensionEntries() {
    return Entries(kImageExtensions);
}

PreferencesChoices ChoicesFor(const AppSettings& settings,
                              const std::vector<std::string>& unitTexts,
                              const std::vector<std::string>& masterUnitTexts) {
    const std::vector<std::string> images = ImageExtensionEntries();
    PreferencesChoices c;
    c.engraved = MatchListEntry(EngravedExtensionEntries(), settings.engravedExtension);
    c.gray = MatchListEntry(images, settings.grayExtension);
    c.simulated = MatchListEntry(images, settings.simulatedExtension);
    c.original = MatchListEntry(images, settings.originalExtension);
    c.units = MatchListEntry(unitTexts, settings.units);
    if (c.units < 0 && masterUnitTexts.size() == unitTexts.size())
        c.units = MatchListEntry(masterUnitTexts, settings.units);
    c.showDpiMismatch = settings.showDpiMismatch;
    c.neverMirror = settings.neverMirror;
    c.showSplit = settings.showSplit;
    c.showInteractive = settings.showInteractive;
    return c;
}

void ApplyChoices(const PreferencesChoices& c, const std::vector<std::string>& unitTexts,
                  AppSettings& s) {
    const std::vector<std::string> images = ImageExtensionEntries();
    s.engravedExtension = ListValue(EngravedExtensionEntries(), c.engraved, s.engravedExtension);
    s.grayExtension = ListValue(images, c.gray, s.grayExtension);
    s.simulatedExtension = ListValue(images, c.simulated, s.simulatedExtension);
    s.originalExtension = ListValue(images, c.original, s.originalExtension);
    s.units = ListValue(unitTexts, c.units, s.units);
    s.showDpiMismatch = c.showDpiMismatch;
    s.neverMirror = c.neverMirror;
    s.showSplit = c.showSplit;
    s.showInteractive = c.showInteractive;
}

}  // namespace halvorn
