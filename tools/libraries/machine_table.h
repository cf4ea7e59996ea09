#pragma once

#include <vector>

#include "documents/machine_record.h"
#include "tools/libraries/library_table.h"

namespace halvorn::tools {

/// Reads a machine table (see resources/libraries/machines.txt): [make] blocks, each followed
/// by its [model] blocks. The makes' default flags are left false; they are chosen when the
/// entries are written. Fails on an unknown block or key, on a model before the first make,
/// on a missing key, on a value that does not read as a number or a whole number where one is
/// due, on a value with more decimals than the library keeps (power and watts whole, maxSpeed
/// two, lengths and turnTime four), on a make without models, and on a make or a model of one
/// make given twice.
[[nodiscard]] bool ReadMachineTable(const Table& table, std::vector<MachineRecord>& makes,
                                    TableError& error);

}  // namespace halvorn::tools
