#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "documents/app_settings.h"
#include "documents/material_record.h"
#include "engine/material_colour.h"
#include "engine/noise_pattern.h"
#include "engine/process_parameters.h"
#include "engine/surface_texture.h"

namespace halvorn {

/// The five rows of the colour dialog, in their order on screen.
enum class ColourRow { Brightness, Contrast, Red, Green, Blue };
inline constexpr std::array<ColourRow, 5> kColourRows{
    ColourRow::Brightness, ColourRow::Contrast, ColourRow::Red, ColourRow::Green, ColourRow::Blue};

/// Slider ends: a value of -1..1 shows as -100..100.
inline constexpr int kColourSliderMinimum = -100;
inline constexpr int kColourSliderMaximum = 100;

double ColourValue(const MaterialColour& colour, ColourRow row);
void SetColourValue(MaterialColour& colour, ColourRow row, double value);

/// Slider position of a value: the integer part of value × 100 (towards zero), the product
/// first taken to within 1e-9 so that every two-decimal value lands on its own position;
/// limited to the slider's ends.
int ColourSliderPosition(double value);
/// The value of a slider position: position ÷ 100.
double ColourValueForSlider(int position);
/// The value as its edit shows it: "%.2f".
std::string ColourValueText(double value);

/// The values the Material Colour dialog edits: the material's colour text parsed when it
/// opens (initial), changed by the sliders, reset to initial or to the application library's
/// default entry of the same name and type, and written back as a colour text on OK.
class MaterialColourLogic {
  public:
    explicit MaterialColourLogic(const MaterialRecord& material);

    const MaterialColour& Current() const { return current_; }
    const MaterialColour& Initial() const { return initial_; }

    /// A slider moved to `position`.
    void SetFromSlider(ColourRow row, int position);
    /// "Reset": current := initial.
    void Reset() { current_ = initial_; }
    /// "Reset To Default": the colour of the first of `defaultEntries` whose name and type are
    /// exactly the material's. False, with nothing changed, when there is none.
    bool ResetToDefault(const std::vector<MaterialRecord>& defaultEntries);
    /// ResetToDefault over the default entries of the library at `applicationLibraryPath`.
    bool ResetToDefault(const std::string& applicationLibraryPath);

    /// OK: the colour text "B:%.3f,C:%.3f,R:%.3f,G:%.3f,BL:%.3f" of the current values.
    std::string ColourText() const { return FormatMaterialColour(current_); }

  private:
    std::string name_;
    std::string type_;
    MaterialColour initial_;
    MaterialColour current_;
};

/// Side of the preview picture in pixels: one texture of the simulation's surface.
inline constexpr int kColourPreviewSize = kTextureSize;

/// The preview of the colour dialog: the material's surface as the simulation builds it, with
/// a colour adjustment applied by the engine's own code.
/// - a generated surface (the material's surfaceSource 1): AdjustGeneratedSurfaceColour on the
///   material's surfaceColour, then GenerateSurface from the noise pattern (a fixed seed, so
///   the grain stays still while the sliders move);
/// - a plain white or black surface (imageType 1 or 2): the same adjustment with a base of
///   255 or 0 and no spread (GeneratedSurfaceMean);
/// - a picture: its palette through AdjustPictureColour whenever the colour adjusts the
///   picture (AdjustsPicture), as the recoloured copy of the final process is made.
/// Then each pixel takes its colour through the surface palette and the material's tint
/// (TextureColours), exactly as the simulation starts from it.
class ColourPreview {
  public:
    /// Reads what the surface needs: the material's parameters (the settings' parameters when
    /// the material's data is no whole record), the picture where MaterialPicturePath finds it
    /// (the user's own in the data folder first) or the noise pattern below applicationFolder +
    /// materialFolder.
    ColourPreview(const MaterialRecord& material, const AppSettings& settings,
                  const std::string& applicationFolder);

    /// True when the material's picture could not be read: the dialog warns and shows nothing.
    bool PictureMissing() const { return pictureMissing_; }

    /// The adjusted surface: kColourPreviewSize² pixels, 4 bytes each (blue, green, red,
    /// alpha 255), rows top-down in the simulation's order; empty when the picture is missing.
    std::vector<std::uint8_t> Render(const MaterialColour& colour) const;

  private:
    enum class Kind { Generated, Plain, Picture };
    Kind kind_ = Kind::Picture;
    ProcessParameters params_;
    std::optional<SurfaceTexture> picture_;
    std::optional<NoisePattern> noise_;
    bool pictureMissing_ = false;
};

}  // namespace halvorn
