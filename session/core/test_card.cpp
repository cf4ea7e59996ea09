#include "session/core/test_card.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "calibration/calibration_text.h"
#include "calibration/card_layout_json.h"
#include "calibration/card_simulation.h"
#include "gcode/gcode_job.h"
#include "session/core/engraving_advice_text.h"
#include "session/core/session_text.h"

namespace halvorn {

namespace {

constexpr int kTextPowerRange = 41647;
constexpr int kTextCardTooLarge = 41648;  ///< %s: the engraver's resolution

constexpr double kMmPerInch = 25.4;

/// Multiples of the first row's power that further rows start at, nearest first.
constexpr double kRowPowerSteps[] = {0.75, 1.25,  0.5,   1.5,   0.25,  1.75,
                                     2.0,  0.125, 0.375, 0.625, 0.875, 2.5};

std::string ReplaceFirst(std::string text, const std::string& value) {
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

/// `path` with its extension (after the last "." of the file name) replaced by `extension`.
std::string WithExtension(const std::string& path, const std::string& extension) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + extension;
}

}  // namespace

bool TestCardOptions::operator==(const TestCardOptions& other) const {
    const auto sameSize = [](const std::optional<CardSizeMm>& a,
                             const std::optional<CardSizeMm>& b) {
        return a.has_value() == b.has_value() &&
               (!a || (a->width == b->width && a->height == b->height));
    };
    return sameSize(size, other.size) && powers == other.powers && gcode == other.gcode;
}

TestCardLogic::TestCardLogic(const TestCardStart& start) : start_(start), unit_(start.unit) {
    if (unit_ == SizeUnit::Pixels)
        unit_ = SizeUnit::Inches;
    powers_.push_back(std::clamp(std::round(start.powerPercent), 1.0f, 100.0f));
}

void TestCardLogic::SetRows(int rows) {
    rows = std::clamp(rows, 1, kMaxPowerRows);
    if (rows < Rows()) {
        powers_.resize(static_cast<std::size_t>(rows));
        return;
    }
    const float first = powers_.front();
    for (const double step : kRowPowerSteps) {
        if (Rows() >= rows)
            break;
        const float power = std::round(static_cast<float>(first * step));
        if (power >= 1.0f && power <= 100.0f &&
            std::find(powers_.begin(), powers_.end(), power) == powers_.end())
            powers_.push_back(power);
    }
    // A first power so near an end that the steps give too few distinct ones.
    for (float power = 1.0f; Rows() < rows && power <= 100.0f; power += 1.0f) {
        if (std::find(powers_.begin(), powers_.end(), power) == powers_.end())
            powers_.push_back(power);
    }
    if (rows > 1)
        gcode_ = true;
}

void TestCardLogic::SetPower(int row, float percent) {
    powers_.at(static_cast<std::size_t>(row)) = percent;
}

double TestCardLogic::ToUnit(double mm) const {
    switch (unit_) {
        case SizeUnit::Millimetres:
            return mm;
        case SizeUnit::Centimetres:
            return mm / 10.0;
        default:
            return mm / kMmPerInch;
    }
}

double TestCardLogic::FromUnit(double value) const {
    switch (unit_) {
        case SizeUnit::Millimetres:
            return value;
        case SizeUnit::Centimetres:
            return value * 10.0;
        default:
            return value * kMmPerInch;
    }
}

double TestCardLogic::Width() const {
    return ToUnit(typed_ ? typed_->width : CardSize(CardGeometry{}, Rows()).width);
}

double TestCardLogic::Height() const {
    return ToUnit(typed_ ? typed_->height : CardSize(CardGeometry{}, Rows()).height);
}

void TestCardLogic::SetWidth(double value) {
    const CardSizeMm now{FromUnit(Width()), FromUnit(Height())};
    typed_ = CardSizeMm{FromUnit(value), now.height};
}

void TestCardLogic::SetHeight(double value) {
    const CardSizeMm now{FromUnit(Width()), FromUnit(Height())};
    typed_ = CardSizeMm{now.width, FromUnit(value)};
}

std::optional<CardSizeMm> TestCardLogic::MadeSize() const {
    if (!typed_)
        return CardSize(CardGeometry{}, Rows());
    const std::optional<CardGeometry> g = GeometryForSize(*typed_, Rows(), CardGeometry{}.steps);
    if (!g)
        return std::nullopt;
    return CardSize(*g, Rows());
}

std::string TestCardLogic::Problem() const {
    for (const float power : powers_) {
        if (!(power >= 1.0f && power <= 100.0f))
            return SessionText(kTextPowerRange);
    }
    if (typed_) {
        CardSizeMm least;
        if (!GeometryForSize(*typed_, Rows(), CardGeometry{}.steps, &least)) {
            return CalibrationText(texts::kCardDoesNotFit,
                                   {CardSizeText(*typed_, unit_), CardSizeText(least, unit_)});
        }
    }
    const std::optional<CardSizeMm> made = MadeSize();
    const double dpi = start_.dpi > 0.0f ? start_.dpi : 300.0;
    const double pixels =
        made ? (made->width / kMmPerInch * dpi) * (made->height / kMmPerInch * dpi) : 0.0;
    if (pixels > static_cast<double>(kMaxCardPixels))
        return ReplaceFirst(SessionText(kTextCardTooLarge), std::to_string(std::lround(dpi)));
    return {};
}

TestCardOptions TestCardLogic::Options() const {
    TestCardOptions options;
    options.size = typed_;
    options.powers = powers_;
    options.gcode = Gcode();
    return options;
}

bool CardRequestFor(const PipelineSettings& settings, const AppSettings& working,
                    const TestCardOptions& options, CardRequest& request, CardSizeMm* least) {
    request = CardRequest{};
    request.settings = settings;
    request.materialType = working.material.type;
    request.materialName = working.material.name;
    request.machineMake = working.machineName;
    request.machineModel = working.model.name;
    request.powers = options.powers;
    if (!options.size)
        return true;
    const int rows = std::max<int>(1, static_cast<int>(options.powers.size()));
    const std::optional<CardGeometry> geometry =
        GeometryForSize(*options.size, rows, request.geometry.steps, least);
    if (!geometry)
        return false;
    request.geometry = *geometry;
    return true;
}

std::string CardSizeText(const CardSizeMm& size, SizeUnit unit) {
    return EngravingSizeText(size.width / kMmPerInch, size.height / kMmPerInch, unit);
}

std::string CardLayoutPathFor(const std::string& imagePath) {
    return WithExtension(imagePath, ".json");
}

std::string CardGcodePathFor(const std::string& imagePath) {
    return WithExtension(imagePath, ".gcode");
}

GcodeJob CardGcodeJob(const TestCard& card, const PixelBuffer& pixels, const AppSettings& working,
                      const GcodeSettings& settings, const std::string& imagePath) {
    EngravingView view;
    view.width = pixels.width;
    view.height = pixels.height;
    view.bitsPerPixel = pixels.layout == PixelLayout::Mono1 ? 1 : 8;
    view.top = pixels.pixels.data();
    view.stride = static_cast<std::ptrdiff_t>(pixels.stride);
    GcodeJob job = MakeGcodeJob(working, settings, view, imagePath, LocalTimeText());
    const CardLayout& layout = card.layout;
    job.notes[1] = "Test card: " + std::filesystem::path(imagePath).filename().string();
    job.dpiX = job.dpiY = layout.dpi;
    job.powerPercent = layout.rows.front().powerPercent;
    job.speedPercent = layout.params.speedPercent;
    for (int row = 1; row < static_cast<int>(layout.rows.size()); ++row) {
        for (const PatchRole role : {PatchRole::Wedge, PatchRole::Solid}) {
            const CardRect at = RowArea(layout, row, role);
            if (at.width > 0)
                job.powerAreas.push_back(
                    {at.x, at.y, at.width, at.height,
                     static_cast<double>(layout.rows[static_cast<std::size_t>(row)].powerPercent)});
        }
    }
    return job;
}

}  // namespace halvorn
