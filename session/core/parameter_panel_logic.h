#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/app_settings.h"
#include "documents/text_values.h"
#include "engine/histogram.h"
#include "engine/process_parameters.h"
#include "session/core/panel_controls.h"
#include "session/core/parameter_update.h"

namespace halvorn {

/// The four draggable markers of the histogram control (None: no drag).
enum class HistogramMarker { None = -1, Black = 0, Middle = 1, White = 2, VerticalMaximum = 3 };

struct SliderRange {
    int minimum = 0;
    int maximum = 100;
    bool digitsOnly = true;  ///< the edit accepts digits only
};
/// The slider's range as its row gives it.
SliderRange RangeOf(PanelSlider slider);

/// Black, middle and white markers as the loading rules give them from a record: black 0 when
/// negative; white 255 when negative or above 255; gamma 1 when not positive; middle =
/// 0.5^(1/gamma) × (white − black) + black.
struct LevelMarkers {
    double black = 0.0;
    double middle = 127.5;
    double white = 255.0;
};
LevelMarkers MarkersFromParameters(const ProcessParameters& params);

/// gamma = ln 0.5 / ln t with t = (middle − black) / (white − black) clamped to
/// [kMiddleShareMinimum, kMiddleShareMaximum] (0.01, 0.99); t is 0.5 when black and white
/// coincide (no level range, no tone curve).
double GammaFromMarkers(const LevelMarkers& markers);

/// A slider's position from its field of `params`: the field (power and speed truncated)
/// clamped to the slider's range.
int SliderPositionFromParameters(PanelSlider slider, const ProcessParameters& params);

/// Enter in a slider's edit: the leading integer of the text (ScanLeadingInteger: blanks and a
/// sign, trailing text ignored) clamped to the slider's range, made odd for an odd-only slider
/// (+1, or −1 when +1 would pass the maximum). Empty when no number can be read or it does not
/// fit an int: the edit shows the slider's position again and nothing is sent.
std::optional<int> SliderEditValue(PanelSlider slider, std::string_view text);

/// Enter in the Machine DPI edit: the text it shows afterwards ("%d" of the leading integer, at
/// least kMachineDpiMinimum; kMachineDpiFallback when no number can be read). An update is sent
/// in both cases.
std::string MachineDpiEditText(std::string_view text);

/// The machine DPI an update carries for the Machine DPI edit's text: its leading real number
/// (ScanLeadingReal), kMachineDpiFallback when there is none or it is not positive.
double MachineDpiFromText(std::string_view text);

/// printf's "%.0f" and "%.2f".
std::string FormatWhole(double value);
std::string FormatTwoDecimals(double value);

/// The histogram control's starting vertical maximum: the third-largest bin when it is
/// positive, else the second-largest, else the largest, else 1.
double InitialVerticalMaximum(const std::vector<double>& bins);

struct PlotPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

/// The histogram control's geometry for a client area of width × height: 15 pixels of margin
/// at both sides (plot width A = width − 30), the base line 20 pixels above the bottom.
struct HistogramGeometry {
    int width = 0;
    int height = 0;
    double rangeMinimum = 0.0;
    double rangeMaximum = 255.0;

    int BaseLine() const { return height - 20; }
    int PlotWidth() const { return width - 30; }
    /// x(v) = 15 + (int)((v − min) × (A / (max − min))): where the histogram's bins are drawn.
    int BinX(double v) const;
    /// m(v) = 15 + (int)(((v − min) × A) / (max − min)): where the markers are drawn.
    int MarkerX(double v) const;
    /// The value under a horizontal pixel position: (max − min) × (x − 15) / A + min.
    double ValueAt(int x) const;
};

/// What the histogram control paints, from the bottom up.
struct HistogramPicture {
    /// Closed outline of the filled histogram; empty when there is nothing to draw.
    std::vector<PlotPoint> polygon;
    /// Triangles in drawing order, and which marker each one is.
    std::array<HistogramMarker, 4> order{};
    std::array<std::array<PlotPoint, 3>, 4> triangles{};
};

/// The panel's values and rules without widgets: what its controls show, how a gesture changes
/// them and what update they send. The widgets only copy values between this and the controls.
class ParameterPanelLogic {
  public:
    /// The controls as a default record loads them, the Image DPI edit with its resolution.
    ParameterPanelLogic() {
        const ProcessParameters defaults;
        Load(defaults);
        SetImageDpi(defaults.imageDpiX);
    }

    // --- Loading --------------------------------------------------------------------------
    /// Reload from a record: the markers by the loading rules, the sliders, the Machine DPI
    /// text ("%d" of the truncated machineDpi) and the flags. The Image DPI text is kept.
    void Load(const ProcessParameters& params);
    /// The Image DPI edit: "%.0f" of `dpi`.
    void SetImageDpi(double dpi) { imageDpiText_ = FormatWhole(dpi); }
    /// The record "Restore" reloads from: the committed settings with the machine DPI of their
    /// model and the image DPI of the Image DPI edit when that reads as a number.
    AppSettings RestoreRecord(const AppSettings& committed) const;

