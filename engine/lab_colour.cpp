#include "engine/lab_colour.h"

#include <algorithm>
#include <cmath>

namespace halvorn {

namespace {

// sRGB primaries to CIE XYZ with the D65 white (rows X, Y, Z).
constexpr double kToXyz[3][3] = {{0.4124564, 0.3575761, 0.1804375},
                                 {0.2126729, 0.7151522, 0.0721750},
                                 {0.0193339, 0.1191920, 0.9503041}};
// The white of sRGB in XYZ: the rows of kToXyz summed, so that 255, 255, 255 is L* 100 exactly.
constexpr double kWhite[3] = {kToXyz[0][0] + kToXyz[0][1] + kToXyz[0][2],
                              kToXyz[1][0] + kToXyz[1][1] + kToXyz[1][2],
                              kToXyz[2][0] + kToXyz[2][1] + kToXyz[2][2]};

using Matrix = std::array<std::array<double, 3>, 3>;

/// The inverse of kToXyz (by cofactors), so that the two ways round agree to the last bits.
const Matrix& FromXyz() {
    static const Matrix inverse = [] {
        const auto& m = kToXyz;
        Matrix c{};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                c[static_cast<std::size_t>(k)][static_cast<std::size_t>(r)] =
                    m[(r + 1) % 3][(k + 1) % 3] * m[(r + 2) % 3][(k + 2) % 3] -
                    m[(r + 1) % 3][(k + 2) % 3] * m[(r + 2) % 3][(k + 1) % 3];
        const double det = m[0][0] * c[0][0] + m[0][1] * c[1][0] + m[0][2] * c[2][0];
        for (auto& row : c)
            for (double& v : row)
                v /= det;
        return c;
    }();
    return inverse;
}

constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

double LabF(double t) {
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

double LabFInverse(double f) {
    const double cube = f * f * f;
    return cube > kEpsilon ? cube : (116.0 * f - 16.0) / kKappa;
}

}  // namespace

double SrgbToLinear(double v) {
    if (v <= 0.04045)
        return v / 12.92;
    return std::pow((v + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double linear) {
    if (linear <= 0.0031308)
        return linear * 12.92;
    return 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

const std::array<double, 256>& SrgbByteToLinear() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] = SrgbToLinear(i / 255.0);
        return t;
    }();
    return table;
}

std::uint8_t LinearToSrgbByte(double linear) {
    const double v = std::round(LinearToSrgb(std::clamp(linear, 0.0, 1.0)) * 255.0);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

double Luminance(const LinearRgb& c) {
    return kToXyz[1][0] * c.red + kToXyz[1][1] * c.green + kToXyz[1][2] * c.blue;
}

double LightnessOfLuminance(double y) {
    return 116.0 * LabF(y) - 16.0;
}

double LuminanceOfLightness(double lightness) {
    return LabFInverse((lightness + 16.0) / 116.0);
}

Lab LinearRgbToLab(const LinearRgb& c) {
    const double rgb[3] = {c.red, c.green, c.blue};
    double f[3];
    for (int i = 0; i < 3; ++i) {
        const double v = kToXyz[i][0] * rgb[0] + kToXyz[i][1] * rgb[1] + kToXyz[i][2] * rgb[2];
        f[i] = LabF(v / kWhite[i]);
    }
    return Lab{116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])};
}

LinearRgb LabToLinearRgb(const Lab& lab) {
    const double fy = (lab.L + 16.0) / 116.0;
    const double f[3] = {fy + lab.a / 500.0, fy, fy - lab.b / 200.0};
    double xyz[3];
    for (int i = 0; i < 3; ++i)
        xyz[i] = LabFInverse(f[i]) * kWhite[i];
    const Matrix& from = FromXyz();
    double rgb[3];
    for (std::size_t i = 0; i < 3; ++i)
        rgb[i] = from[i][0] * xyz[0] + from[i][1] * xyz[1] + from[i][2] * xyz[2];
    return LinearRgb{rgb[0], rgb[1], rgb[2]};
}

Lab SrgbBytesToLab(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const auto& lin = SrgbByteToLinear();
    return LinearRgbToLab(LinearRgb{lin[red], lin[green], lin[blue]});
}

double DeltaE(const Lab& x, const Lab& y) {
    const double dl = x.L - y.L;
    const double da = x.a - y.a;
    const double db = x.b - y.b;
    return std::sqrt(dl * dl + da * da + db * db);
}

}  // namespace halvorn
