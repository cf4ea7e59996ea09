#pragma once

#include <array>
#include <cstdint>

namespace halvorn {

// Colours as a person sees them: the 8-bit values of the images are sRGB (IEC 61966-2-1),
// lightness and colour differences are CIE L*a*b* under the D65 white of sRGB.

/// Linear-light red, green and blue, 0..1 for the colours an 8-bit image holds.
struct LinearRgb {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

/// CIE L*a*b*: L* 0 (black) .. 100 (the white of sRGB).
struct Lab {
    double L = 0.0;
    double a = 0.0;
    double b = 0.0;
};

/// The linear value of an sRGB value v in 0..1: v ÷ 12.92 up to 0.04045, else
/// ((v + 0.055) ÷ 1.055)^2.4.
double SrgbToLinear(double v);
/// The inverse of SrgbToLinear, for linear values in 0..1 (outside: extended the same way).
double LinearToSrgb(double linear);
/// SrgbToLinear(v ÷ 255) for every 8-bit value.
const std::array<double, 256>& SrgbByteToLinear();
/// The 8-bit value nearest to the sRGB encoding of a linear value (clamped to 0..255).
std::uint8_t LinearToSrgbByte(double linear);

/// Relative luminance Y of a linear colour: 0.2126 R + 0.7152 G + 0.0722 B.
double Luminance(const LinearRgb& colour);
/// L* of a relative luminance Y (Y = 1 gives 100).
double LightnessOfLuminance(double y);
/// The relative luminance of a lightness L*.
double LuminanceOfLightness(double lightness);

Lab LinearRgbToLab(const LinearRgb& colour);
LinearRgb LabToLinearRgb(const Lab& lab);
/// L*a*b* of an 8-bit sRGB colour.
Lab SrgbBytesToLab(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

/// CIE 1976 colour difference: the distance of the two in L*a*b*.
double DeltaE(const Lab& x, const Lab& y);

}  // namespace halvorn
