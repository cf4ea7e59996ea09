#include "session/window/info_panel_fields.h"

#include "session/core/engraving_advice_text.h"
#include "session/core/gcode_estimate_text.h"
#include "session/core/session_readout.h"
#include "session/window/text_format.h"

namespace halvorn {

namespace {

constexpr int kUnknownSize = 40524;
constexpr int kPixelSize = 40526;
constexpr int kMegabytes = 40527;
constexpr int kKilobytes = 40528;
constexpr int kEngraving = 41424;

}  // namespace

void FillMachineFields(InfoPanelFields& fields, const AppSettings& settings,
                       const std::function<std::string(int)>& text) {
    const LengthUnit unit = UnitFor(settings.units, text);
    fields.machine = settings.machineName + ": " + settings.model.name + " (" +
                     FormatText("%.0f", {static_cast<double>(settings.model.power)}) + ")";
    fields.spotSize = FormatText("%.3f", {settings.model.spotSize * unit.factor});
    fields.maxSpeed = FormatText("%.1f", {settings.model.maxSpeed * unit.factor});
    fields.machineDpi = FormatText("%d", {static_cast<long long>(settings.model.dpi)});
    fields.lengthUnit = unit.length;
    fields.speedUnit = unit.speed;
}

void FillEngravingField(InfoPanelFields& fields, const EngravingAdvice& advice,
                        const AppSettings& settings, const std::function<std::string(int)>& text) {
    const AdviceFigures& f = advice.Figures();
    if (advice.Input().width <= 0 || advice.Input().height <= 0) {
        fields.engraving.clear();
        return;
    }
    const std::string size = EngravingSizeText(f.engravedWidthInches, f.engravedHeightInches,
                                               SizeUnitFromText(settings.units));
    fields.engraving =
        f.linesPerPixel > 0.0 ? FormatText(text(kEngraving), {size, f.linesPerPixel}) : size;
}

void FillImageFields(InfoPanelFields& fields, const ImageFacts& facts, const AppSettings& settings,
                     const std::function<std::string(int)>& text) {
    const LengthUnit unit = UnitFor(settings.units, text);
    const auto width = static_cast<long long>(facts.width);
    const auto height = static_cast<long long>(facts.height);
    fields.path = facts.path;
    fields.pixels = FormatText("%u", {width});
    fields.lines = FormatText("%u", {height});
    if (facts.dpiX > 0.0 && facts.dpiY > 0.0) {
        fields.imageSize = FormatText("%.3f W x %.3f H (%s)",
                                      {facts.width / facts.dpiX * unit.factor,
                                       facts.height / facts.dpiY * unit.factor, unit.length});
    } else {
        fields.imageSize = text(kUnknownSize);
    }
    fields.pixelSize = FormatText(text(kPixelSize), {width, height});
    fields.bits = FormatText("%u", {static_cast<long long>(facts.bitsPerPixel)});
    fields.imageDpi = FormatText("%.0f", {facts.dpiX});
    const double bytes = static_cast<double>(facts.height) * facts.width * facts.bitsPerPixel / 8.0;
    fields.fileSize = bytes >= 1048576.0 ? FormatText(text(kMegabytes), {bytes / 1048576.0})
                                         : FormatText(text(kKilobytes), {bytes / 1024.0});
    FillMachineFields(fields, settings, text);
}

void FillReadoutFields(InfoPanelFields& fields, const std::optional<QualityReadout>& readout,
                       bool pending) {
    fields.readout = {};
    if (readout) {
        const std::vector<ReadoutLine> lines = ReadoutLines(*readout);
        for (std::size_t i = 0; i < fields.readout.size() && i < lines.size(); ++i)
            fields.readout[i] = lines[i].value;
    } else if (pending) {
        fields.readout.fill(ReadoutPendingText());
    }
}

void FillJobFields(InfoPanelFields& fields, const std::optional<GcodeResult>& estimate,
                   const AppSettings& settings, const std::function<std::string(int)>& text) {
    JobEstimateTexts texts;
    if (estimate)
        texts = MakeJobEstimateTexts(*estimate, SizeUnitFromText(settings.units), text);
    fields.jobTime = texts.time;
    fields.jobExtent = texts.extent;
}

}  // namespace halvorn
