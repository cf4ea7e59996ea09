#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "documents/app_settings.h"

namespace halvorn {

/// How much an item of the advice matters: Info states a fact, Notice says the result could be
/// better, Warning says the engraving will not look like the photo.
enum class AdviceSeverity { Info = 0, Notice = 1, Warning = 2 };

/// The items of the advice, in the order they are listed.
enum class AdviceKind { ImageSize, TargetSize, LinesPerPixel, SpotPitch, Upsampling };

/// A physical size to engrave at, in inches. A side of 0 follows the other through the image's
/// aspect ratio; with both sides the image gets the largest size of its own aspect ratio that
/// fits within them.
struct EngravingSize {
    double width = 0.0;
    double height = 0.0;

    bool Valid() const { return width > 0.0 || height > 0.0; }
};

/// What the advice is computed from: the image as it stands, the machine it is engraved on and,
/// optionally, the size it is to be engraved at.
struct AdviceInput {
    int width = 0;  ///< pixels of the image
    int height = 0;
    double imageDpi = 96.0;        ///< the image's resolution; 0 or less counts as 96
    double machineDpi = 0.0;       ///< the resolution the engraving is made for; 0: unknown
    std::vector<int> resolutions;  ///< the resolutions the machine model offers
    double spotSize = 0.0;         ///< the lens spot, inches; 0: unknown
    std::optional<EngravingSize> target;
    double resampleDpi = 0.0;  ///< the resolution a resample goes to; 0: machineDpi
    /// The photo's own pixels when the image was already resampled from it (0: the image is the
    /// photo as opened); an enlargement is measured against them.
    int sourceWidth = 0;
    int sourceHeight = 0;
};

/// The session's working image on the session's machine: machineDpi from the working record
/// (the model's resolution when the record holds none), the model's spot size and resolutions.
AdviceInput AdviceInputFor(const AppSettings& settings, int width, int height);

/// A resample: width x height pixels at dpi (the resize dialog's new size and resolution).
struct ResampleAdvice {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double dpi = 0.0;

    bool operator==(const ResampleAdvice&) const = default;
};

/// One item of the advice; its text comes from AdviceItemText.
struct AdviceItem {
    AdviceKind kind = AdviceKind::ImageSize;
    AdviceSeverity severity = AdviceSeverity::Info;
    int text = 0;  ///< the number of its text
};

/// The numbers behind the items.
struct AdviceFigures {
    double imageWidthInches = 0.0;  ///< at the image's resolution
    double imageHeightInches = 0.0;
    double resampleDpi = 0.0;  ///< 0: no resolution known to resample to
    /// The target size in pixels at resampleDpi; empty without a target (or one under a pixel).
    std::optional<ResampleAdvice> targetPixels;
    double linesPerPixel = 0.0;  ///< machine dpi / image dpi; 0: no machine resolution
    double spotRatio = 0.0;      ///< spot / line pitch = spot x machine dpi; 0: unknown
    int suggestedDpi = 0;        ///< the listed resolution nearest ratio 1, when better; else 0
    double suggestedRatio = 0.0;
    /// Pixels engraved / pixels the photo has (the larger of the two sides); above 1 the photo
    /// is enlarged.
    double enlargement = 1.0;
    double effectiveDpi = 0.0;         ///< pixels the photo has per inch of the engraving
    double engravedWidthInches = 0.0;  ///< the target when there is one, else the image size
    double engravedHeightInches = 0.0;
};

/// Lines per pixel, spot over pitch and enlargement count as fine within a factor of this of 1.
inline constexpr double kAdviceTolerance = 1.5;

/// Advice on engraving an image at a size: its physical size, the engraved lines per image
/// pixel (above kAdviceTolerance the simulation and the burn darken strongly), the spot against
/// the line pitch with the machine resolution that brings them closest, enlargement of the photo
/// beyond its pixels, a severity per item and at most one recommended resample.
///
/// Target pixels come from the resize dialog's arithmetic (ResizeCalculator: the resolution
/// first, then the side in inches, the other side through the aspect ratio; rounding adds 0.5
/// and truncates), so that the dialog preset to the recommendation gives the same pixels.
/// Plain values; no texts, no I/O.
class EngravingAdvice {
  public:
    explicit EngravingAdvice(const AdviceInput& input);

    const AdviceInput& Input() const { return input_; }
    const AdviceFigures& Figures() const { return figures_; }
    const std::vector<AdviceItem>& Items() const { return items_; }
    /// The item of that kind, or nullptr when the advice has none.
    const AdviceItem* Find(AdviceKind kind) const;
    /// The highest severity of the items (Info without items).
    AdviceSeverity Worst() const;
    /// Whether any item is more than a statement of fact.
    bool Matters() const { return Worst() != AdviceSeverity::Info; }
    /// The one resample recommended: to the target at the resample resolution; without a
    /// target, when the lines per pixel are out of tolerance, to the resample resolution keeping
    /// the pixels (too few lines per pixel: keeping the physical size). Empty when nothing
    /// needs doing or no resolution is known.
    const std::optional<ResampleAdvice>& Action() const { return action_; }

  private:
    void AddLinesPerPixel();
    void AddSpotPitch();
    void AddEnlargement();
    void ChooseAction();

    AdviceInput input_;
    AdviceFigures figures_;
    std::vector<AdviceItem> items_;
    std::optional<ResampleAdvice> action_;
};

/// The pixels `size` takes for a width x height image at `dpi` (aspect kept, as the resize
/// dialog computes them); empty when the size is not valid, dpi not positive or a side comes
/// out under one pixel.
std::optional<ResampleAdvice> PixelsForSize(int width, int height, double imageDpi,
                                            const EngravingSize& size, double dpi);

/// The names scripts see: "imageSize", "targetSize", "linesPerPixel", "spotPitch",
/// "upsampling"; "info", "notice", "warning".
const char* AdviceKindName(AdviceKind kind);
const char* AdviceSeverityName(AdviceSeverity severity);

/// Text numbers of the advice.
namespace advice_texts {
inline constexpr int kImageSize = 41400;
inline constexpr int kTargetSize = 41401;
inline constexpr int kLinesFine = 41402;
inline constexpr int kLinesTooMany = 41403;
inline constexpr int kLinesTooFew = 41404;
inline constexpr int kSpotFine = 41405;
inline constexpr int kSpotOverlap = 41406;
inline constexpr int kSpotGaps = 41407;
inline constexpr int kSpotSuggestion = 41408;
inline constexpr int kEnlarged = 41409;
inline constexpr int kEnlargedFar = 41410;
inline constexpr int kAction = 41411;
inline constexpr int kSizeMillimetres = 41412;
inline constexpr int kSizeCentimetres = 41413;
inline constexpr int kSizeInches = 41414;
inline constexpr int kLengthMillimetres = 41415;
inline constexpr int kLengthCentimetres = 41416;
inline constexpr int kLengthInches = 41417;
}  // namespace advice_texts

}  // namespace halvorn
