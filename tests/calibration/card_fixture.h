#pragma once

// Test cards of shipped materials and their burns, without a test framework: for the suites
// of any kind (GoogleTest, Qt Test) and the tools that make photographed cards.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/card_maker.h"
#include "documents/material_library.h"

namespace halvorn::testing {

/// The shipped library and pictures staged beside the programs.
inline std::string StageFolder() {
    return std::string(HALVORN_STAGE_DIR) + "/";
}

/// A shipped material by name, as its base for a calibration: the folders of the stage, the
/// data folder `dataFolder` (ending in "/"), whose temporary folder is made. Nothing when the
/// library has no default entry of that name.
inline std::optional<BaseMaterial> FindShippedMaterial(const std::string& name,
                                                       const std::string& dataFolder) {
    BaseMaterial base;
    if (!FindMaterial(StageFolder() + "HV_ENU.mtl", name, true, base.record))
        return std::nullopt;
    MaterialParameters(base.record, base.settings.params);
    PipelineSettings& s = base.settings;
    s.appFolder = StageFolder();
    s.dataFolder = dataFolder;
    s.materialPicture = base.record.image;
    s.materialColour = base.record.colour;
    s.materialImageType = base.record.imageType;
    s.surfaceSeed = 0;
    std::error_code error;
    std::filesystem::create_directories(s.TempFolderPath(), error);
    return base;
}

/// A card of the material's settings at `dpi`, with wedges at `powers` (empty: its own power).
inline std::optional<TestCard> MakeCardFor(const BaseMaterial& material, float dpi,
                                           std::vector<float> powers = {},
                                           CardGeometry geometry = {}) {
    CardRequest request;
    request.settings = material.settings;
    request.settings.params.machineDpi = dpi;
    request.materialType = material.record.type;
    request.materialName = material.record.name;
    request.geometry = geometry;
    request.powers = std::move(powers);
    return MakeTestCard(request);
}

/// The card as burned into `material`: the engine's simulation with its values.
inline BgrImage Burned(const TestCard& card, const BaseMaterial& material) {
    const CardSimulator simulator(card.engraved, BaseSurface(material));
    return SimulateCard(simulator, card.layout,
                        FitStart(card.layout.params, material.settings.params));
}

}  // namespace halvorn::testing
