#pragma once

#include <map>
#include <string>
#include <vector>

#include "documents/material_record.h"
#include "engine/process_parameters.h"
#include "tools/libraries/library_table.h"

namespace halvorn::tools {

/// One material of the shipped material table.
struct ShippedMaterial {
    /// type, name, version, image, imageType, colour and data (the base64 of params); the
    /// default flag is chosen when the entry is written.
    MaterialRecord entry;
    ProcessParameters params;   ///< every field as the table gives it
    std::string referenceMake;  ///< the machine the response table was measured on
    std::string referenceModel;
    int line = 0;  ///< line of the block header
};

/// Reads a material table (see resources/libraries/materials.txt): an optional [defaults]
/// block first, then [material] blocks. Fails on an unknown block or key, on a value that does
/// not read as its field's type (reals, integers, bytes 0..255; lists no longer than the
/// field), on a record field given neither by the block nor by the defaults, on a missing
/// material key, on a colour text that is not in its written form, on a referenceMachine
/// without " | ", on responseCount or spotCount outside 1..11, and on a material name given
/// twice.
[[nodiscard]] bool ReadMaterialTable(const Table& table, std::vector<ShippedMaterial>& materials,
                                     TableError& error);

/// Translated names: [types] and [materials] blocks of "English = translation" entries.
struct Translations {
    std::map<std::string, std::string> types;
    std::map<std::string, std::string> materials;
};

[[nodiscard]] bool ReadTranslations(const Table& table, Translations& translations,
                                    TableError& error);

/// Replaces every material's type and name by its translation. Fails, naming the first one,
/// when a type or a material has none, and when two materials would share a name.
[[nodiscard]] bool TranslateMaterials(std::vector<ShippedMaterial>& materials,
                                      const Translations& translations, TableError& error);

}  // namespace halvorn::tools
