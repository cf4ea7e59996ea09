#include "session/report/report_layout.h"

#include <algorithm>

#include "gcode/gcode_texts.h"
#include "session/core/engraving_advice_text.h"
#include "session/core/gcode_estimate_text.h"
#include "session/core/session.h"
#include "session/core/session_advice.h"
#include "session/core/session_readout.h"
#include "session/core/session_text.h"

namespace halvorn {

namespace {

// Text numbers of the page.
constexpr int kCaptionFirst = 40580;  // 40580 + ImageKind: "Original Image" ... "Simulated Image"
constexpr int kVersion = 40584;
constexpr int kTitle = 40585;
constexpr int kFilePath = 40586;
/// The image's size in pixels and in the user's length unit (its label by "%s").
constexpr int kImageSize = 41215;
constexpr int kProcessParameters = 40588;
constexpr int kGrayscaleMode = 40589;
constexpr int kBlack = 40590;
constexpr int kWhite = 40591;
constexpr int kGamma = 40592;
constexpr int kMaterialType = 40593;
constexpr int kMaterial = 40594;
constexpr int kPolarity = 40595;
constexpr int kNegative = 40596;
constexpr int kPositive = 40597;
constexpr int kMirrored = 40598;
constexpr int kOn = 40599;
constexpr int kOff = 40600;
constexpr int kEdgeEnhance = 40601;
constexpr int kEdgeExtent = 40602;
constexpr int kEdgeStrength = 40603;
constexpr int kScreen = 40604;
constexpr int kDensity = 40605;
constexpr int kNoiseGain = 40606;
constexpr int kMix = 40607;
constexpr int kScreenWeight = 40608;
constexpr int kThreshold = 40609;
constexpr int kEngraver = 40610;
constexpr int kMachine = 40611;
constexpr int kPower = 40612;
constexpr int kResolution = 40613;
constexpr int kSpeedPower = 40614;
constexpr int kComments = 40615;
constexpr int kNoComments = 40616;
constexpr int kWatts = 40617;
constexpr int kEngravingSize = 41425;
constexpr int kLinesPerPixel = 41426;

constexpr double kLeft = 50.0;
constexpr double kRight = 766.0;
constexpr double kColumnWidth = (kRight - kLeft) / 3.0;  // 238.667
constexpr double kImageTop = 140.0;
/// Text rectangles are 250 high: DirectWrite-style boxes that only give the first line's top.
constexpr double kTextBoxHeight = 250.0;
constexpr double kLineStep = 22.0;
constexpr double kParameterRows[2] = {605.0, 708.0};

/// Appends items to the page list.
class PageBuilder {
  public:
    explicit PageBuilder(std::vector<ReportItem>& items) : items_(items) {}

    void Fill(ReportRect rect, ReportColour colour) {
        ReportItem item;
        item.kind = ReportItem::Kind::Fill;
        item.rect = rect;
        item.colour = colour;
        items_.push_back(std::move(item));
    }
    void Outline(ReportRect rect, double width) {
        ReportItem item;
        item.kind = ReportItem::Kind::Outline;
        item.rect = rect;
        item.strokeWidth = width;
        items_.push_back(std::move(item));
    }
    void Line(double x1, double y1, double x2, double y2, double width) {
        ReportItem item;
        item.kind = ReportItem::Kind::Line;
        item.rect = {x1, y1, x2, y2};
        item.strokeWidth = width;
        items_.push_back(std::move(item));
    }
    void Text(std::string text, ReportRect rect, ReportTextRole role, ReportAlign align,
              ReportColour colour = ReportColour::Black) {
        ReportItem item;
        item.kind = ReportItem::Kind::Text;
        item.rect = rect;
        item.role = role;
        item.align = align;
        item.colour = colour;
        item.text = std::move(text);
        items_.push_back(std::move(item));
    }
    /// A text whose box starts at (x, y), `right` wide and 250 high.
    void TextAt(std::string text, double x, double y, double right, ReportTextRole role,
                ReportColour colour = ReportColour::Black) {
        Text(std::move(text), {x, y, right, y + kTextBoxHeight}, role, ReportAlign::Left, colour);
    }
    void Image(int slot, ReportRect rect) {
        ReportItem item;
        item.kind = ReportItem::Kind::Image;
        item.rect = rect;
        item.slot = slot;
        items_.push_back(std::move(item));
    }

