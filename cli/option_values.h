#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/cli_options.h"

namespace halvorn::cli {

// Readers of the option values that need more than one line. Each returns an error text for
// the user, or the empty text when the value was taken into the options.

/// Stores `value` in `target` unless the option was given before.
template <class T>
std::string SetOnce(std::optional<T>& target, T value, std::string_view option) {
    if (target)
        return std::string(option) + " is given twice";
    target = std::move(value);
    return {};
}

/// --engraved, --grayscale, --simulated, --original: a file name (no JPEG for the engraved
/// image, which a JPEG cannot hold with 1 bit per pixel).
std::string SetImagePath(CliOptions& options, ImageKind kind, std::string_view value);

/// --formats: "kind[=type],...", kinds engraved, grayscale, simulated, original, each once;
/// types bmp, jpg, jpeg, png, tif, tiff in any letter case (no JPEG for the engraved image).
std::string ParseFormats(CliOptions& options, std::string_view value);

/// --resize: "WIDTHxHEIGHT" (or "X"), both whole numbers from 1.
std::string ParseSize(CliOptions& options, std::string_view value);

/// --set: an assignment that applies (checked on a scratch record).
std::string ParseSet(CliOptions& options, std::string_view value);

}  // namespace halvorn::cli
