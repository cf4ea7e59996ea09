#include "documents/material_record.h"

#include <array>

#include "documents/text_values.h"

namespace halvorn {

namespace {

struct Field {
    std::string_view label;
    double MaterialColour::*value;
};

constexpr std::array<Field, 5> kFields = {{
    {"B:", &MaterialColour::brightness},
    {",C:", &MaterialColour::contrast},
    {",R:", &MaterialColour::red},
    {",G:", &MaterialColour::green},
    {",BL:", &MaterialColour::blue},
}};

}  // namespace

std::string FormatMaterialColour(const MaterialColour& colour) {
    std::string text;
    for (const Field& field : kFields) {
        text += field.label;
        text += FormatReal(colour.*field.value, 3);
    }
    return text;
}

}  // namespace halvorn
