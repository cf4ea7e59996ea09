#pragma once

#include <string>
#include <vector>

#include "documents/material_record.h"
#include "engine/process_parameters.h"

namespace halvorn {

// A material library (".mtl") is a document whose MATERIAL-TYPE elements (attribute NAME, the
// type) may stand anywhere below a root of any name. Each holds MATERIAL elements with the
// attributes NAME, DEFAULT ("1" or "0"), IMAGE, VERSION, IMAGETYPE and the children DATA
// (base64 parameters) and BMP (colour). Every call loads the file afresh; nothing is cached.
// Names are matched literally, whatever characters they hold.

enum class MaterialFilter {
    All,       ///< every entry
    Defaults,  ///< entries whose DEFAULT is exactly "1"
    Working,   ///< every other entry
};

/// The materials of the library in document order (MATERIAL-TYPE elements in order, each one's
/// MATERIAL children in order) that pass the filter. Missing attributes read as the empty text,
/// IMAGETYPE as its leading integer (0 when missing or not a number); a missing DATA or BMP
/// leaves that field empty. A file that cannot be loaded gives an empty list.
std::vector<MaterialRecord> ListMaterials(const std::string& libraryPath, MaterialFilter filter);

/// Fills `record` from the first MATERIAL element anywhere in the library whose NAME is `name`
/// and whose DEFAULT is "1" (isDefault) or "0"; type comes from the parent's NAME (empty when
/// the parent has none), DATA and BMP only when present. True when found; otherwise `record`
/// is untouched.
bool FindMaterial(const std::string& libraryPath, const std::string& name, bool isDefault,
                  MaterialRecord& record);

/// Replaces the stored entry with the record's name and default flag by the record's values,
/// at the same position under the same MATERIAL-TYPE (type is not written), and rewrites the
/// file. False, with the file byte for byte unchanged, when the library cannot be loaded or
/// holds no such entry (an update never adds one), and false when the write fails (the old
/// file then stays as it was).
bool UpdateMaterial(const std::string& libraryPath, const MaterialRecord& record);

/// Decodes the record's data into `params` when it holds exactly 463 bytes (true); otherwise
/// `params` stays as it was (false).
bool MaterialParameters(const MaterialRecord& record, ProcessParameters& params);

}  // namespace halvorn
