#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "documents/app_settings.h"
#include "engine/process_parameters.h"
#include "engine/quality_readout.h"
#include "gcode/gcode_writer.h"
#include "session/core/image_kind.h"
#include "session/core/length_unit.h"
#include "session/core/report_format.h"
#include "session/core/resize_calculator.h"

namespace halvorn {

class Session;

/// The report page in page units: device-independent pixels, 96 per inch, so the Letter page
/// is 816 x 1056. Rectangles are left, top, right, bottom.
inline constexpr double kReportPageWidth = 816.0;
inline constexpr double kReportPageHeight = 1056.0;
/// Side of the square each image is fitted into.
inline constexpr double kReportImageSquare = 340.0;

/// The page on screen (with a drop shadow) or for a printer or a file (without).
enum class ReportMode { Screen, Print };

/// Text formats of the page; all Arial (drawn as Liberation Sans), normal style.
enum class ReportTextRole {
    Title,    ///< bold, 28
    Heading,  ///< bold, 16
    Body,     ///< normal, 13
    Label,    ///< bold, 13
};

enum class ReportAlign { Left, Centre, Right };

enum class ReportColour {
    White,
    Black,
    Shadow,    ///< black at opacity 0.4
    LabelRed,  ///< RGB(139, 0, 0)
};

struct ReportRect {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    bool operator==(const ReportRect&) const = default;
};

/// One placed thing on the page, drawn in list order.
struct ReportItem {
    enum class Kind {
        Fill,     ///< `rect` filled with `colour`
        Outline,  ///< `rect` outlined with `colour`, `strokeWidth` wide, centred on the edges
        Line,     ///< from (rect.left, rect.top) to (rect.right, rect.bottom), flat caps
        Text,     ///< `text` in `rect`: wrapped at its width, from its top, never clipped
        Image,    ///< the image of view `slot` (0 left, 1 right) stretched over `rect`
    };
    Kind kind = Kind::Fill;
    ReportRect rect;
    ReportColour colour = ReportColour::Black;
    double strokeWidth = 1.0;
    ReportTextRole role = ReportTextRole::Body;
    ReportAlign align = ReportAlign::Left;
    std::string text;  ///< UTF-8
    int slot = 0;
};

/// One view's image as the page knows it: which image and its size in pixels.
struct ReportImageSlot {
    ImageKind kind = ImageKind::Original;
    int width = 0;  ///< 0 when the image does not exist (the caption is still drawn)
    int height = 0;

    bool Present() const { return width > 0 && height > 0; }
};

/// Everything the page shows, read from a session.
struct ReportValues {
    std::string dateTime;  ///< "long date (time)", formatted by the caller in the user's locale
    std::string imagePath;
    int imageWidth = 0;
    int imageHeight = 0;
    double imageDpi = 0.0;  ///< the working imageDpiX
    /// The unit the printed size is given in (the working units).
    LengthUnit unit{1.0, "in", "in/s"};
    ProcessParameters params;
    std::string materialType;
    std::string materialName;
    std::string machineName;
    std::string modelName;
    double modelPower = 0.0;  ///< watts
    int modelDpi = 0;
    std::string comments;
    /// The job estimate of the G-code (after a final process); the lines are left out when
    /// there is none.
    std::optional<GcodeResult> jobEstimate;
    /// The engraving: its physical size at the image's resolution (96 when it has none) and the
    /// engraved lines per image pixel (0: no machine resolution), lengths shown in `sizeUnit`.
    double engravingWidthInches = 0.0;
    double engravingHeightInches = 0.0;
    double linesPerPixel = 0.0;
    SizeUnit sizeUnit = SizeUnit::Inches;
    /// How good the engraving will look (the readout after Final Process), when there is one.
    std::optional<QualityReadout> readout;
    bool split = false;
    /// [0] the left view's image; [1] the right view's, shown only when `split`.
    std::array<ReportImageSlot, 2> images;
};

/// The values of `session`'s working settings, image, comments and views.
ReportValues CollectReportValues(const Session& session, std::string dateTime);

/// The whole page, in drawing order: in screen mode first the shadow (8, 8, 824, 1064); the
/// white page with its black frame; the header; the captions and images; the path and size
/// lines; the parameters in three columns; the engraver block (with an image, its engraving
/// size and lines per pixel; with a G-code estimate, the job's time and extent), the readout
/// beside it when there is one, and the comments. Texts come by number from the current
/// language (the built-in table when none is loaded).
std::vector<ReportItem> LayoutReportPage(const ReportValues& values, ReportMode mode);

/// An image of w x h fitted into the 340 x 340 square at (x0, y0), centred, keeping its aspect.
ReportRect FitReportImage(double x0, double y0, int width, int height);

/// Where "Export Report as PDF..." proposes to write: the photograph's folder (the data folder
/// when the path has none) and its file name up to the last full stop, + " (REPORT).pdf".
std::string ProposeReportPdfPath(const std::string& imagePath, const AppSettings& settings);

}  // namespace halvorn
