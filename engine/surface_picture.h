#pragma once

#include <string>

#include "engine/material_colour.h"
#include "engine/pipeline_settings.h"

namespace halvorn {

/// A recoloured material picture in the temporary folder, owned by one run: the file is
/// removed when the owner is destroyed. An empty owner holds no file.
class AdjustedPictureFile {
  public:
    AdjustedPictureFile() = default;
    explicit AdjustedPictureFile(std::string path) : path_(std::move(path)) {}
    ~AdjustedPictureFile() { Remove(); }
    AdjustedPictureFile(AdjustedPictureFile&& other) noexcept;
    AdjustedPictureFile& operator=(AdjustedPictureFile&& other) noexcept;
    AdjustedPictureFile(const AdjustedPictureFile&) = delete;
    AdjustedPictureFile& operator=(const AdjustedPictureFile&) = delete;

    bool Empty() const { return path_.empty(); }
    const std::string& Path() const { return path_; }
    /// Removes the file now (failures are ignored); the owner becomes empty.
    void Remove();

  private:
    std::string path_;
};

/// A new file name "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}_mat.bmp": 122 random bits from
/// std::random_device in the form of a version-4 GUID, upper-case hexadecimal.
std::string NewAdjustedPictureName();

/// Writes the recoloured copy of the 8-bit, 512 × 512 picture at `sourcePath` into `folder`
/// (ending in "/") under a new NewAdjustedPictureName name, created exclusively so that no
/// other file is ever overwritten. Each palette colour goes through AdjustPictureColour; the
/// indices are copied; the file has pixel data at 1078 and 9840 pixels per metre both ways.
/// Returns the owner of the written file, empty when the picture cannot be read, is not
/// 512 × 512 at 8 bits per pixel (bottom-up, uncompressed), or the file cannot be written.
AdjustedPictureFile WriteAdjustedMaterialPicture(const std::string& sourcePath,
                                                 const MaterialColour& colour,
                                                 const std::string& folder);

/// Prepares the surface picture of a run on the settings copy: when the surface comes from the
/// material picture (`surfaceSource` not 1, image type neither 1 nor 2) and the material colour
/// differs from 0 by 0.001 or more in any of its five fractions, writes the recoloured copy to
/// the temporary folder and, when its name differs from the material's picture name, puts it
/// into `adjustedPicture`. Keep the returned owner until the run has ended.
AdjustedPictureFile PrepareAdjustedMaterialPicture(PipelineSettings& settings);

/// For a generated surface (`surfaceSource` 1), recolours `surfaceColour` of the settings
/// copy's parameters with the material colour (AdjustGeneratedSurfaceColour).
void ApplyGeneratedSurfaceAdjustment(PipelineSettings& settings);

}  // namespace halvorn
