#include "session/core/parameter_panel_logic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <type_traits>
#include <variant>

#include "session/core/session.h"

namespace halvorn {

namespace {

/// Truncation towards zero that saturates at the int range (NaN gives 0).
int TruncateSaturated(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

/// The leading integer of an edit's text; empty when there is none or it does not fit an int.
std::optional<int> EditInteger(std::string_view text) {
    const std::optional<ScannedInteger> read = ScanLeadingInteger(text);
    if (!read || !read->inRange)
        return std::nullopt;
    return read->value;
}

/// The leading real number of an edit's text.
std::optional<double> EditReal(std::string_view text) {
    const std::optional<ScannedReal> read = ScanLeadingReal(text);
    if (!read)
        return std::nullopt;
    return read->value;
}

std::array<PlotPoint, 3> LevelTriangle(int x, int y0) {
    return {PlotPoint{x, y0}, PlotPoint{x + 5, y0 + 10}, PlotPoint{x - 5, y0 + 10}};
}

bool InsideWidenedBox(const std::array<PlotPoint, 3>& t, int x, int y) {
    const int left = std::min({t[0].x, t[1].x, t[2].x}) - 4;
    const int right = std::max({t[0].x, t[1].x, t[2].x}) + 4;
    const int top = std::min({t[0].y, t[1].y, t[2].y}) - 4;
    const int bottom = std::max({t[0].y, t[1].y, t[2].y}) + 4;
    return x >= left && x <= right && y >= top && y <= bottom;
}

}  // namespace

SliderRange RangeOf(PanelSlider slider) {
    const PanelSliderRow& row = RowOf(slider);
    return {row.minimum, row.maximum, row.DigitsOnly()};
}

LevelMarkers MarkersFromParameters(const ProcessParameters& params) {
    LevelMarkers m;
    m.black = params.black < 0 ? 0.0 : params.black;
    // A white above the top level taken as an unsigned number: a negative white is above it too.
    m.white = static_cast<std::uint32_t>(params.white) > std::uint32_t{kGreyLevelMaximum}
                  ? kGreyLevelMaximum
                  : params.white;
    const double gamma = params.gamma > 0.0f ? static_cast<double>(params.gamma) : 1.0;
    m.middle = std::pow(0.5, 1.0 / gamma) * (m.white - m.black) + m.black;
    return m;
}

double GammaFromMarkers(const LevelMarkers& m) {
    double t = 0.5;
    if (m.white != m.black)
        t = std::clamp((m.middle - m.black) / (m.white - m.black), kMiddleShareMinimum,
                       kMiddleShareMaximum);
    return std::log(0.5) / std::log(t);
}

int SliderPositionFromParameters(PanelSlider slider, const ProcessParameters& p) {
    const PanelSliderRow& row = RowOf(slider);
    const int value = std::visit(
        [&p](auto field) {
            if constexpr (std::is_same_v<decltype(field), float ProcessParameters::*>)
                return TruncateSaturated(p.*field);
            else
                return static_cast<int>(p.*field);
        },
        row.field);
    return std::clamp(value, row.minimum, row.maximum);
}

std::optional<int> SliderEditValue(PanelSlider slider, std::string_view text) {
    const std::optional<int> read = EditInteger(text);
    if (!read)
        return std::nullopt;
    const PanelSliderRow& row = RowOf(slider);
    int value = std::clamp(*read, row.minimum, row.maximum);
    if (row.oddOnly && value % 2 == 0)
        value = value + 1 > row.maximum ? value - 1 : value + 1;
    return value;
}

std::string MachineDpiEditText(std::string_view text) {
    const std::optional<int> read = EditInteger(text);
    if (!read)
        return FormatInteger(kMachineDpiFallback);
    return FormatInteger(std::max(*read, kMachineDpiMinimum));
}

double MachineDpiFromText(std::string_view text) {
    const std::optional<double> read = EditReal(text);
    return read && *read > 0.0 ? *read : kMachineDpiFallback;
}

std::string FormatWhole(double value) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}

std::string FormatTwoDecimals(double value) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

double InitialVerticalMaximum(const std::vector<double>& bins) {
    std::vector<double> sorted = bins;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    for (std::size_t rank : {2u, 1u, 0u}) {
        if (rank < sorted.size() && sorted[rank] > 0.0)
            return sorted[rank];
    }
    return 1.0;
}

int HistogramGeometry::BinX(double v) const {
    const double a = static_cast<double>(PlotWidth()) / (rangeMaximum - rangeMinimum);
    return 15 + TruncateSaturated((v - rangeMinimum) * a);
}

int HistogramGeometry::MarkerX(double v) const {
    return 15 +
           TruncateSaturated(((v - rangeMinimum) * PlotWidth()) / (rangeMaximum - rangeMinimum));
}

double HistogramGeometry::ValueAt(int x) const {
    return (rangeMaximum - rangeMinimum) * (x - 15) / PlotWidth() + rangeMinimum;
}

// --- Loading ---------------------------------------------------------------------------------

void ParameterPanelLogic::Load(const ProcessParameters& p) {
    markers_ = MarkersFromParameters(p);
    for (const PanelSliderRow& row : kPanelSliders)
        sliders_[Index(row.slider)] = SliderPositionFromParameters(row.slider, p);
    ResetMachineDpi(p);
    for (const PanelFlagRow& row : kPanelFlags) {
        const std::int32_t value = p.*row.field;
        flags_[static_cast<int>(row.flag)] = row.checkedOnlyByOne ? value == 1 : value != 0;
    }
}

AppSettings ParameterPanelLogic::RestoreRecord(const AppSettings& committed) const {
    AppSettings copy = committed;
    copy.params.machineDpi = static_cast<float>(committed.model.dpi);
    if (const std::optional<double> dpi = EditReal(imageDpiText_)) {
        copy.params.imageDpiX = static_cast<float>(*dpi);
        copy.params.imageDpiY = static_cast<float>(*dpi);
    }
    return copy;
}

ParameterUpdate ParameterPanelLogic::Update() const {
    ParameterUpdate u;
    for (const PanelFlagRow& row : kPanelFlags)
        u.*row.sent = Flag(row.flag);
    u.black = markers_.black;
    u.gamma = Gamma();
    u.white = markers_.white;
    for (const PanelSliderRow& row : kPanelSliders) {
        const int value = row.SentValue(SliderPosition(row.slider));
        std::visit(
            [&u, value](auto sent) {
                u.*sent = static_cast<std::remove_reference_t<decltype(u.*sent)>>(value);
            },
            row.sent);
    }
    u.machineDpi = MachineDpiFromText(machineDpiText_);
    return u;
}

// --- Gestures --------------------------------------------------------------------------------

void ParameterPanelLogic::SetSliderPosition(PanelSlider slider, int position) {
    const SliderRange r = RangeOf(slider);
    sliders_[Index(slider)] = std::clamp(position, r.minimum, r.maximum);
}

bool ParameterPanelLogic::EnterSliderText(PanelSlider slider, std::string_view text) {
    const std::optional<int> value = SliderEditValue(slider, text);
    if (value)
        sliders_[Index(slider)] = *value;
    return value.has_value();
}

void ParameterPanelLogic::ResetSlider(PanelSlider slider, const ProcessParameters& committed) {
    sliders_[Index(slider)] = SliderPositionFromParameters(slider, committed);
}

void ParameterPanelLogic::ResetMachineDpi(const ProcessParameters& committed) {
    machineDpiText_ = FormatInteger(TruncateSaturated(committed.machineDpi));
}

// --- Histogram control -----------------------------------------------------------------------

void ParameterPanelLogic::SetHistogram(std::vector<double> bins) {
    bins_ = std::move(bins);
    initialMaximum_ = InitialVerticalMaximum(bins_);
    verticalMaximum_ = initialMaximum_;
    rangeMinimum_ = 0.0;
    rangeMaximum_ = bins_.size() > 1 ? static_cast<double>(bins_.size() - 1) : kGreyLevelMaximum;
}

void ParameterPanelLogic::SetHistogram(const Histogram* corrected) {
    std::vector<double> bins;
    if (corrected)
        bins.assign(corrected->bins.begin(), corrected->bins.end());
    SetHistogram(std::move(bins));
}

HistogramGeometry ParameterPanelLogic::Geometry(int width, int height) const {
    return HistogramGeometry{width, height, rangeMinimum_, rangeMaximum_};
}

HistogramPicture ParameterPanelLogic::Picture(int width, int height) const {
    const HistogramGeometry g = Geometry(width, height);
    const int y0 = g.BaseLine();
    HistogramPicture picture;
    if (!bins_.empty() && width >= 31 && height != 20 && y0 >= 0 && verticalMaximum_ > 0.0) {
        const double scale = y0 / verticalMaximum_;
        picture.polygon.push_back({g.BinX(0), y0});
        for (std::size_t i = 0; i < bins_.size(); ++i) {
            const int y = y0 - TruncateSaturated(bins_[i] * scale);
            picture.polygon.push_back({g.BinX(static_cast<double>(i)), std::clamp(y, 0, y0)});
        }
        picture.polygon.push_back({g.BinX(static_cast<double>(bins_.size() - 1)), y0});
    }

    using M = HistogramMarker;
    if (markers_.middle > (rangeMaximum_ - rangeMinimum_) * 0.5)
        picture.order = {M::White, M::Middle, M::Black, M::VerticalMaximum};
    else
        picture.order = {M::Black, M::Middle, M::White, M::VerticalMaximum};
    for (int i = 0; i < 4; ++i) {
        switch (picture.order[i]) {
            case M::Black:
                picture.triangles[i] = LevelTriangle(g.MarkerX(markers_.black), y0);
                break;
            case M::Middle:
                picture.triangles[i] = LevelTriangle(g.MarkerX(markers_.middle), y0);
                break;
            case M::White:
                picture.triangles[i] = LevelTriangle(g.MarkerX(markers_.white), y0);
                break;
            default: {
                const double share = initialMaximum_ > 0.0
                                         ? std::min(1.0, verticalMaximum_ / (2.0 * initialMaximum_))
                                         : 1.0;
                const int y = y0 - TruncateSaturated(share * y0);
                picture.triangles[i] = {PlotPoint{17, y}, PlotPoint{7, y - 5}, PlotPoint{7, y + 5}};
            }
        }
    }
    return picture;
}

HistogramMarker ParameterPanelLogic::PressAt(int x, int y, int width, int height) {
    const HistogramPicture picture = Picture(width, height);
    dragged_ = HistogramMarker::None;
    // The vertical maximum is drawn last: it and then the others in reverse drawing order.
    for (int i = 3; i >= 0; --i) {
        if (InsideWidenedBox(picture.triangles[i], x, y)) {
            dragged_ = picture.order[i];
            break;
        }
    }
    return dragged_;
}

bool ParameterPanelLogic::DragTo(int x, int y, int width, int height) {
    if (dragged_ == HistogramMarker::None)
        return false;
    if (dragged_ == HistogramMarker::VerticalMaximum) {
        if (height == 20)
            return false;
        const double t =
            std::clamp(static_cast<double>(height - y - 20) / (height - 20), 0.05, 1.0);
        verticalMaximum_ = t * 2.0 * initialMaximum_;
        return false;
    }
    if (width == 30)
        return false;
    const double v = Geometry(width, height).ValueAt(x);
    LevelMarkers& m = markers_;
    const double span = m.white - m.black;
    const double share = span != 0.0 ? (m.middle - m.black) / span : 0.5;
    switch (dragged_) {
        case HistogramMarker::Black: {
            const double black = std::max(std::min(v, m.white - kLevelGap), rangeMinimum_);
            m.middle = share * (m.white - black) + black;
            m.black = black;
            break;
        }
        case HistogramMarker::Middle:
            m.middle = std::max(std::min(v, m.white), m.black);
            break;
        case HistogramMarker::White: {
            const double white = std::min(std::max(v, m.black + kLevelGap), rangeMaximum_);
            m.middle = (white - m.black) * share + m.black;
            m.white = white;
            break;
        }
        default:
            break;
    }
    return true;
}

bool ParameterPanelLogic::Release() {
    const bool levels =
        dragged_ != HistogramMarker::None && dragged_ != HistogramMarker::VerticalMaximum;
    dragged_ = HistogramMarker::None;
    return levels;
}

ParameterUpdate ReloadUpdate(const ProcessParameters& params) {
    ParameterPanelLogic logic;
    logic.Load(params);
    return logic.Update();
}

void ReloadThroughPanel(Session& session) {
    const ParameterUpdate update = ReloadUpdate(session.WorkingSettings().params);
    ProcessParameters after = session.WorkingSettings().params;
    ApplyParameterUpdate(update, after);
    if (after.ToBytes() == session.WorkingSettings().params.ToBytes())
        return;
    session.RegeneratePreviews(&update);
}

}  // namespace halvorn
