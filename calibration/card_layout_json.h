#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "calibration/card_layout.h"

namespace halvorn {

// The layout file of a test card: one JSON object
//   "format": "halvorn-test-card", "version": 1,
//   "width", "height" (card pixels), "dpi", "widthMm", "heightMm", "steps",
//   "markers": [{"id", "x", "y", "size"}] (dictionary "4x4_50"),
//   "patches": [{"role": "white-reference" | "wedge" | "solid", "row", "step", "gray",
//                "x", "y", "width", "height"}],
//   "rows": [{"power", "speed"}] (percent),
//   "settings": {"PARAMS302": base64 of the parameter record, "material": {"type", "name"},
//                "machine": {"make", "model"}, and the values of the record that shape a
//                burn, for people to read: the record decides},
//   "engravedChecksum": 16 hexadecimal digits.

/// A patch's role as the layout file names it ("white-reference", "wedge", "solid").
const char* PatchRoleName(PatchRole role);

/// The layout as that JSON text, indented by two spaces.
std::string LayoutToJson(const CardLayout& layout);

/// Largest card a layout may describe, in pixels.
inline constexpr std::int64_t kMaxCardPixels = 64'000'000;

/// Reads a layout text. Nothing, with `error` telling what is wrong, when the text is no JSON,
/// is not a test card's layout, or a value is missing, of the wrong kind or out of range (a
/// rectangle outside the card, a marker id twice, more than five rows, a record that does not
/// decode to 463 bytes, more than kMaxCardPixels pixels).
std::optional<CardLayout> LayoutFromJson(const std::string& text, std::string* error = nullptr);

/// Writes the layout file atomically; false when it cannot be written.
bool WriteLayoutFile(const std::string& path, const CardLayout& layout);
/// Reads a layout file; nothing, with `error`, when it cannot be read or is not a layout.
std::optional<CardLayout> ReadLayoutFile(const std::string& path, std::string* error = nullptr);

}  // namespace halvorn
