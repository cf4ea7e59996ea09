#pragma once

#include <string>

#include "documents/app_settings.h"
#include "gcode/gcode_writer.h"

namespace halvorn {

/// The job of a session's engraving: the image resolution (imageDpiX on both axes, as the
/// saved image has it), power and speed of the working parameters, the machine's maximum speed
/// (of its model) and the notes on what made the file: program and version, the photo's file
/// name, material, machine, the image size (from the writer) and `madeAt`.
GcodeJob MakeGcodeJob(const AppSettings& working, const GcodeSettings& settings,
                      const EngravingView& image, const std::string& photoPath,
                      const std::string& madeAt);

/// The local date and time as the notes give it: "2025-06-01 14:03".
std::string LocalTimeText();

/// A job time rounded to whole seconds: "1 h 02 min" from an hour, "3 min 07 s" from a minute,
/// else "42 s" (the units read alike in every language the program speaks).
std::string JobTimeText(double seconds);

}  // namespace halvorn
