#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calibration/card_layout.h"
#include "calibration/card_maker.h"
#include "documents/app_settings.h"
#include "engine/imaging/imaging_types.h"
#include "gcode/gcode_writer.h"
#include "session/core/resize_calculator.h"

namespace halvorn {

/// What "Make Test Card..." starts from: the session's values the dialog shows.
struct TestCardStart {
    float powerPercent = 100.0f;            ///< the session's power: the first row's
    float dpi = 0.0f;                       ///< the engraver's resolution
    SizeUnit unit = SizeUnit::Millimetres;  ///< millimetres, centimetres or inches
    std::string materialType;
    std::string materialName;
};

/// The choices of the Make Test Card dialog.
struct TestCardOptions {
    /// The card's size in millimetres; nothing: the standard card for its rows.
    std::optional<CardSizeMm> size;
    std::vector<float> powers;  ///< one per row (1 to kMaxPowerRows), each in 1..100
    /// G-code beside the image, every row burned at its power; always with more than one row
    /// (laser software burns an image at one power).
    bool gcode = false;

    bool operator==(const TestCardOptions&) const;
};

/// The Make Test Card dialog's arithmetic without widgets. Lengths are shown in the start's
/// unit; the size is the standard card's for the rows until the user types one.
class TestCardLogic {
  public:
    explicit TestCardLogic(const TestCardStart& start);

    int Rows() const { return static_cast<int>(powers_.size()); }
    /// 1 to kMaxPowerRows rows. Rows added get powers spread around the first row's (each
    /// step a quarter of it, within 1..100); more than one row turns G-code on for good.
    void SetRows(int rows);
    float Power(int row) const { return powers_.at(static_cast<std::size_t>(row)); }
    void SetPower(int row, float percent);

    bool Gcode() const { return gcode_ || Rows() > 1; }
    /// G-code cannot be turned off while the card has more than one row.
    bool GcodeLocked() const { return Rows() > 1; }
    void SetGcode(bool on) { gcode_ = on; }

    /// The size in the unit: the one typed, else the standard card's.
    double Width() const;
    double Height() const;
    void SetWidth(double value);
    void SetHeight(double value);
    /// Back to the standard card of the rows.
    void UseStandardSize() { typed_.reset(); }
    bool StandardSize() const { return !typed_; }
    SizeUnit Unit() const { return unit_; }

    /// What keeps the card from being made (a size it does not fit into, a power outside
    /// 1..100), as the user is told; empty when it can be made.
    std::string Problem() const;
    /// The size of the card as it will be made, in millimetres (the typed size filled with
    /// unburned border); nothing when it cannot be made.
    std::optional<CardSizeMm> MadeSize() const;

    TestCardOptions Options() const;

  private:
    double ToUnit(double mm) const;
    double FromUnit(double value) const;

    TestCardStart start_;
    SizeUnit unit_;
    std::vector<float> powers_;
    bool gcode_ = false;
    std::optional<CardSizeMm> typed_;
};

/// The request of the card for the pipeline settings and the working settings (screen,
/// threshold, machine, material names) and the options; false when the card does not fit into
/// the size asked for, `least` then the smallest size it would.
bool CardRequestFor(const PipelineSettings& settings, const AppSettings& working,
                    const TestCardOptions& options, CardRequest& request,
                    CardSizeMm* least = nullptr);

/// "64.5 x 39.5 mm", "6.45 x 3.95 cm", "2.54 x 1.56 in": a card's size in `unit`.
std::string CardSizeText(const CardSizeMm& size, SizeUnit unit);

/// The layout file and the G-code of a card saved as `imagePath`: the same name with ".json"
/// and ".gcode".
std::string CardLayoutPathFor(const std::string& imagePath);
std::string CardGcodePathFor(const std::string& imagePath);

/// The G-code job of `card` (pixels as CardPixels gives them, valid while the job is used): at
/// the card's resolution and speed, row 0's power, and each further row's wedge and solid patch
/// a power area at its power. The notes name the card's file, material and machine.
GcodeJob CardGcodeJob(const TestCard& card, const PixelBuffer& pixels, const AppSettings& working,
                      const GcodeSettings& settings, const std::string& imagePath);

}  // namespace halvorn
