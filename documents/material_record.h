#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

/// The five colour adjustments of a material's surface picture, each set in [-1, 1] by the
/// colour dialog (not clamped here).
struct MaterialColour {
    double brightness = 0.0;
    double contrast = 0.0;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;

    bool operator==(const MaterialColour&) const = default;
};

/// "B:%.3f,C:%.3f,R:%.3f,G:%.3f,BL:%.3f" with brightness, contrast, red, green, blue, written
/// with "." whatever the locale.
std::string FormatMaterialColour(const MaterialColour& colour);

/// Reads a colour text: only a text that begins with "B:" is read; the values are then taken
/// in the order B, C, R, G, BL, each label matched exactly and followed by a number (white
/// space before the number allowed, "." separator, double precision). Reading stops at the
/// first label or number that does not match; every value not read is 0. Any other text gives
/// all zeros.
MaterialColour ParseMaterialColour(std::string_view text);

}  // namespace halvorn
