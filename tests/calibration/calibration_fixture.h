#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../engine/test_files.h"
#include "calibration/calibration.h"
#include "calibration/card_maker.h"
#include "documents/material_library.h"
#include "synthetic_photo.h"

namespace halvorn::testing {

/// The shipped library and pictures staged beside the programs.
inline std::string StageFolder() {
    return std::string(HALVORN_STAGE_DIR) + "/";
}

/// A shipped material by name, as its base for a calibration: the folders of the stage, the
/// temporary folder below `dir`.
inline BaseMaterial ShippedMaterial(const std::string& name, const TempDir& dir) {
    BaseMaterial base;
    const bool found = FindMaterial(StageFolder() + "HV_ENU.mtl", name, true, base.record);
    EXPECT_TRUE(found) << name;
    MaterialParameters(base.record, base.settings.params);
    PipelineSettings& s = base.settings;
    s.appFolder = StageFolder();
    s.dataFolder = dir.Path().string() + "/";
    s.materialPicture = base.record.image;
    s.materialColour = base.record.colour;
    s.materialImageType = base.record.imageType;
    s.surfaceSeed = 0;
    std::filesystem::create_directories(s.TempFolderPath());
    return base;
}

/// A card of the material's settings at `dpi`, with wedges at `powers` (empty: its own power).
inline TestCard CardFor(const BaseMaterial& material, float dpi, std::vector<float> powers = {},
                        CardGeometry geometry = {}) {
    CardRequest request;
    request.settings = material.settings;
    request.settings.params.machineDpi = dpi;
    request.materialType = material.record.type;
    request.materialName = material.record.name;
    request.geometry = geometry;
    request.powers = std::move(powers);
    std::optional<TestCard> card = MakeTestCard(request);
    EXPECT_TRUE(card.has_value());
    return card ? std::move(*card) : TestCard{};
}

/// The card as burned into `material`: the engine's simulation with its values.
inline BgrImage Burned(const TestCard& card, const BaseMaterial& material) {
    const CardSimulator simulator(card.engraved, BaseSurface(material));
    return SimulateCard(simulator, card.layout,
                        FitStart(card.layout.params, material.settings.params));
}

}  // namespace halvorn::testing
