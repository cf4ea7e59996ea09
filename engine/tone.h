#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/process_parameters.h"

namespace halvorn {

/// The black/gamma/white table: d = (i − black) ÷ max(0.1, white − black) clamped to [0, 1],
/// entry = integer part of (d^(1/gamma) × 255), in double precision. A gamma of 0 or below
/// counts as 1.
std::array<std::uint8_t, 256> ToneTable(int black, int white, float gamma);

/// Adjusted gray: a copy of the base when grayscaleEnabled is 0, else the table applied.
void ApplyTone(std::span<const std::uint8_t> baseGray, const ProcessParameters& params,
               std::vector<std::uint8_t>& adjusted);

}  // namespace halvorn
