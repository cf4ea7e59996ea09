#pragma once

#include <cstdint>
#include <string>

#include "documents/localisation/localisation.h"

namespace halvorn {

/// The localisation of the running program: one language list and one loaded language library
/// for the whole process. The frame starts it (Localisation::Start) when it is created and
/// switches languages through it. UI thread only.
Localisation& ProcessLocalisation();

/// Text by number from the program's current language library: cut to 511 UTF-16 code units,
/// "[MISSING STRING]" for a number the library lacks. While no library is loaded (it could not
/// be), the program's own English table stands in, cut the same way, so that no label or
/// message is blank; a number it lacks gives the empty text.
std::string TextByNumber(std::uint32_t number);

}  // namespace halvorn
