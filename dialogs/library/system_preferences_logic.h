#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "documents/app_settings.h"
#include "documents/material_record.h"

namespace halvorn {

/// The file types offered for the engraved image (a 1-bit bitmap has no JPEG form) and for the
/// other three images. Fixed lower-case texts, not localised.
inline constexpr std::array<std::string_view, 3> kEngravedExtensions{"bmp", "png", "tif"};
inline constexpr std::array<std::string_view, 4> kImageExtensions{"bmp", "jpg", "png", "tif"};

/// The entry a stored value selects: the first entry that begins with the value or that the
/// value begins with, letter case ignored (ASCII), so "TIFF" selects "tif" and "pn" selects
/// "png". -1 for an empty value or when nothing matches (the list then shows no selection).
int MatchListEntry(const std::vector<std::string>& entries, std::string_view value);

/// The value OK stores from a list: the selected entry, or the old value when nothing is
/// selected (an empty text leaves the old value).
std::string ListValue(const std::vector<std::string>& entries, int selected,
                      const std::string& old);

/// "%.0f %s ● %s ● %s" (text 40652) with the model's power, the word "Watts" (40617), the
/// make and the model: "40 Watts ● User Defined Laser ● Custom".
std::string MachineDescription(std::string_view format, std::string_view watts,
                               const AppSettings& settings);
/// "%s ● %s" with the material's type and name.
std::string MaterialDescription(std::string_view format, const MaterialRecord& material);

/// A new default material: the settings' parameters become the material's recommended ones,
/// except that machineDpi stays and imageDpiX and imageDpiY both take the old imageDpiX.
void TakeDefaultMaterial(AppSettings& settings, const MaterialRecord& material);

/// The four switches and five lists of the dialog, as the widgets show them.
struct PreferencesChoices {
    int engraved = -1;  ///< index into kEngravedExtensions
    int gray = -1;      ///< indices into kImageExtensions
    int simulated = -1;
    int original = -1;
    int units = -1;  ///< index into the unit texts (inches, cm, mm as the language words them)
    bool showDpiMismatch = true;
    bool neverMirror = false;
    bool showSplit = true;
    bool showInteractive = false;
};

std::vector<std::string> EngravedExtensionEntries();
std::vector<std::string> ImageExtensionEntries();

/// What the dialog shows for a settings record; `unitTexts` are the language's three unit
/// texts. A units value that begins none of them is looked for among `masterUnitTexts` (the
/// program's own English words, the values of a first start), so that "inches" shows as the
/// German "Zoll"; when it matches neither, no unit is selected.
PreferencesChoices ChoicesFor(const AppSettings& settings,
                              const std::vector<std::string>& unitTexts,
                              const std::vector<std::string>& masterUnitTexts = {});
/// OK: the choices written into the working record (a list without a selection keeps its
/// value).
void ApplyChoices(const PreferencesChoices& choices, const std::vector<std::string>& unitTexts,
                  AppSettings& settings);

}  // namespace halvorn
