#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/material_colour.h"

namespace halvorn {

/// One material of a material library.
struct MaterialRecord {
    std::string type = "Wood";  ///< NAME of the enclosing MATERIAL-TYPE element
    std::string name = "Cherry with light vertical grain";  ///< unique within type and flag
    std::string version;  ///< VERSION attribute, carried through unchanged
    std::string image;    ///< surface picture file name, relative to the material picture folder
    std::string data;     ///< base64 of the recommended ProcessParameters record (463 bytes)
    std::string colour;   ///< colour adjustment text, see MaterialColour; stored in BMP
    std::int32_t imageType = 0;  ///< 1 plain white, 2 plain black, else the picture file
    bool isDefault = false;      ///< true for a shipped default entry (DEFAULT "1")

    bool operator==(const MaterialRecord&) const = default;
};

/// "B:%.3f,C:%.3f,R:%.3f,G:%.3f,BL:%.3f" with brightness, contrast, red, green, blue, written
/// with "." whatever the locale.
std::string FormatMaterialColour(const MaterialColour& colour);

}  // namespace halvorn
