#pragma once

#include <string>
#include <vector>

#include "documents/machine_record.h"

namespace halvorn {

// A machine library (".mch") is a document whose MACHINE elements (attributes NAME, DEFAULT)
// may stand anywhere below a root of any name. Each holds MODEL elements (attribute NAME) with
// the children POWER ("%.0f"), MAXSPEED ("%.2f"), TURNTIME, SPOTSIZE ("%.4f"), DPI (integer),
// LENSSIZE ("%.4f") and the lists WATTS/WATT ("%.0f"), LENSSIZES/LENSSIZE, SPOTSIZES/SPOTSIZE
// ("%.4f") and RESOLUTION/DPI (integer). Every call loads the file afresh. Names are matched
// literally, whatever characters they hold.
//
// Reading a MODEL: each single value is its direct child's text read as a real number (0 when
// missing, empty or not a number); dpi is that number truncated towards zero. List items that
// are empty or not numbers are left out; resolutions are truncated towards zero.

/// Every MACHINE element in document order, whatever its DEFAULT, with its MODEL children in
/// order. A file that cannot be loaded gives an empty list.
std::vector<MachineRecord> ListMachines(const std::string& libraryPath);

/// Fills `model` from the first MODEL (document order) named `modelName` whose parent is a
/// MACHINE named `makeName` with DEFAULT "1" (isDefault) or "0". Every value and list of
/// `model` is replaced. True when found; otherwise `model` is untouched.
bool FindMachineModel(const std::string& libraryPath, const std::string& makeName, bool isDefault,
                      const std::string& modelName, MachineModel& model);

/// Replaces the model named model.name of the first make with make.name and make.isDefault
/// (its models are not looked at) by `model`, at the same position, or appends it as the
/// make's last child when the make has no model of that name, and rewrites the file. Values
/// are rounded by their formats: 29.6 W is stored as 30. False, with the file byte for byte
/// unchanged, when the library cannot be loaded or the make is not found; false when the write
/// fails (the old file then stays as it was).
bool UpdateMachineModel(const std::string& libraryPath, const MachineRecord& make,
                        const MachineModel& model);

}  // namespace halvorn
