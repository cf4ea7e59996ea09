#include "calibration/calibrated_material.h"

#include <cctype>
#include <filesystem>

#include "calibration/calibration_record.h"
#include "calibration/calibration_text.h"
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

MaterialNameCheck CheckMaterialName(const MaterialDestination& to, const std::string& name,
                                    const std::string& type) {
    MaterialNameCheck check;
    for (const MaterialRecord& m : ListMaterials(to.shippedLibrary, MaterialFilter::All)) {
        if (m.name == name) {
            check.refusal = UserMaterialSave::ShippedName;
            return check;
        }
    }
    for (const MaterialRecord& m : ListMaterials(to.userLibrary, MaterialFilter::All)) {
        if (m.name != name)
            continue;
        if (m.isDefault) {
            check.refusal = UserMaterialSave::ShippedName;
            return check;
        }
        if (m.type != type) {
            check.refusal = UserMaterialSave::OtherType;
            check.otherType = m.type;
            return check;
        }
        check.exists = true;
    }
    return check;
}

std::string MaterialSaveFailureText(const MaterialSaved& saved, const std::string& name) {
    if (saved.exists)
        return CalibrationText(texts::kOwnMaterialExists, {name});
    if (saved.pictureFailed)
        return CalibrationText(texts::kSurfaceNotWritten);
    return MaterialRefusalText(saved.how, name, saved.otherType);
}

std::string MaterialRefusalText(UserMaterialSave how, const std::string& name,
                                const std::string& otherType) {
    switch (how) {
        case UserMaterialSave::ShippedName:
            return CalibrationText(texts::kShippedMaterialName, {name});
        case UserMaterialSave::OtherType:
            return CalibrationText(texts::kMaterialOfOtherType, {name, otherType});
        case UserMaterialSave::Unreadable:
            return CalibrationText(texts::kLibraryUnreadable);
        case UserMaterialSave::WriteFailed:
            return CalibrationText(texts::kLibraryNotWritten);
        case UserMaterialSave::Added:
        case UserMaterialSave::Replaced:
            break;
    }
    return {};
}

MaterialSaved SaveCalibratedMaterial(const MaterialDestination& to, const BaseMaterial& base,
                                     const CalibrationOutcome& outcome, const CardLayout& layout,
                                     const std::string& name, const std::string& type) {
    MaterialSaved saved;
    saved.material = CalibratedMaterial(base, outcome, name, type, SurfacePictureName(name));
    // The name first, so that a refusal writes nothing.
    const MaterialNameCheck check = CheckMaterialName(to, name, saved.material.type);
    if (check.refusal != UserMaterialSave::Added) {
        saved.how = check.refusal;
        saved.otherType = check.otherType;
        return saved;
    }
    if (check.exists && !to.replace) {
        saved.exists = true;
        return saved;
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
