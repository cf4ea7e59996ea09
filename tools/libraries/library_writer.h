#pragma once

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "documents/machine_record.h"
#include "tools/libraries/material_table.h"

namespace halvorn::tools {

/// The material library document: root HALVORN-MATERIALS (VERSION "3.2.1.3"), one
/// MATERIAL-TYPE per type in order of first appearance, and in each, per material in table
/// order, its shipped entry (DEFAULT "1") followed by an identical working entry (DEFAULT
/// "0"), each written as the library's own update writes an entry.
pugi::xml_document MaterialLibraryDocument(const std::vector<ShippedMaterial>& materials);

/// The machine library document: root HALVORN-MACHINES (VERSION "3.2.1.3"), per make in
/// table order its shipped entry (DEFAULT "1") and then an identical working entry (DEFAULT
/// "0"), each with every model in table order.
pugi::xml_document MachineLibraryDocument(const std::vector<MachineRecord>& makes);

/// Write the documents above to `path` (atomically); the same table always gives the same
/// bytes. True when written.
[[nodiscard]] bool WriteMaterialLibrary(const std::string& path,
                                        const std::vector<ShippedMaterial>& materials);
[[nodiscard]] bool WriteMachineLibrary(const std::string& path,
                                       const std::vector<MachineRecord>& makes);

}  // namespace halvorn::tools