  private:
    std::vector<ReportItem>& items_;
};

std::string Text(int number) {
    return SessionText(number);
}

std::string Format(int number, const std::vector<ReportArg>& args) {
    return FormatReportText(SessionText(number), args);
}

void Header(PageBuilder& page, const ReportValues& v) {
    page.Text(Text(kVersion), {kLeft, 38, kRight, 288}, ReportTextRole::Body, ReportAlign::Right);
    page.Text(v.dateTime, {kLeft, 66, kRight, 316}, ReportTextRole::Body, ReportAlign::Right);
    page.Text(Text(kTitle), {kLeft, 50, kRight, 300}, ReportTextRole::Title, ReportAlign::Left);
    page.Line(kLeft, 95, kRight, 95, 2.0);
}

/// One view's caption in `captionBox` and its image fitted into the square at (x0, 140).
void ViewImage(PageBuilder& page, const ReportImageSlot& image, int slot, ReportRect captionBox,
               double x0) {
    page.Text(Text(kCaptionFirst + static_cast<int>(image.kind)), captionBox,
              ReportTextRole::Heading, ReportAlign::Centre);
    if (!image.Present())
        return;
    const ReportRect destination = FitReportImage(x0, kImageTop, image.width, image.height);
    page.Image(slot, destination);
    page.Outline(destination, 1.0);
}

void Images(PageBuilder& page, const ReportValues& v) {
    if (v.split) {
        ViewImage(page, v.images[0], 0, {58, 115, 398, 365}, 58);
        ViewImage(page, v.images[1], 1, {418, 115, 758, 365}, 418);
    } else {
        ViewImage(page, v.images[0], 0, {kLeft, 115, kRight, 365}, 238);
    }
    page.Text(Text(kFilePath) + v.imagePath, {kLeft, 495, kRight, 745}, ReportTextRole::Body,
              ReportAlign::Centre);
    const bool hasDpi = v.imageDpi > 0.0;
    const double lengthW = hasDpi ? v.imageWidth / v.imageDpi * v.unit.factor : 0.0;
    const double lengthH = hasDpi ? v.imageHeight / v.imageDpi * v.unit.factor : 0.0;
    const std::string size =
        FormatReportText(FillTextPieces(Text(kImageSize), {v.unit.length}),
                         {v.imageWidth, v.imageHeight, lengthW, lengthH, v.imageDpi});
    page.Text(size, {kLeft, 520, kRight, 770}, ReportTextRole::Body, ReportAlign::Centre);
}

/// A column's label at (x, y) and its lines below it, each 22 lower and indented by 20.
void Column(PageBuilder& page, double x, double y, int label, std::vector<std::string> lines) {
    page.TextAt(Text(label), x, y, x + kColumnWidth, ReportTextRole::Label, ReportColour::LabelRed);
    double lineY = y;
    for (std::string& line : lines) {
        lineY += kLineStep;
        page.TextAt(std::move(line), x + 20, lineY, x + kColumnWidth + 20, ReportTextRole::Body);
    }
}

void Parameters(PageBuilder& page, const ReportValues& v) {
    const ProcessParameters& p = v.params;
    page.Line(kLeft, 550, kRight, 550, 1.0);
    page.Text(Text(kProcessParameters), {kLeft, 560, kRight, 810}, ReportTextRole::Heading,
              ReportAlign::Centre);
    const double x[3] = {kLeft, kLeft + kColumnWidth, kLeft + 2 * kColumnWidth};
    const double top = kParameterRows[0];
    const double bottom = kParameterRows[1];
    Column(page, x[0], top, kGrayscaleMode,
           {Format(kBlack, {p.black}), Format(kWhite, {p.white}),
            Format(kGamma, {static_cast<double>(p.gamma)})});
    Column(page, x[1], top, kMaterialType, {v.materialType});
    Column(page, x[2], top, kMaterial,
           {v.materialName, Text(kPolarity) + Text(p.polarity == 1 ? kNegative : kPositive),
            Text(kMirrored) + Text(p.mirrorEnabled != 0 ? kOn : kOff)});
    Column(page, x[0], bottom, kEdgeEnhance,
           {Format(kEdgeExtent, {p.edgeExtent}), Format(kEdgeStrength, {p.edgeStrength})});
    Column(page, x[1], bottom, kScreen,
           {Format(kDensity, {p.edDensity}), Format(kNoiseGain, {p.noiseGain})});
    Column(page, x[2], bottom, kMix,
           {Format(kScreenWeight, {p.screenWeight}), Format(kThreshold, {p.thresholdLevel})});
}

/// How good the engraving will look, in the middle of the engraver block below the machine's
/// label (whose box runs across the middle): the heading in the label format, then one line
/// per figure, up to the comments' column. The top of its last line; 0 without a readout.
double Readout(PageBuilder& page, const ReportValues& v) {
    if (!v.readout)
        return 0.0;
    const double x = kLeft + kColumnWidth + 20;
    const double right = kLeft + 2 * kColumnWidth;
    page.TextAt(ReadoutHeading(), x, 859, right, ReportTextRole::Label, ReportColour::LabelRed);
    double y = 859;
    for (const ReadoutLine& line : ReadoutLines(*v.readout)) {
        y += kLineStep;
        page.TextAt(line.label + " " + line.value, x + 20, y, right, ReportTextRole::Body);
    }
    return y;
}

/// The G-code job's time and extent from `top` down, when there is an estimate. They reach to
/// the comments: the extent is longer than a column.
void JobLines(PageBuilder& page, const ReportValues& v, double top) {
    if (!v.jobEstimate)
        return;
    const double right = kLeft + 2 * kColumnWidth - 10;
    const JobEstimateTexts job = MakeJobEstimateTexts(*v.jobEstimate, v.sizeUnit, Text);
    page.TextAt(Text(gcode_texts::kJobTime) + " " + job.time, 70, top, right, ReportTextRole::Body);
    if (!job.extent.empty()) {
        page.TextAt(Text(gcode_texts::kJobExtent) + " " + job.extent, 70, top + kLineStep, right,
                    ReportTextRole::Body);
    }
}

void Engraver(PageBuilder& page, const ReportValues& v) {
    page.Line(kLeft, 782, kRight, 782, 1.0);
    page.Text(Text(kEngraver), {kLeft, 792, kRight, 1042}, ReportTextRole::Heading,
              ReportAlign::Centre);
    const double rightColumn = kLeft + 2 * kColumnWidth;
    page.TextAt(Text(kMachine) + v.machineName + " / " + v.modelName, kLeft, 837, rightColumn,
                ReportTextRole::Label, ReportColour::LabelRed);
    const double lineRight = kLeft + kColumnWidth + 20;
    page.TextAt(FormatReportText(Text(kPower) + Text(kWatts), {v.modelPower}), 70, 859, lineRight,
                ReportTextRole::Body);
    page.TextAt(Format(kResolution, {v.modelDpi}), 70, 881, lineRight, ReportTextRole::Body);
    // Both percentages print as their integer part.
    page.TextAt(Format(kSpeedPower, {static_cast<long long>(v.params.speedPercent),
                                     static_cast<long long>(v.params.powerPercent)}),
                70, 903, lineRight, ReportTextRole::Body);
    // The lines under the speed and power, one below the other.
    double y = 903.0;
    if (v.imageWidth > 0 && v.imageHeight > 0) {
        y += kLineStep;
        page.TextAt(Text(kEngravingSize) + EngravingSizeText(v.engravingWidthInches,
                                                             v.engravingHeightInches, v.sizeUnit),
                    70, y, lineRight, ReportTextRole::Body);
        if (v.linesPerPixel > 0.0) {
            y += kLineStep;
            page.TextAt(Format(kLinesPerPixel, {v.linesPerPixel}), 70, y, lineRight,
                        ReportTextRole::Body);
        }
    }
    // The job's lines reach into the middle column: below the readout's last line, which may
    // wrap once.
    const double readoutLast = Readout(page, v);
    JobLines(page, v,
             std::max(y + kLineStep, readoutLast > 0.0 ? readoutLast + 2 * kLineStep : 0.0));

    page.TextAt(Text(kComments), rightColumn, 837, kRight, ReportTextRole::Label,
                ReportColour::LabelRed);
    page.TextAt(v.comments.empty() ? Text(kNoComments) : v.comments, rightColumn + 20, 859,
                kRight + 20, ReportTextRole::Body);
}

}  // namespace

ReportRect FitReportImage(double x0, double y0, int width, int height) {
    const double w = width;
    const double h = height;
    const double scale = std::min(kReportImageSquare / h, kReportImageSquare / w);
    ReportRect r;
    r.left = x0 + (kReportImageSquare - scale * w) / 2.0;
    r.top = y0 + (kReportImageSquare - scale * h) / 2.0;
    r.right = r.left + scale * w;
    r.bottom = r.top + scale * h;
    return r;
}

std::vector<ReportItem> LayoutReportPage(const ReportValues& values, ReportMode mode) {
    std::vector<ReportItem> items;
    PageBuilder page(items);
    if (mode == ReportMode::Screen)
        page.Fill({8, 8, kReportPageWidth + 8, kReportPageHeight + 8}, ReportColour::Shadow);
    page.Fill({0, 0, kReportPageWidth, kReportPageHeight}, ReportColour::White);
    page.Outline({0, 0, kReportPageWidth, kReportPageHeight}, 1.0);
    Header(page, values);
    Images(page, values);
    Parameters(page, values);
    Engraver(page, values);
    return items;
}

ReportValues CollectReportValues(const Session& session, std::string dateTime) {
    const AppSettings& s = session.WorkingSettings();
    ReportValues v;
    v.dateTime = std::move(dateTime);
    v.imagePath = session.ImagePath();
    v.imageWidth = session.ImageWidth();
    v.imageHeight = session.ImageHeight();
    v.params = s.params;
    v.imageDpi = s.params.imageDpiX;
    v.unit = UnitFor(s.units, SessionText);
    v.materialType = s.material.type;
    v.materialName = s.material.name;
    v.machineName = s.machineName;
    v.modelName = s.model.name;
    v.modelPower = s.model.power;
    v.modelDpi = s.model.dpi;
    v.comments = session.Comments();
    v.jobEstimate = session.JobEstimate();
    const EngravingAdvice advice = SessionAdvice(session);
    v.engravingWidthInches = advice.Figures().engravedWidthInches;
    v.engravingHeightInches = advice.Figures().engravedHeightInches;
    v.linesPerPixel = advice.Figures().linesPerPixel;
    v.sizeUnit = SizeUnitFromText(s.units);
    v.readout = session.Readout();
    v.split = session.View().splitWindow;
    const ImageKind kinds[2] = {session.View().leftImage, session.View().rightImage};
    for (int slot = 0; slot < 2; ++slot) {
        ReportImageSlot& image = v.images[static_cast<std::size_t>(slot)];
        image.kind = kinds[slot];
        if (session.HasImageOf(image.kind)) {
            image.width = session.ImageWidth();
            image.height = session.ImageHeight();
        }
    }
    return v;
}

std::string ProposeReportPdfPath(const std::string& imagePath, const AppSettings& settings) {
    const auto slash = imagePath.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? settings.dataFolder : imagePath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? imagePath : imagePath.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    if (name.empty())
        name = SessionText(kTitle);
    return folder + name + " (REPORT).pdf";
}

}  // namespace halvorn
