#include "session/window/info_panel_fields.h"

#include <gtest/gtest.h>

#include "session/core/session_text.h"
#include "session/window/text_format.h"

namespace halvorn {
namespace {

std::string English(int number) {
    switch (number) {
        case 40522:
            return "in";
        case 40523:
            return "in/s";
        case 40524:
            return "Unknown";
        case 40526:
            return "%u W x %u H (pix)";
        case 40527:
            return "%.3f MB";
        case 40528:
            return "%.3f KB";
        case 41424:
            return "%s, %.2f lines per pixel";
        default:
            return "?";
    }
}

ImageFacts Facts(const char* path, int width, int height, double dpiX, double dpiY, int bits) {
    ImageFacts facts;
    facts.path = path;
    facts.width = width;
    facts.height = height;
    facts.dpiX = dpiX;
    facts.dpiY = dpiY;
    facts.bitsPerPixel = bits;
    return facts;
}

TEST(InfoPanelFieldsTest, ImageFields) {
    struct Case {
        const char* name;
        ImageFacts facts;
        std::string units;
        std::string size, pixelSize, fileSize;
    };
    const Case cases[] = {
        {"printed size in mm", Facts("a.jpg", 3000, 2000, 300, 300, 24), "mm",
         "254.000 W x 169.333 H (mm)", "3000 W x 2000 H (pix)", "17.166 MB"},
        {"24-bit megabytes", Facts("b.png", 1000, 1000, 100, 100, 24), "inches",
         "10.000 W x 10.000 H (in)", "1000 W x 1000 H (pix)", "2.861 MB"},
        {"1-bit kilobytes", Facts("c.bmp", 100, 100, 50, 25, 1), "cm", "5.080 W x 10.160 H (cm)",
         "100 W x 100 H (pix)", "1.221 KB"},
        {"no horizontal DPI", Facts("d.png", 10, 10, 0, 96, 8), "mm", "Unknown",
         "10 W x 10 H (pix)", "0.098 KB"},
        {"no vertical DPI", Facts("e.png", 10, 10, 96, 0, 8), "mm", "Unknown", "10 W x 10 H (pix)",
         "0.098 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings s;
        s.units = c.units;
        InfoPanelFields f;
        FillImageFields(f, c.facts, s, English);
        EXPECT_EQ(f.path, c.facts.path);
        EXPECT_EQ(f.imageSize, c.size);
        EXPECT_EQ(f.pixelSize, c.pixelSize);
        EXPECT_EQ(f.fileSize, c.fileSize);
        EXPECT_EQ(f.pixels, std::to_string(c.facts.width));
        EXPECT_EQ(f.bits, std::to_string(c.facts.bitsPerPixel));
    }
}

TEST(InfoPanelFieldsTest, MachineFieldsInEachUnit) {
    struct Case {
        std::string units;
        std::string spot, speed, length, speedUnit;
    };
    for (const Case& c :
         {Case{"cm", "0.008", "203.2", "cm", "cm/s"}, Case{"mm", "0.076", "2032.0", "mm", "mm/s"},
          Case{"inches", "0.003", "80.0", "in", "in/s"},
          Case{"furlongs", "0.003", "80.0", "in", "in/s"}}) {
        SCOPED_TRACE(c.units);
        AppSettings s;
        s.units = c.units;
        s.machineName = "Make";
        s.model.name = "Model";
        s.model.power = 39.6f;
        s.model.spotSize = 0.003f;
        s.model.maxSpeed = 80.0f;
        s.model.dpi = 500;
        InfoPanelFields f;
        FillMachineFields(f, s, English);
        EXPECT_EQ(f.machine, "Make: Model (40)");
        EXPECT_EQ(f.spotSize, c.spot);
        EXPECT_EQ(f.maxSpeed, c.speed);
        EXPECT_EQ(f.machineDpi, "500");
        EXPECT_EQ(f.lengthUnit, c.length);
        EXPECT_EQ(f.speedUnit, c.speedUnit);
    }
}

TEST(InfoPanelFieldsTest, TheEngravingsSizeAndLinesPerPixel) {
    struct Case {
        const char* name;
        int width, height;
        double imageDpi, machineDpi;
        std::string units, engraving;
    };
    const Case cases[] = {
        {"the 96-dpi portrait", 2449, 2449, 96, 500, "mm",
         "648.0 x 648.0 mm, 5.21 lines per pixel"},
        {"resampled for 100 mm", 1969, 1313, 500, 500, "mm",
         "100.0 x 66.7 mm, 1.00 lines per pixel"},
        {"no image resolution counts as 96", 960, 640, 0, 288, "cm",
         "25.40 x 16.93 cm, 3.00 lines per pixel"},
        {"no machine resolution", 1000, 500, 250, 0, "inches", "4.00 x 2.00 in"},
        {"no image", 0, 0, 300, 300, "mm", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings s;
        s.units = c.units;
        s.params.imageDpiX = static_cast<float>(c.imageDpi);
        s.params.machineDpi = static_cast<float>(c.machineDpi);
        s.model.dpi = 0;
        InfoPanelFields f;
        f.engraving = "stale";
        FillEngravingField(f, EngravingAdvice(AdviceInputFor(s, c.width, c.height)), s, English);
        EXPECT_EQ(f.engraving, c.engraving);
    }
}

/// An estimate that burns `burnW` x `burnH` mm and moves the head over `headW` x `headH`.
GcodeResult Estimate(double seconds, double burnW, double burnH, double headW, double headH) {
    GcodeResult r;
    r.estimate.seconds = seconds;
    r.estimate.head = {false, -2.5, headW - 2.5, 0, headH};
    if (burnW > 0)
        r.estimate.burn = {false, 0, burnW, 0, burnH};
    return r;
}

TEST(InfoPanelFieldsTest, JobFieldsInEachUnit) {
    GcodeResult refused;
    refused.error = GcodeError::Resolution;
    struct Case {
        const char* name;
        std::optional<GcodeResult> estimate;
        std::string units;
        std::string time, extent;
    };
    const Case cases[] = {
        {"noEstimate", std::nullopt, "mm", "", ""},
        {"millimetres", Estimate(187.4, 101.6, 76.2, 106.6, 76.2), "mm", "3 min 07 s",
         "101.6 x 76.2 mm (head 106.6 x 76.2 mm)"},
        {"centimetres", Estimate(59.5, 101.6, 76.2, 106.6, 76.2), "cm", "1 min 00 s",
         "10.16 x 7.62 cm (head 10.66 x 7.62 cm)"},
        {"inches", Estimate(3725, 101.6, 76.2, 106.68, 76.2), "inches", "1 h 02 min",
         "4.00 x 3.00 in (head 4.20 x 3.00 in)"},
        {"nothingBurned", Estimate(0.4, 0, 0, 0, 0), "mm", "0 s", "nothing is burned"},
        {"refused", refused, "mm", SessionText(41534), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings s;
        s.units = c.units;
        InfoPanelFields f;
        f.jobTime = f.jobExtent = "before";
        FillJobFields(f, c.estimate, s, SessionText);
        EXPECT_EQ(f.jobTime, c.time);
        EXPECT_EQ(f.jobExtent, c.extent);
    }
}

TEST(TextFormatTest, PlaceholdersTakeTheirArgumentsInOrder) {
    struct Case {
        const char* format;
        std::vector<TextArgument> arguments;
        std::string expected;
    };
    const Case cases[] = {
        {"%u W x %u H (pix)", {3000LL, 2000LL}, "3000 W x 2000 H (pix)"},
        {"%.3f MB", {2.86102294921875}, "2.861 MB"},
        {"100%%", {}, "100%"},
        {"(%d dpi) and (%d dpi).", {250LL, 600LL}, "(250 dpi) and (600 dpi)."},
        {"%s \xE2\x97\x8F %s", {std::string("a"), std::string("b")}, "a \xE2\x97\x8F b"},
        // A translation whose placeholders do not match never reads past the arguments.
        {"%s %s %s", {std::string("only")}, "only  "},
        {"%d", {std::string("text")}, "text"},
        {"%.1f", {80LL}, "80.0"},
        {"%5.2lf|%-4d|", {1.0, 7LL}, " 1.00|7   |"},
        {"50%!", {}, "50%!"},
        {"trailing %", {}, "trailing %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatText(c.format, c.arguments), c.expected);
    }
}

TEST(InfoPanelFieldsTest, ReadoutFields) {
    InfoPanelFields fields;
    FillReadoutFields(fields, std::nullopt, false);
    EXPECT_EQ(fields.readout, (std::array<std::string, 4>{}));
    FillReadoutFields(fields, std::nullopt, true);
    for (const std::string& value : fields.readout)
        EXPECT_EQ(value, "working out...");
    QualityReadout r;
    r.tone.meanDeltaL = 12.74;
    r.tone.largestDeltaL = 31.05;
    r.tone.similarity = 0.8034;
    r.distinguishableTones = 9;
    r.wedgeSteps = 16;
    r.tonesFromCalibration = true;
    FillReadoutFields(fields, r, true);
    EXPECT_EQ(fields.readout, (std::array<std::string, 4>{"12.7 \u0394L*", "31.1 \u0394L*", "0.803",
                                                          "9 of 16 (photographed card)"}))
        << "a readout that is there is shown";
    FillReadoutFields(fields, std::nullopt, false);
    EXPECT_EQ(fields.readout[0], "") << "gone with the images it described";
}

}  // namespace
}  // namespace halvorn
