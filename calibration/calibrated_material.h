#pragma once

#include <string>

#include "calibration/calibration.h"
#include "documents/user_material.h"

namespace halvorn {

/// File name of the surface picture of the user material `name`: "card-", the name's letters
/// and digits (others as "_"), ".bmp".
std::string SurfacePictureName(const std::string& name);

/// The user material a calibration makes: the base material's entry with the new type and
/// name, the new record and, with a picture made from the card, that picture (`pictureName`)
/// and no colour adjustment.
MaterialRecord CalibratedMaterial(const BaseMaterial& base, const CalibrationOutcome& outcome,
                                  const std::string& name, const std::string& type,
                                  const std::string& pictureName);

/// Where a calibrated material goes and what else is written.
struct MaterialDestination {
    std::string userLibrary;     ///< the user material library (written)
    std::string shippedLibrary;  ///< the application's library (read: its names are taken)
    std::string dataFolder;      ///< the surface picture and the calibration record go below it
    std::string materialFolder = "MATERIAL/";
    bool replace = false;  ///< write over the user's own material of that name
};

struct MaterialSaved {
    UserMaterialSave how = UserMaterialSave::Added;
    bool exists = false;    ///< refused: the user's own material of that name exists (no replace)
    std::string otherType;  ///< OtherType: the type of the user's material of that name
    bool pictureFailed = false;
    std::string picturePath;  ///< written, when there is a picture
    std::string recordPath;   ///< the calibration record, empty when it could not be written
    MaterialRecord material;
    bool Ok() const {
        return !exists && !pictureFailed &&
               (how == UserMaterialSave::Added || how == UserMaterialSave::Replaced);
    }
};

/// What a name for a new material of `type` meets in the libraries of `to`.
struct MaterialNameCheck {
    /// ShippedName (a material that comes with the program, in the application's library or
    /// as a default entry of the user's) or OtherType (the user's own of that name has another
    /// type): the name cannot be taken. Added: it can.
    UserMaterialSave refusal = UserMaterialSave::Added;
    std::string otherType;  ///< OtherType: that other type
    bool exists = false;    ///< the user's own material of that name and type is there
};
MaterialNameCheck CheckMaterialName(const MaterialDestination& to, const std::string& name,
                                    const std::string& type);

/// Saves the calibrated material: the name is checked first (never a shipped material; the
/// user's own only with `replace`), then the surface picture is written (atomically) into
/// dataFolder + materialFolder, the material into the user library (atomically, through
/// SaveUserMaterial) and the calibration record beside them.
MaterialSaved SaveCalibratedMaterial(const MaterialDestination& to, const BaseMaterial& base,
                                     const CalibrationOutcome& outcome, const CardLayout& layout,
                                     const std::string& name, const std::string& type);

/// What went wrong with a save, as a user is told (texts 41610-41620); empty when it worked.
std::string MaterialSaveFailureText(const MaterialSaved& saved, const std::string& name);
/// The text of a refused or failed save of the library; empty for Added and Replaced.
std::string MaterialRefusalText(UserMaterialSave how, const std::string& name,
                                const std::string& otherType);

}  // namespace halvorn
