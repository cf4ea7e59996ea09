#include "session/core/length_unit.h"

namespace halvorn {

namespace {

constexpr int kInchLabel = 40522;
constexpr int kInchPerSecondLabel = 40523;

}  // namespace

LengthUnit UnitFor(const std::string& units, const std::function<std::string(int)>& text) {
    if (units == "mm")
        return {25.4, "mm", "mm/s"};
    if (units == "cm")
        return {2.54, "cm", "cm/s"};
    return {1.0, text(kInchLabel), text(kInchPerSecondLabel)};
}

}  // namespace halvorn
