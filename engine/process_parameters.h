#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace halvorn {

inline constexpr std::size_t kProcessParametersBytes = 463;
using ParameterBytes = std::array<std::uint8_t, kProcessParametersBytes>;

/// Every setting of one processing run. Its byte form (ToBytes/FromBytes) is a file format:
/// 463 bytes, packed, little-endian, each field at the offset given in VisitFields. Reserved
/// and unused bytes are carried byte for byte.
struct ProcessParameters {
    float gamma = 1.0f;
    std::int32_t black = 0;
    std::int32_t midtone = 128;
    std::int32_t white = 255;
    std::int32_t edgeExtent = 1;
    std::int32_t edgeStrength = 0;
    std::int32_t noiseGain = 0;
    std::int32_t edDensity = 0;
    std::int32_t reserved32 = 0;
    std::array<std::int32_t, 6> reserved36{};
    std::int32_t screenWeight = 100;
    std::int32_t thresholdLevel = 128;
    float machineDpi = 300.0f;
    float imageDpiX = 300.0f;
    float imageDpiY = 300.0f;
    std::array<std::uint8_t, 4> unused80{};
    std::int32_t spotStretchH = 0;
    std::int32_t spotStretchV = 0;
    std::int32_t polarity = 0;
    std::int32_t tintEnabled = 0;
    std::array<std::int32_t, 5> tint{};
    float powerPercent = 100.0f;
    float speedPercent = 100.0f;
    float spotSize = 0.004f;
    float maxSpeed = 20.0f;
    float laserWatts = 40.0f;
    float turnTime = 0.0f;
    std::int32_t grayscaleEnabled = 1;
    std::int32_t edgesEnabled = 0;
    std::int32_t reserved152 = 0;
    std::int32_t screenEnabled = 1;
    std::int32_t thresholdEnabled = 1;
    std::int32_t mirrorEnabled = 0;
    std::int32_t simulationEnabled = 1;
    std::array<std::int32_t, 5> reserved172{};
    std::int32_t markModel = 1;
    std::int32_t reserved196 = 0;
    std::array<std::array<std::uint8_t, 3>, 10> markColours{};
    std::int32_t responseCount = 1;
    std::array<float, 11> responseTable{};
    std::int32_t spotCount = 1;
    std::array<float, 11> spotTable{};
    std::int32_t surfaceSource = 0;
    std::int32_t reserved330 = 0;
    std::array<float, 20> surfaceColour{};
    float refSpotSize = 0.004f;
    float refWatts = 40.0f;
    float refSpeedPercent = 100.0f;
    float reserved426 = 0.0f;
    float refMaxSpeed = 20.0f;
    float reserved434 = 0.0f;
    float reserved438 = 0.0f;
    std::uint8_t reserved442 = 0;
    std::array<std::uint8_t, 20> unused443{};

    /// The 463-byte stored form.
    ParameterBytes ToBytes() const;
    /// Parses exactly 463 bytes; any other length is not a record.
    static std::optional<ProcessParameters> FromBytes(std::span<const std::uint8_t> bytes);
};

