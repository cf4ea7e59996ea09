#include "dialogs/library/material_colour_logic.h"

#include <cmath>

#include "documents/material_library.h"
#include "documents/text_values.h"
#include "engine/surface_generated.h"

namespace halvorn {

namespace {

/// The seed of the preview's generated grain.
constexpr std::uint32_t kPreviewSeed = 1;

}  // namespace

double ColourValue(const MaterialColour& colour, ColourRow row) {
    switch (row) {
        case ColourRow::Brightness:
            return colour.brightness;
        case ColourRow::Contrast:
            return colour.contrast;
        case ColourRow::Red:
            return colour.red;
        case ColourRow::Green:
            return colour.green;
        case ColourRow::Blue:
            return colour.blue;
    }
    return 0.0;
}

void SetColourValue(MaterialColour& colour, ColourRow row, double value) {
    switch (row) {
        case ColourRow::Brightness:
            colour.brightness = value;
            break;
        case ColourRow::Contrast:
            colour.contrast = value;
            break;
        case ColourRow::Red:
            colour.red = value;
            break;
        case ColourRow::Green:
            colour.green = value;
            break;
        case ColourRow::Blue:
            colour.blue = value;
            break;
    }
}

int ColourSliderPosition(double value) {
    // value × 100 is nudged by 1e-9 away from zero before truncating: 0.29 × 100 is
    // 28.999999999999996 in binary, and a slider moved to 29 must show at 29 again.
    const double scaled = std::trunc(value * 100.0 + std::copysign(1e-9, value));
    if (!(scaled >= kColourSliderMinimum))
        return std::isnan(scaled) ? 0 : kColourSliderMinimum;
    if (scaled > kColourSliderMaximum)
        return kColourSliderMaximum;
    return static_cast<int>(scaled);
}

double ColourValueForSlider(int position) {
    return position / 100.0;
}

std::string ColourValueText(double value) {
    return FormatReal(value, 2);
}

MaterialColourLogic::MaterialColourLogic(const MaterialRecord& material)
    : name_(material.name),
      type_(material.type),
      initial_(ParseMaterialColour(material.colour)),
      current_(initial_) {}

void MaterialColourLogic::SetFromSlider(ColourRow row, int position) {
    SetColourValue(current_, row, ColourValueForSlider(position));
}

bool MaterialColourLogic::ResetToDefault(const std::vector<MaterialRecord>& defaultEntries) {
    for (const MaterialRecord& m : defaultEntries) {
        if (m.name == name_ && m.type == type_) {
            current_ = ParseMaterialColour(m.colour);
            return true;
        }
    }
    return false;
}

bool MaterialColourLogic::ResetToDefault(const std::string& applicationLibraryPath) {
    return ResetToDefault(ListMaterials(applicationLibraryPath, MaterialFilter::Defaults));
}

ColourPreview::ColourPreview(const MaterialRecord& material, const AppSettings& settings,
                             const std::string& applicationFolder)
    : params_(settings.params) {
    MaterialParameters(material, params_);
    const std::string folder = MaterialFolderPath(applicationFolder, settings);
    if (params_.surfaceSource == 1) {
        kind_ = Kind::Generated;
        noise_ = LoadNoisePattern(folder + settings.noisePatternName);
    } else if (material.imageType == 1 || material.imageType == 2) {
        kind_ = Kind::Plain;
        const float base = material.imageType == 1 ? 255.0f : 0.0f;
        for (std::size_t i = 0; i < 3; ++i) {
            params_.surfaceColour[i] = base;
            params_.surfaceColour[i + 3] = 0.0f;
        }
    } else {
        kind_ = Kind::Picture;
        picture_ =
            LoadMaterialSurface(MaterialPicturePath(applicationFolder, settings, material.image));
        pictureMissing_ = !picture_;
    }
}

std::vector<std::uint8_t> ColourPreview::Render(const MaterialColour& colour) const {
    if (pictureMissing_)
        return {};
    ProcessParameters params = params_;
    SurfaceTexture texture;
    switch (kind_) {
        case Kind::Generated:
            AdjustGeneratedSurfaceColour(params, colour);
            texture = noise_ ? GenerateSurface(params, *noise_, kPreviewSeed)
                             : PlainSurface(GeneratedSurfaceMean(params));
            break;
        case Kind::Plain:
            AdjustGeneratedSurfaceColour(params, colour);
            texture = PlainSurface(GeneratedSurfaceMean(params));
            break;
        case Kind::Picture:
            texture = *picture_;
            if (colour.AdjustsPicture()) {
                for (PaletteEntry& entry : texture.palette)
                    AdjustPictureColour(entry, colour);
            }
            break;
    }
    const std::array<Bgr, 256> colours = TextureColours(texture, params);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kColourPreviewSize) *
                                  kColourPreviewSize * 4);
    std::size_t o = 0;
    for (const std::uint8_t index : texture.indices) {
        const Bgr& c = colours[index];
        out[o++] = c.blue;
        out[o++] = c.green;
        out[o++] = c.red;
        out[o++] = 255;
    }
    return out;
}

}  // namespace halvorn
