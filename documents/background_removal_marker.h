#pragma once

#include <string>
#include <string_view>

namespace halvorn {

// The background-removal marker: a file whose existence turns the feature off on this computer
// for good. It belongs in the application folder; an installed application folder is not
// writable by users, so there the marker goes into the per-user data folder instead, and both
// places count.

/// True when a file named `markerName` exists in the application folder or in the per-user
/// data folder. An empty name is no marker.
bool BackgroundRemovalMarkerExists(const std::string& applicationFolder,
                                   const std::string& userDataFolder,
                                   const std::string& markerName);

/// Writes the marker: a UTF-8 byte-order mark, `text` and a line feed. Into the application
/// folder; when that cannot be written, into the per-user data folder. Returns the path of the
/// file written, or the empty text when neither folder could be written (or the name is
/// empty). An existing marker is replaced.
std::string WriteBackgroundRemovalMarker(const std::string& applicationFolder,
                                         const std::string& userDataFolder,
                                         const std::string& markerName, std::string_view text);

}  // namespace halvorn
