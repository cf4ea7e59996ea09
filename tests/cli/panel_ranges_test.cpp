// The command line's `--set` ranges against what the parameter panel itself sends: every value
// a gesture on the panel gives a record (written into it as the session writes an update) is
// accepted, and every whole value it cannot give is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "cli/field_assignment.h"
#include "cli/field_ranges.h"
#include "cli/number_text.h"
#include "session/core/panel_controls.h"
#include "session/core/parameter_panel_logic.h"

namespace halvorn::cli {
namespace {

ProcessParameters Applied(const ParameterPanelLogic& logic) {
    ProcessParameters params;
    ApplyParameterUpdate(logic.Update(), params);
    return params;
}

/// The fields in which two records differ.
std::vector<std::string> DifferingFields(const ProcessParameters& a, const ProcessParameters& b) {
    std::vector<std::string> names;
    VisitFields([&](std::string_view name, std::size_t, auto member) {
        if (!(a.*member == b.*member))
            names.emplace_back(name);
    });
    return names;
}

double Value(const ProcessParameters& params, const std::string& field) {
    return std::strtod(FormatFieldValue(params, field).c_str(), nullptr);
}

/// True when `--set field=value` keeps to the panel's range.
bool Accepted(const std::string& field, double value) {
    ProcessParameters params;
    const FieldResult stored = ApplyAssignment({field, std::nullopt, FormatFloat(value)}, params);
    EXPECT_TRUE(stored.ok) << field << ": " << stored.error;
    return CheckPanelRange(params, field).empty();
}

/// Every whole value from `low` to `high` is accepted exactly when the panel gave it.
void ExpectAcceptedExactlyTheGiven(const std::string& field, const std::set<double>& given, int low,
                                   int high) {
    for (int v = low; v <= high; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(Accepted(field, v), given.contains(v));
    }
}

TEST(PanelRanges, EverySliderValueThePanelSendsAndNoOtherWholeValue) {
    for (const PanelSliderRow& row : kPanelSliders) {
        SCOPED_TRACE(std::string(row.name));
        ParameterPanelLogic low;
        low.SetSliderPosition(row.slider, row.minimum);
        ParameterPanelLogic high;
        high.SetSliderPosition(row.slider, row.maximum);
        const std::vector<std::string> fields = DifferingFields(Applied(low), Applied(high));
        ASSERT_EQ(fields.size(), 1u);  // the slider writes one field of the record
        const std::string& field = fields[0];

        // Drags over the whole slider and beyond, and Enter with every number around it.
        std::set<double> given;
        for (int v = row.minimum - 20; v <= row.maximum + 20; ++v) {
            ParameterPanelLogic logic;
            logic.SetSliderPosition(row.slider, v);
            given.insert(Value(Applied(logic), field));
            if (logic.EnterSliderText(row.slider, std::to_string(v)))
                given.insert(Value(Applied(logic), field));
        }
        ExpectAcceptedExactlyTheGiven(field, given, row.minimum - 5, row.maximum + 5);
    }
}

TEST(PanelRanges, TheEdgeExtentIsOddFromOneTo101) {
    ProcessParameters params;
    for (int v : {1, 41, 99, 101}) {
        SCOPED_TRACE(v);
        params.edgeExtent = v;
        EXPECT_EQ(CheckPanelRange(params, "edgeExtent"), "");
    }
    for (int v : {0, 40, 100, 102, 103}) {
        SCOPED_TRACE(v);
        params.edgeExtent = v;
        EXPECT_NE(CheckPanelRange(params, "edgeExtent"), "");
    }
    EXPECT_EQ(RangeText(*FindFieldInfo("edgeExtent")), "odd 1..101");
}

TEST(PanelRanges, EveryCheckBoxGivesNoughtOrOne) {
    for (const PanelFlagRow& row : kPanelFlags) {
        SCOPED_TRACE(std::string(row.name));
        std::set<double> given;
        std::vector<ProcessParameters> records;
        for (bool on : {false, true}) {
            ParameterPanelLogic logic;
            logic.SetFlag(row.flag, on);
            records.push_back(Applied(logic));
        }
        const std::vector<std::string> fields = DifferingFields(records[0], records[1]);
        ASSERT_EQ(fields.size(), 1u);
        for (const ProcessParameters& record : records)
            given.insert(Value(record, fields[0]));
        ExpectAcceptedExactlyTheGiven(fields[0], given, -2, 3);
    }
}

/// The panel with a flat histogram and levels 0..255, as a session with a photograph shows it.
ParameterPanelLogic WithHistogram() {
    ParameterPanelLogic logic;
    logic.SetHistogram(std::vector<double>(256, 10.0));
    return logic;
}

constexpr int kW = 286;
constexpr int kH = 96;

/// Drags `marker` from where it is drawn to the pixel column `x`.
ProcessParameters Dragged(ParameterPanelLogic logic, HistogramMarker marker, int x) {
    const HistogramGeometry g = logic.Geometry(kW, kH);
    const LevelMarkers& m = logic.Markers();
    const double at = marker == HistogramMarker::Black   ? m.black
                      : marker == HistogramMarker::White ? m.white
                                                         : m.middle;
    EXPECT_EQ(logic.PressAt(g.MarkerX(at), g.BaseLine() + 5, kW, kH), marker);
    logic.DragTo(x, g.BaseLine() + 5, kW, kH);
    EXPECT_TRUE(logic.Release());
    return Applied(logic);
}

TEST(PanelRanges, TheLevelsAreWhatTheMarkersReach) {
    const ParameterPanelLogic logic = WithHistogram();
    const int farLeft = -50;
    const int farRight = kW + 50;
    const ProcessParameters blackLow = Dragged(logic, HistogramMarker::Black, farLeft);
    const ProcessParameters blackHigh = Dragged(logic, HistogramMarker::Black, farRight);
    const ProcessParameters whiteLow = Dragged(logic, HistogramMarker::White, farLeft);
    const ProcessParameters whiteHigh = Dragged(logic, HistogramMarker::White, farRight);
    const ProcessParameters gammaLow = Dragged(logic, HistogramMarker::Middle, farLeft);
    const ProcessParameters gammaHigh = Dragged(logic, HistogramMarker::Middle, farRight);

    struct Case {
        const char* field;
        double lowest;   ///< the panel's smallest value
        double highest;  ///< and its largest
        double below;    ///< a value just below, refused
        double above;    ///< a value just above, refused
    };
    for (const Case& c :
         {Case{"black", Value(blackLow, "black"), Value(blackHigh, "black"), -1, 255},
          Case{"white", Value(whiteLow, "white"), Value(whiteHigh, "white"), 0, 256},
          Case{"gamma", gammaLow.gamma, gammaHigh.gamma, 0.14, 68.98}}) {
        SCOPED_TRACE(c.field);
        EXPECT_TRUE(Accepted(c.field, c.lowest));
        EXPECT_TRUE(Accepted(c.field, c.highest));
        EXPECT_FALSE(Accepted(c.field, c.below));
        EXPECT_FALSE(Accepted(c.field, c.above));
    }
    EXPECT_EQ(Value(blackLow, "black"), 0);
    EXPECT_EQ(Value(blackHigh, "black"), 254);
    EXPECT_EQ(Value(whiteLow, "white"), 1);
    EXPECT_EQ(Value(whiteHigh, "white"), 255);
    // The range holds the gamma texts the panel shows at the ends.
    EXPECT_EQ(RangeText(*FindFieldInfo("gamma")),
              FormatTwoDecimals(gammaLow.gamma) + ".." + FormatTwoDecimals(gammaHigh.gamma));
}

TEST(PanelRanges, TheMachineDpiIsWhatEnterLeaves) {
    for (const char* typed : {"5", "10", "letters", "600", "99999"}) {
        SCOPED_TRACE(typed);
        ParameterPanelLogic logic;
        logic.EnterMachineDpiText(typed);
        EXPECT_TRUE(Accepted("machineDpi", Applied(logic).machineDpi));
    }
    EXPECT_FALSE(Accepted("machineDpi", 9.99));
    EXPECT_EQ(RangeText(*FindFieldInfo("machineDpi")), "at least 10");
}

TEST(PanelRanges, EveryFieldAnUpdateWritesHasThePanelsRangeAndNoOther) {
    // A record of odd bytes, so that every field an update writes changes.
    const std::vector<std::uint8_t> bytes(ParameterBytes{}.size(), 0x55);
    const ProcessParameters odd = *ProcessParameters::FromBytes(bytes);
    ProcessParameters updated = odd;
    ApplyParameterUpdate(ParameterPanelLogic().Update(), updated);
    std::set<std::string> written;
    for (const std::string& field : DifferingFields(odd, updated)) {
        // The midtone follows black and gamma; the command line leaves it free.
        if (field != "midtone")
            written.insert(field);
    }
    std::set<std::string> ranged;
    for (const FieldDescription& field : DescribeFields()) {
        const FieldInfo* info = FindFieldInfo(field.name);
        if (info && info->panel)
            ranged.insert(field.name);
    }
    EXPECT_EQ(written, ranged);
    for (const char* field : {"gamma", "edgeExtent", "machineDpi", "polarity", "speedPercent"})
        EXPECT_TRUE(written.contains(field)) << field;
}

}  // namespace
}  // namespace halvorn::cli
