#pragma once

#include <string>
#include <string_view>

#include "engine/process_parameters.h"

namespace halvorn {

/// The name of the element that stores a ProcessParameters record in every document.
inline constexpr std::string_view kParametersElement = "PARAMS302";

/// The record's 463 bytes as base64: 620 characters ending in "==".
std::string EncodeParameterBlock(const ProcessParameters& params);

/// Decodes a base64 block into `params` when it holds exactly 463 bytes and returns true;
/// any other text (empty, not base64, 462 or 464 bytes) returns false and leaves `params`
/// exactly as it was.
bool DecodeParameterBlock(std::string_view text, ProcessParameters& params);

}  // namespace halvorn