    // --- What the controls show ----------------------------------------------------------
    const LevelMarkers& Markers() const { return markers_; }
    double Gamma() const { return GammaFromMarkers(markers_); }
    std::string BlackText() const { return FormatWhole(markers_.black); }
    std::string GammaText() const { return FormatTwoDecimals(Gamma()); }
    std::string WhiteText() const { return FormatWhole(markers_.white); }
    int SliderPosition(PanelSlider slider) const { return sliders_[Index(slider)]; }
    std::string SliderText(PanelSlider slider) const {
        return FormatInteger(SliderPosition(slider));
    }
    bool Flag(PanelFlag flag) const { return flags_[static_cast<int>(flag)]; }
    const std::string& MachineDpiText() const { return machineDpiText_; }
    const std::string& ImageDpiText() const { return imageDpiText_; }

    /// The update the controls describe now.
    ParameterUpdate Update() const;

    // --- Gestures ---------------------------------------------------------------------------
    /// A slider moved (clamped to its range); its edit follows. Nothing is sent until release.
    void SetSliderPosition(PanelSlider slider, int position);
    /// Enter in a slider's edit; true when the slider took a value (and an update is sent).
    bool EnterSliderText(PanelSlider slider, std::string_view text);
    /// Enter in the Machine DPI edit (an update is always sent).
    void EnterMachineDpiText(std::string_view text) { machineDpiText_ = MachineDpiEditText(text); }
    /// The Machine DPI edit's text as typed, before Enter.
    void SetMachineDpiText(std::string text) { machineDpiText_ = std::move(text); }
    void SetFlag(PanelFlag flag, bool on) { flags_[static_cast<int>(flag)] = on; }
    /// Reset buttons, from the committed record.
    void ResetLevels(const ProcessParameters& committed) {
        markers_ = MarkersFromParameters(committed);
    }
    void ResetSlider(PanelSlider slider, const ProcessParameters& committed);
    void ResetMachineDpi(const ProcessParameters& committed);

    // --- Histogram control ------------------------------------------------------------------
    /// New bins (empty: none): vertical maximum and its starting value by InitialVerticalMaximum,
    /// range 0 to bins − 1.
    void SetHistogram(std::vector<double> bins);
    /// The corrected histogram of a session, or none.
    void SetHistogram(const Histogram* corrected);
    const std::vector<double>& Bins() const { return bins_; }
    double VerticalMaximum() const { return verticalMaximum_; }
    double InitialMaximum() const { return initialMaximum_; }
    HistogramGeometry Geometry(int width, int height) const;
    /// The background polygon and the four triangles for a client area.
    HistogramPicture Picture(int width, int height) const;

    /// Left button down at (x, y): the vertical-maximum marker is tested first, then the others
    /// in the reverse of their drawing order, each by its triangle's bounding box widened by 4
    /// pixels. Returns the marker now dragged (None when nothing was hit).
    HistogramMarker PressAt(int x, int y, int width, int height);
    /// Mouse moved with the button held. Black stops one level below white and carries the
    /// middle marker proportionally; white stops one level above black, likewise; the middle
    /// stays between them; the vertical maximum follows the height (5 % to 100 % of twice its
    /// starting value). Returns true when a level marker moved (its texts follow; no update).
    bool DragTo(int x, int y, int width, int height);
    /// Button released: true when a level marker was dragged (an update is sent).
    bool Release();
    HistogramMarker Dragged() const { return dragged_; }

  private:
    static int Index(PanelSlider slider) { return static_cast<int>(slider); }

    LevelMarkers markers_;
    std::array<int, kPanelSliderCount> sliders_{};
    std::array<bool, kPanelFlagCount> flags_{};
    std::string machineDpiText_;
    std::string imageDpiText_;

    std::vector<double> bins_;
    double rangeMinimum_ = 0.0;
    double rangeMaximum_ = kGreyLevelMaximum;
    double initialMaximum_ = 100.0;
    double verticalMaximum_ = 100.0;
    HistogramMarker dragged_ = HistogramMarker::None;
};

/// The update the panel sends when it is reloaded from `params`: the loading rules applied.
/// The window and the command line pass every loaded record through it before processing.
ParameterUpdate ReloadUpdate(const ProcessParameters& params);

class Session;
/// Passes the session's working record through the panel's reload, as the window does after a
/// photograph is opened, a parameter file imported or a session file loaded: the reload's update
/// is applied and the previews regenerated (skipped when the update changes nothing).
void ReloadThroughPanel(Session& session);

}  // namespace halvorn
