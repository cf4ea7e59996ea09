#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvorn {

/// One model of a machine make. Lengths are in inches and speeds in inches per second,
/// whatever unit the user has chosen for display.
struct MachineModel {
    std::string name;       ///< the model's name; "Custom" is listed first among its make's models
    float power = 0.0f;     ///< laser power, watts
    float maxSpeed = 0.0f;  ///< maximum head speed, inches per second
    float turnTime = 0.0f;  ///< time for the head to reverse, seconds
    float spotSize = 0.0f;  ///< lens spot size, inches
    std::int32_t dpi = 0;   ///< machine resolution, dots per inch
    float lensSize = 0.0f;  ///< lens size, inches
    std::vector<float> watts;               ///< laser powers offered, watts
    std::vector<float> lensSizes;           ///< lens sizes offered, inches
    std::vector<float> spotSizes;           ///< spot sizes offered, inches
    std::vector<std::int32_t> resolutions;  ///< resolutions offered, dots per inch

    bool operator==(const MachineModel&) const = default;
};

/// One machine make with its models in library order.
struct MachineRecord {
    std::string name;
    bool isDefault = false;  ///< true when the make's DEFAULT attribute is "1"
    std::vector<MachineModel> models;

    bool operator==(const MachineRecord&) const = default;
};

}  // namespace halvorn
