#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/process_parameters.h"

namespace halvorn::cli {

// Fields of ProcessParameters by their code names, as `--set` and `params show` use them. The
// names, order and types come from VisitFields; nothing here lists them again.
//
// Values: a float field takes a finite real number ("2.2", "1e-3"); an int32 field a whole
// number in its range; a uint8 field a whole number 0..255. An array field takes a comma
// list of its numbers in stored order, nested arrays flattened (markColours: ten colours of
// three bytes, 30 numbers): the list fills the array from its start and every element after
// the list becomes 0. NAME[INDEX] picks one element of an array field (0-based); that element
// takes one number, or a comma list when it is itself an array (markColours[2]=10,20,30).
// Spaces around the numbers are ignored.

/// One assignment "NAME=VALUE" or "NAME[INDEX]=VALUE".
struct FieldAssignment {
    std::string field;
    std::optional<std::size_t> index;
    std::string value;
};

/// Success, or what was wrong for the user to read.
struct [[nodiscard]] FieldResult {
    bool ok = true;
    std::string error;

    static FieldResult Success() { return {}; }
    static FieldResult Failure(std::string error) { return {false, std::move(error)}; }
};

/// Splits "NAME=VALUE" or "NAME[INDEX]=VALUE" at the first "=". Checks the form only (the
/// name and the value are checked by ApplyAssignment).
FieldResult ParseAssignment(std::string_view text, FieldAssignment& out);

/// Writes the assignment into `params`. Unknown fields, an index on a field that is no array,
/// an index out of range, a value of the wrong kind or range and a list longer than the
/// element fail with a message naming the field and its type; `params` is then unchanged.
FieldResult ApplyAssignment(const FieldAssignment& assignment, ProcessParameters& params);

/// A field's name and its type as "float", "int32", "uint8", "int32[6]" or "uint8[10][3]".
struct FieldDescription {
    std::string name;
    std::string type;
};

/// Every field of the record in stored order.
std::vector<FieldDescription> DescribeFields();

/// A field's value as ApplyAssignment reads it back: one number, or the flattened comma list
/// of an array. Floats in the shortest form that reads back as the same float.
std::string FormatFieldValue(const ProcessParameters& params, std::string_view field);

}  // namespace halvorn::cli