/// Calls f(name, offset, memberPointer) for every field in stored order. `name` is the
/// field's code name (reserved fields are "reserved<offset>", unused ones "unused<offset>").
/// This table is the one place the stored layout is written down.
template <class F>
constexpr void VisitFields(F&& f) {
    using P = ProcessParameters;
    f("gamma", 0, &P::gamma);
    f("black", 4, &P::black);
    f("midtone", 8, &P::midtone);
    f("white", 12, &P::white);
    f("edgeExtent", 16, &P::edgeExtent);
    f("edgeStrength", 20, &P::edgeStrength);
    f("noiseGain", 24, &P::noiseGain);
    f("edDensity", 28, &P::edDensity);
    f("reserved32", 32, &P::reserved32);
    f("reserved36", 36, &P::reserved36);
    f("screenWeight", 60, &P::screenWeight);
    f("thresholdLevel", 64, &P::thresholdLevel);
    f("machineDpi", 68, &P::machineDpi);
    f("imageDpiX", 72, &P::imageDpiX);
    f("imageDpiY", 76, &P::imageDpiY);
    f("unused80", 80, &P::unused80);
    f("spotStretchH", 84, &P::spotStretchH);
    f("spotStretchV", 88, &P::spotStretchV);
    f("polarity", 92, &P::polarity);
    f("tintEnabled", 96, &P::tintEnabled);
    f("tint", 100, &P::tint);
    f("powerPercent", 120, &P::powerPercent);
    f("speedPercent", 124, &P::speedPercent);
    f("spotSize", 128, &P::spotSize);
    f("maxSpeed", 132, &P::maxSpeed);
    f("laserWatts", 136, &P::laserWatts);
    f("turnTime", 140, &P::turnTime);
    f("grayscaleEnabled", 144, &P::grayscaleEnabled);
    f("edgesEnabled", 148, &P::edgesEnabled);
    f("reserved152", 152, &P::reserved152);
    f("screenEnabled", 156, &P::screenEnabled);
    f("thresholdEnabled", 160, &P::thresholdEnabled);
    f("mirrorEnabled", 164, &P::mirrorEnabled);
    f("simulationEnabled", 168, &P::simulationEnabled);
    f("reserved172", 172, &P::reserved172);
    f("markModel", 192, &P::markModel);
    f("reserved196", 196, &P::reserved196);
    f("markColours", 200, &P::markColours);
    f("responseCount", 230, &P::responseCount);
    f("responseTable", 234, &P::responseTable);
    f("spotCount", 278, &P::spotCount);
    f("spotTable", 282, &P::spotTable);
    f("surfaceSource", 326, &P::surfaceSource);
    f("reserved330", 330, &P::reserved330);
    f("surfaceColour", 334, &P::surfaceColour);
    f("refSpotSize", 414, &P::refSpotSize);
    f("refWatts", 418, &P::refWatts);
    f("refSpeedPercent", 422, &P::refSpeedPercent);
    f("reserved426", 426, &P::reserved426);
    f("refMaxSpeed", 430, &P::refMaxSpeed);
    f("reserved434", 434, &P::reserved434);
    f("reserved438", 438, &P::reserved438);
    f("reserved442", 442, &P::reserved442);
    f("unused443", 443, &P::unused443);
}

/// Stored width of a field type: 4 for i32/f32, 1 for u8, arrays element-wise.
template <class T>
constexpr std::size_t StoredWidth(const T&) {
    return sizeof(T);
}
template <class T, std::size_t N>
constexpr std::size_t StoredWidth(const std::array<T, N>& a) {
    return N * StoredWidth(a[0]);
}

namespace detail {
constexpr bool FieldTableIsContiguous() {
    const ProcessParameters p{};
    std::size_t expected = 0;
    bool contiguous = true;
    VisitFields([&](std::string_view, std::size_t offset, auto member) {
        contiguous = contiguous && offset == expected;
        expected = offset + StoredWidth(p.*member);
    });
    return contiguous && expected == kProcessParametersBytes;
}
}  // namespace detail
static_assert(detail::FieldTableIsContiguous(),
              "ProcessParameters fields must tile the 463-byte record without gaps");
static_assert(sizeof(float) == 4 && sizeof(std::int32_t) == 4);

/// Energy = power × watts ÷ (maximum speed × 500 × speed), power and speed in percent.
float Energy(float powerPercent, float watts, float maxSpeed, float speedPercent);

struct ResponseResult {
    float darkness = 0.0f;    ///< interpolated darkness factor
    float spotGrowth = 0.0f;  ///< first value of spotTable
};
/// Interpolated darkness factor for an energy value (single precision throughout). At most 5
/// pairs of the 11-entry table are read; pairs whose power is not positive are ignored.
ResponseResult MaterialResponse(const ProcessParameters& p, float energy);

/// Midtone after the panel commits: rounded half away from zero, double precision.
std::int32_t MidtoneOnCommit(std::int32_t black, std::int32_t white, float gamma);
/// Midtone after material defaults: truncated, single precision.
std::int32_t MidtoneAfterDefaults(std::int32_t black, std::int32_t white, float gamma);
/// Midtone after automatic levels on a new image: integer part of 0.5^(1/γ)(w − b) + b.
std::int32_t MidtoneAfterAutoLevels(std::int32_t black, std::int32_t white, float gamma);

/// True when every compared field of the two records is equal (machineDpi, imageDpiX,
/// imageDpiY and the unused bytes take no part; floats compare as numbers). The caller
/// compares the four names kept beside the record.
bool SameProcessing(const ProcessParameters& a, const ProcessParameters& b);

}  // namespace halvorn
