#include "session/core/resize_calculator.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "documents/text_values.h"

namespace halvorn {

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kCentimetresPerInch = 2.54;

double EffectiveDpi(double dpi) {
    return dpi > 0.0 ? dpi : 96.0;
}

/// Adds 0.5 and truncates, saturating at the 32-bit range.
std::uint32_t RoundPixels(double value) {
    const double rounded = std::trunc(value + 0.5);
    if (!(rounded > 0.0))
        return 0;
    if (rounded >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(rounded);
}

std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

SizeUnit SizeUnitFromText(const std::string& units) {
    if (units == "mm")
        return SizeUnit::Millimetres;
    if (units == "cm")
        return SizeUnit::Centimetres;
    if (units == "pixels")
        return SizeUnit::Pixels;
    return SizeUnit::Inches;
}

std::optional<double> LeadingNumber(const std::string& text) {
    const std::optional<ScannedReal> read = ScanLeadingReal(text);
    if (!read)
        return std::nullopt;
    return read->value;
}

ResizeCalculator::ResizeCalculator(std::uint32_t width, std::uint32_t height, double dpi,
                                   SizeUnit unit)
    : unit_(unit) {
    sizes_.originalWidth = sizes_.newWidth = width;
    sizes_.originalHeight = sizes_.newHeight = height;
    sizes_.originalDpiX = sizes_.originalDpiY = dpi;
    sizes_.newDpiX = sizes_.newDpiY = dpi;
    printWidth_ = width / EffectiveDpi(dpi);
    printHeight_ = height / EffectiveDpi(dpi);
}

void ResizeCalculator::SetKeepPixels(bool on) {
    keepPixels_ = on;
    PrintSizeFromNew();
}

void ResizeCalculator::Reset() {
    sizes_.newWidth = sizes_.originalWidth;
    sizes_.newHeight = sizes_.originalHeight;
    sizes_.newDpiX = sizes_.originalDpiX;
    sizes_.newDpiY = sizes_.originalDpiY;
    PrintSizeFromNew();
}

void ResizeCalculator::StartAt(std::uint32_t width, std::uint32_t height, double dpi) {
    sizes_.newWidth = width;
    sizes_.newHeight = height;
    sizes_.newDpiX = sizes_.newDpiY = dpi;
    PrintSizeFromNew();
}

void ResizeCalculator::PrintSizeFromNew() {
    printWidth_ = sizes_.newWidth / EffectiveDpi(sizes_.newDpiX);
    printHeight_ = sizes_.newHeight / EffectiveDpi(sizes_.newDpiY);
}

bool ResizeCalculator::Edit(Field field, const std::string& text) {
    const std::optional<double> number = LeadingNumber(text);
    return number && SetValue(field, *number);
}

bool ResizeCalculator::SetValue(Field field, double n) {
    if (!(n > 0.0) || !std::isfinite(n))
        return false;
    const double ow = sizes_.originalWidth;
    const double oh = sizes_.originalHeight;
    auto toPixels = [&](double length, double dpi) {
        dpi = EffectiveDpi(dpi);
        switch (unit_) {
            case SizeUnit::Pixels:
                return length;
            case SizeUnit::Inches:
                return length * dpi;
            case SizeUnit::Millimetres:
                return length / kMillimetresPerInch * dpi;
            case SizeUnit::Centimetres:
                return length / kCentimetresPerInch * dpi;
        }
        return length;
    };
    switch (field) {
        case Field::Dpi:
            sizes_.newDpiX = sizes_.newDpiY = n;
            if (keepPixels_) {
                PrintSizeFromNew();
            } else {
                sizes_.newWidth = RoundPixels(n * printWidth_);
                sizes_.newHeight = RoundPixels(n * printHeight_);
            }
            return true;
        case Field::Width:
            sizes_.newWidth = RoundPixels(toPixels(n, sizes_.newDpiX));
            if (keepAspect_ && ow > 0.0)
                sizes_.newHeight = RoundPixels(oh / ow * sizes_.newWidth);
            break;
        case Field::Height:
            sizes_.newHeight = RoundPixels(toPixels(n, sizes_.newDpiY));
            if (keepAspect_ && oh > 0.0)
                sizes_.newWidth = RoundPixels(ow / oh * sizes_.newHeight);
            break;
        case Field::WidthPercent:
            sizes_.newWidth = RoundPixels(ow * n / 100.0);
            if (keepAspect_)
                sizes_.newHeight = RoundPixels(oh * n / 100.0);
            break;
        case Field::HeightPercent:
            sizes_.newHeight = RoundPixels(oh * n / 100.0);
            if (keepAspect_)
                sizes_.newWidth = RoundPixels(ow * n / 100.0);
            break;
    }
    PrintSizeFromNew();
    return true;
}

std::string ResizeCalculator::LengthText(std::uint32_t pixels, double dpi) const {
    const double inches = pixels / EffectiveDpi(dpi);
    switch (unit_) {
        case SizeUnit::Pixels:
            return Format("%.0f", pixels);
        case SizeUnit::Inches:
            return Format("%.3f", inches);
        case SizeUnit::Millimetres:
            return Format("%.3f", inches * kMillimetresPerInch);
        case SizeUnit::Centimetres:
            return Format("%.3f", inches * kCentimetresPerInch);
    }
    return {};
}

std::string ResizeCalculator::NewWidthText() const {
    return LengthText(sizes_.newWidth, sizes_.newDpiX);
}
std::string ResizeCalculator::NewHeightText() const {
    return LengthText(sizes_.newHeight, sizes_.newDpiY);
}
std::string ResizeCalculator::OriginalWidthText() const {
    return LengthText(sizes_.originalWidth, sizes_.originalDpiX);
}
std::string ResizeCalculator::OriginalHeightText() const {
    return LengthText(sizes_.originalHeight, sizes_.originalDpiY);
}
std::string ResizeCalculator::WidthPercentText() const {
    const double ow = sizes_.originalWidth;
    return Format("%.0f", ow > 0.0 ? sizes_.newWidth / ow * 100.0 : 0.0);
}
std::string ResizeCalculator::HeightPercentText() const {
    const double oh = sizes_.originalHeight;
    return Format("%.0f", oh > 0.0 ? sizes_.newHeight / oh * 100.0 : 0.0);
}
std::string ResizeCalculator::NewDpiText() const {
    return Format("%.0f", sizes_.newDpiX);
}
std::string ResizeCalculator::OriginalDpiXText() const {
    return Format("%.0f", sizes_.originalDpiX);
}
std::string ResizeCalculator::OriginalDpiYText() const {
    return Format("%.0f", sizes_.originalDpiY);
}

namespace {
std::string PixelsText(std::uint32_t w, std::uint32_t h) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%u x %u px", w, h);
    return buffer;
}
}  // namespace

std::string ResizeCalculator::OriginalPixelsText() const {
    return PixelsText(sizes_.originalWidth, sizes_.originalHeight);
}
std::string ResizeCalculator::NewPixelsText() const {
    return PixelsText(sizes_.newWidth, sizes_.newHeight);
}

std::uint64_t ImageMemoryBytes(ImageMemoryKind kind, std::uint64_t width, std::uint64_t height) {
    const std::uint64_t pixels = width * height;
    switch (kind) {
        case ImageMemoryKind::Original:
            return 4 * pixels;
        case ImageMemoryKind::Grayscale:
            return pixels;
        case ImageMemoryKind::Engraved:
            return pixels / 8;
        case ImageMemoryKind::Simulated:
            return 3 * pixels;
    }
    return 0;
}

std::string FormatMemory(std::uint64_t bytes) {
    if (bytes >= 1048576)
        return Format("%.2f MB", static_cast<double>(bytes) / 1048576.0);
    return Format("%.2f KB", static_cast<double>(bytes) / 1024.0);
}

}  // namespace halvorn
