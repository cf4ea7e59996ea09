#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../engine/test_files.h"
#include "calibration/calibration.h"
#include "calibration/card_maker.h"
#include "card_fixture.h"
#include "documents/material_library.h"
#include "synthetic_photo.h"

namespace halvorn::testing {

/// A shipped material by name, as its base for a calibration: the folders of the stage, the
/// temporary folder below `dir`.
inline BaseMaterial ShippedMaterial(const std::string& name, const TempDir& dir) {
    const std::optional<BaseMaterial> base = FindShippedMaterial(name, dir.Path().string() + "/");
    EXPECT_TRUE(base.has_value()) << name;
    return base.value_or(BaseMaterial{});
}

/// A card of the material's settings at `dpi`, with wedges at `powers` (empty: its own power).
inline TestCard CardFor(const BaseMaterial& material, float dpi, std::vector<float> powers = {},
                        CardGeometry geometry = {}) {
    std::optional<TestCard> card = MakeCardFor(material, dpi, std::move(powers), geometry);
    EXPECT_TRUE(card.has_value());
    return card ? std::move(*card) : TestCard{};
}

}  // namespace halvorn::testing
