#pragma once

#include <string>
#include <vector>

#include "documents/app_settings.h"
#include "documents/material_record.h"

namespace halvorn {

/// One row of the material list: a material (index into the logic's materials) or a heading
/// or spacing row (no material).
struct MaterialListRow {
    std::string text;
    int material = -1;  ///< -1 for a heading or spacing row
};

/// What the details fields show for a material.
struct MaterialDetails {
    std::string name;
    std::string type;
    /// The material folder followed by the picture's file name; the whole path of the user's
    /// own picture in the data folder (MaterialPicturePath) when the material has one there.
    std::string imageName;
    std::string version;  ///< the application's version, not the material's
};

/// Text order of the list: 16-bit character codes compared one by one, case counting, a text
/// that is a prefix of another first ("Acrylic" < "Wood" < "acrylic").
bool MaterialTextLess(const std::string& a, const std::string& b);

/// The material list of the Select Material dialog over the working entries of a library.
///
/// Rows, counted from 0: for each type (ascending by MaterialTextLess) an empty spacing row
/// (not before the first group), the heading " --- type ---", then one row "    name" per
/// material of the type (ascending by name). The initial row is the last material row whose
/// name and type equal the current material's, -1 when there is none.
class SelectMaterialLogic {
  public:
    SelectMaterialLogic(std::vector<MaterialRecord> workingEntries, const MaterialRecord& current);
    /// The working entries of the library at `libraryPath` (none when it cannot be read).
    static SelectMaterialLogic FromLibrary(const std::string& libraryPath,
                                           const MaterialRecord& current);

    const std::vector<MaterialListRow>& Rows() const { return rows_; }
    int InitialRow() const { return initialRow_; }

    /// The material of `row`, or nullptr for a heading, a spacing row or a row out of range.
    const MaterialRecord* MaterialAt(int row) const;
    MaterialRecord* MutableMaterialAt(int row);

    /// Where the selection goes when the user selects `row`: the row itself when it holds a
    /// material, else the first following row that does; `row` itself when none follows
    /// (the selection then stays on the heading and nothing new is shown).
    int SelectionFor(int row) const;
    /// The same for a move upwards with the keyboard: the nearest material row above `row`
    /// first, so that the cursor keys can pass a heading; below when there is none above.
    int SelectionUpwardsFor(int row) const;

    /// OK: true with `out` set to the selected row's material when the row holds one; false
    /// (the dialog closes as cancelled) for a heading, a spacing row or no selection (-1).
    bool Accept(int selectedRow, MaterialRecord& out) const;

    /// The details fields of a material.
    static MaterialDetails Details(const MaterialRecord& material, const AppSettings& settings);

  private:
    std::vector<MaterialRecord> materials_;
    std::vector<MaterialListRow> rows_;
    int initialRow_ = -1;
};

}  // namespace halvorn
