#pragma once

#include <functional>
#include <string>
#include <vector>

namespace halvorn::tools {

/// A colour stop of a picture's palette ramp: position 0..1 and red, green, blue.
struct RampStop {
    double t;
    int red;
    int green;
    int blue;
};

/// One shipped material picture: a scalar field over the unit square (it must repeat with
/// period 1 in both directions) and the ramp its 256 palette entries are taken from. The
/// field is stretched so that its 0.5 % and 99.5 % quantiles meet the ends of the ramp, unless
/// `stretch` is false: then field values 0..1 are the ramp positions.
struct MaterialRecipe {
    std::string fileName;     ///< lower case, e.g. "cherry.bmp"
    std::string description;  ///< what the picture shows
    std::vector<RampStop> ramp;
    std::function<double(double u, double v)> field;
    bool stretch = true;
};

/// Every shipped material picture, in a fixed order.
std::vector<MaterialRecipe> MaterialRecipes();

}  // namespace halvorn::tools
