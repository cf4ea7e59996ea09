#pragma once

#include <string>

#include "documents/material_record.h"

namespace halvorn {

/// How saving a material of the user's own went.
enum class UserMaterialSave {
    Added,        ///< a new working entry at the end of its type
    Replaced,     ///< the user's own entry of that name and type, in its place
    ShippedName,  ///< the name is one of the program's own materials: nothing written
    OtherType,    ///< a working entry of that name exists under another type: nothing written
    Unreadable,   ///< the user library cannot be loaded: nothing written
    WriteFailed,  ///< writing failed; the old file is as it was
};

/// Saves `record` (its type, name and values; written as a working entry, DEFAULT "0") into the
/// user material library at `libraryPath`, atomically. A name that the application library
/// at `shippedLibraryPath` holds, or that the user library holds as a default entry, is a
/// material that comes with the program and is never written over. A working entry of the same
/// name and type is replaced at its place; otherwise the entry goes at the end of the
/// MATERIAL-TYPE of its type, a new one after the last when there is none.
UserMaterialSave SaveUserMaterial(const std::string& libraryPath,
                                  const std::string& shippedLibraryPath,
                                  const MaterialRecord& record);

/// The type under which the user library holds a working entry `name`; empty when it holds
/// none.
std::string WorkingMaterialType(const std::string& libraryPath, const std::string& name);

}  // namespace halvorn
