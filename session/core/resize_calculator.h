#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvorn {

/// Units of the resize dialog's size edits, in the order of its unit list.
enum class SizeUnit { Inches = 0, Pixels = 1, Millimetres = 2, Centimetres = 3 };

/// "mm", "cm" and "pixels" name their unit; anything else is inches.
SizeUnit SizeUnitFromText(const std::string& units);

/// Sizes of the resize dialog: the working image as it is and as it will be resampled.
struct ResizeSizes {
    std::uint32_t originalWidth = 0;
    std::uint32_t originalHeight = 0;
    double originalDpiX = 96.0;
    double originalDpiY = 96.0;
    std::uint32_t newWidth = 0;
    std::uint32_t newHeight = 0;
    double newDpiX = 96.0;
    double newDpiY = 96.0;

    /// OK resamples only when the pixel size or the resolution changed.
    bool Changed() const {
        return newWidth != originalWidth || newHeight != originalHeight || newDpiX != originalDpiX;
    }
};

/// The resize dialog's arithmetic without widgets. Edits hand in their text; the dialog then
/// shows the texts this class gives. Lengths convert through the resolution, a resolution of 0
/// or less counting as 96; rounding to pixels adds 0.5 and truncates.
class ResizeCalculator {
  public:
    /// Which edit a text came from.
    enum class Field { Width, Height, WidthPercent, HeightPercent, Dpi };

    ResizeCalculator(std::uint32_t width, std::uint32_t height, double dpi, SizeUnit unit);

    const ResizeSizes& Sizes() const { return sizes_; }
    SizeUnit Unit() const { return unit_; }
    void SetUnit(SizeUnit unit) { unit_ = unit; }
    bool KeepAspect() const { return keepAspect_; }
    void SetKeepAspect(bool on) { keepAspect_ = on; }
    bool KeepPixels() const { return keepPixels_; }
    /// "Maintain Original Size": the printed size is taken from the new size as it stands.
    void SetKeepPixels(bool on);
    /// "Reset": back to the original size and resolution.
    void Reset();
    /// Starts from another new size and resolution than the original's (the dialog opened for
    /// engraving): the printed size the resolution edits preserve is taken from them.
    void StartAt(std::uint32_t width, std::uint32_t height, double dpi);

    /// A text typed into an edit. Text that does not start with a positive number changes
    /// nothing (false).
    bool Edit(Field field, const std::string& text);
    /// A number as if typed into an edit, in the current unit (per cent and dots per inch for
    /// those edits). A value that is not positive changes nothing (false).
    bool SetValue(Field field, double value);

    /// The texts of the edits.
    std::string NewWidthText() const;
    std::string NewHeightText() const;
    std::string OriginalWidthText() const;
    std::string OriginalHeightText() const;
    std::string WidthPercentText() const;
    std::string HeightPercentText() const;
    std::string NewDpiText() const;
    std::string OriginalDpiXText() const;
    std::string OriginalDpiYText() const;
    /// "%u x %u px" of the original and of the new size.
    std::string OriginalPixelsText() const;
    std::string NewPixelsText() const;

    double PrintWidth() const { return printWidth_; }
    double PrintHeight() const { return printHeight_; }

  private:
    std::string LengthText(std::uint32_t pixels, double dpi) const;
    void PrintSizeFromNew();

    ResizeSizes sizes_;
    SizeUnit unit_ = SizeUnit::Inches;
    bool keepAspect_ = true;
    bool keepPixels_ = false;
    double printWidth_ = 0.0;  ///< inches the resolution edits preserve
    double printHeight_ = 0.0;
};

/// Memory figures of the dialog's table for an image of w x h pixels.
enum class ImageMemoryKind { Original, Grayscale, Engraved, Simulated };
std::uint64_t ImageMemoryBytes(ImageMemoryKind kind, std::uint64_t width, std::uint64_t height);
/// "%.2f MB" from 1048576 bytes on, "%.2f KB" below.
std::string FormatMemory(std::uint64_t bytes);

/// The number at the start of an edit's text by the leading-real rule (ScanLeadingReal: blanks,
/// a sign, digits with a decimal part and an exponent); nothing when there is none.
std::optional<double> LeadingNumber(const std::string& text);

}  // namespace halvorn
