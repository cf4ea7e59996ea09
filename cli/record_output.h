#pragma once

#include <string>
#include <vector>

#include "cli/json_writer.h"
#include "documents/machine_record.h"
#include "documents/material_record.h"
#include "engine/process_parameters.h"

namespace halvorn::cli {

/// The record as one JSON object: every field by its code name in stored order; arrays as
/// arrays (markColours as ten arrays of three), floats as JsonWriter::Float writes them.
void WriteParametersJson(JsonWriter& json, const ProcessParameters& params);

/// The record as text, one "name = value" line per field in stored order, the values as
/// FormatFieldValue gives them (so that they can be given back to --set).
std::string ParametersText(const ProcessParameters& params);

/// A material as one JSON object: type, name, version, image, imageType, isDefault, colour,
/// data (the base64 text as stored) and params (the decoded record, null when the data is
/// not a whole record).
void WriteMaterialJson(JsonWriter& json, const MaterialRecord& material);

/// A make as one JSON object: name, isDefault and models, each model with every value and
/// list of MachineModel.
void WriteMachineJson(JsonWriter& json, const MachineRecord& machine);

/// One line per material: type, a tab, the name.
std::string MaterialsText(const std::vector<MaterialRecord>& materials);

/// One line per model: make, a tab, model, a tab, "default" for a shipped entry (DEFAULT
/// "1") or "working" for the user's one.
std::string MachinesText(const std::vector<MachineRecord>& machines);

}  // namespace halvorn::cli
