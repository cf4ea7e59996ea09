#include "cli/calibration_setup.h"

#include "documents/material_library.h"
#include "engine/histogram.h"
#include "engine/material_defaults.h"

namespace halvorn::cli {

PipelineSettings ProgramPipelineSettings(const AppSettings& s, const std::string& appFolder) {
    PipelineSettings p;
    p.params = s.params;
    p.appFolder = appFolder;
    p.dataFolder = s.dataFolder;
    p.tempFolder = s.tempFolder;
    p.materialFolder = s.materialFolder;
    p.noisePatternName = s.noisePatternName;
    p.materialPicture = s.material.image;
    p.materialColour = s.material.colour;
    p.materialImageType = s.material.imageType;
    p.surfaceSeed = 0;
    return p;
}

BaseMaterial CurrentBaseMaterial(const AppSettings& settings, const std::string& appFolder) {
    BaseMaterial base;
    base.record = settings.material;
    base.settings = ProgramPipelineSettings(settings, appFolder);
    MaterialParameters(settings.material, base.settings.params);
    return base;
}

void ApplyCurrentMaterial(AppSettings& settings) {
    std::optional<ProcessParameters> material;
    ProcessParameters stored;
    if (MaterialParameters(settings.material, stored))
        material = stored;
    const MachineModel& m = settings.model;
    const MachineValues machine{m.spotSize, m.maxSpeed, m.power, m.turnTime};
    Histogram histogram;
    histogram.bins[255] = 1;
    histogram.Refresh();
    ApplyMaterialDefaults(settings.params, material, true, machine, histogram);
}

}  // namespace halvorn::cli
