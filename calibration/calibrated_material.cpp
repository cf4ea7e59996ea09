#include "calibration/calibrated_material.h"

#include <cctype>
#include <filesystem>

#include "calibration/calibration_record.h"
#include "calibration/surface_from_card.h"
#include "documents/atomic_file.h"
#include "documents/material_library.h"
#include "documents/parameter_block.h"

namespace halvorn {

std::string SurfacePictureName(const std::string& name) {
    std::string file = "card-";
    for (const unsigned char c : name)
        file += std::isalnum(c) ? static_cast<char>(c) : '_';
    return file + ".bmp";
}

MaterialRecord CalibratedMaterial(const BaseMaterial& base, const CalibrationOutcome& outcome,
                                  const std::string& name, const std::string& type,
                                  const std::string& pictureName) {
    MaterialRecord m = base.record;
    m.name = name;
    m.type = type.empty() ? base.record.type : type;
    m.isDefault = false;
    m.data = EncodeParameterBlock(outcome.params);
    if (outcome.surface) {
        m.image = pictureName;
        m.imageType = 0;
        m.colour.clear();
    }
    return m;
}

MaterialSaved SaveCalibratedMaterial(const MaterialDestination& to, const BaseMaterial& base,
                                     const CalibrationOutcome& outcome, const CardLayout& layout,
                                     const std::string& name, const std::string& type) {
    MaterialSaved saved;
    saved.material = CalibratedMaterial(base, outcome, name, type, SurfacePictureName(name));
    // The name first, so that a refusal writes nothing.
    const std::vector<MaterialRecord> all = ListMaterials(to.userLibrary, MaterialFilter::All);
    for (const MaterialRecord& m : ListMaterials(to.shippedLibrary, MaterialFilter::All)) {
        if (m.name == name) {
            saved.how = UserMaterialSave::ShippedName;
            return saved;
        }
    }
    for (const MaterialRecord& m : all) {
        if (m.name != name)
            continue;
        if (m.isDefault) {
            saved.how = UserMaterialSave::ShippedName;
            return saved;
        }
        if (m.type != saved.material.type) {
            saved.how = UserMaterialSave::OtherType;
            return saved;
        }
        if (!to.replace) {
            saved.exists = true;
            return saved;
        }
    }
    if (outcome.surface) {
        SurfaceTexture texture;
        texture.indices = outcome.surface->indices;
        for (std::size_t i = 0; i < 256; ++i) {
            const Bgr& c = outcome.surface->palette[i];
            texture.palette[i] = PaletteEntry{c.blue, c.green, c.red, 0};
        }
        const std::string folder = to.dataFolder + to.materialFolder;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        saved.picturePath = folder + saved.material.image;
        if (!WriteFileAtomically(saved.picturePath, SurfacePictureBytes(texture, layout.dpi))) {
            saved.pictureFailed = true;
            return saved;
        }
    }
    saved.how = SaveUserMaterial(to.userLibrary, to.shippedLibrary, saved.material);
    if (!saved.Ok())
        return saved;
    CalibrationRecord record;
    record.type = saved.material.type;
    record.name = name;
    record.card = layout.params;
    record.wedges = outcome.measured;
    record.meanDeltaE = outcome.fit.meanAfter;
    record.largestDeltaE = outcome.fit.largestAfter;
    const std::string path = CalibrationRecordPath(to.dataFolder, record.type, name);
    if (WriteCalibrationRecord(path, record))
        saved.recordPath = path;
    return saved;
}

}  // namespace halvorn
