#include "session/core/resize_calculator.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

using Field = ResizeCalculator::Field;

struct EditCase {
    const char* name;
    bool keepAspect;
    bool keepPixels;
    Field field;
    const char* text;
    std::uint32_t width;
    std::uint32_t height;
    double dpi;
};

class ResizeEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(ResizeEdits, GiveTheNewSize) {
    const EditCase& c = GetParam();
    ResizeCalculator calc(3000, 2000, 300, SizeUnit::Pixels);
    calc.SetKeepAspect(c.keepAspect);
    calc.SetKeepPixels(c.keepPixels);
    calc.Edit(c.field, c.text);
    EXPECT_EQ(calc.Sizes().newWidth, c.width);
    EXPECT_EQ(calc.Sizes().newHeight, c.height);
    EXPECT_EQ(calc.Sizes().newDpiX, c.dpi);
    EXPECT_EQ(calc.Sizes().newDpiY, c.dpi);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResizeEdits,
    ::testing::Values(
        EditCase{"HalfWidthWithAspect", true, false, Field::WidthPercent, "50", 1500, 1000, 300},
        EditCase{"HalfWidthWithoutAspect", false, false, Field::WidthPercent, "50", 1500, 2000,
                 300},
        EditCase{"HalfHeightWithAspect", true, false, Field::HeightPercent, "50", 1500, 1000, 300},
        EditCase{"WidthInPixelsKeepsAspect", true, false, Field::Width, "1000", 1000, 667, 300},
        EditCase{"HeightInPixelsKeepsAspect", true, false, Field::Height, "1001", 1502, 1001, 300},
        EditCase{"HalfDpiKeepingPixels", true, true, Field::Dpi, "150", 3000, 2000, 150},
        EditCase{"HalfDpiKeepingPrintSize", true, false, Field::Dpi, "150", 1500, 1000, 150},
        EditCase{"EmptyDpiChangesNothing", true, false, Field::Dpi, "", 3000, 2000, 300},
        EditCase{"ZeroDpiChangesNothing", true, false, Field::Dpi, "0", 3000, 2000, 300},
        EditCase{"NegativeWidthChangesNothing", true, false, Field::Width, "-5", 3000, 2000, 300},
        EditCase{"WordChangesNothing", true, false, Field::WidthPercent, "half", 3000, 2000, 300},
        EditCase{"TrailingTextIgnored", false, false, Field::WidthPercent, " 25%", 750, 2000, 300},
        EditCase{"ExponentRead", false, false, Field::WidthPercent, "2.5e1", 750, 2000, 300},
        EditCase{"TwoSignsChangeNothing", true, false, Field::Dpi, "+-150", 3000, 2000, 300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResizeCalculator, KeepingPixelsDoublesThePrintedSizeAtHalfTheDpi) {
    ResizeCalculator calc(3000, 2000, 300, SizeUnit::Inches);
    EXPECT_DOUBLE_EQ(calc.PrintWidth(), 10.0);
    calc.SetKeepPixels(true);
    calc.Edit(Field::Dpi, "150");
    EXPECT_DOUBLE_EQ(calc.PrintWidth(), 20.0);
    EXPECT_DOUBLE_EQ(calc.PrintHeight(), 2000.0 / 150.0);
    EXPECT_EQ(calc.NewWidthText(), "20.000");

    ResizeCalculator keepPrint(3000, 2000, 300, SizeUnit::Inches);
    keepPrint.Edit(Field::Dpi, "150");
    EXPECT_DOUBLE_EQ(keepPrint.PrintWidth(), 10.0);
    EXPECT_EQ(keepPrint.NewWidthText(), "10.000");
}

TEST(ResizeCalculator, OkResamplesOnlyAfterAChange) {
    ResizeCalculator calc(3000, 2000, 300, SizeUnit::Pixels);
    EXPECT_FALSE(calc.Sizes().Changed());
    calc.SetKeepPixels(true);
    calc.Edit(Field::Dpi, "600");
    EXPECT_TRUE(calc.Sizes().Changed());
    EXPECT_EQ(calc.Sizes().newWidth, 3000u);
    EXPECT_EQ(calc.Sizes().newDpiX, 600.0);
    calc.Reset();
    EXPECT_FALSE(calc.Sizes().Changed());
}

TEST(ResizeCalculator, AStartForEngravingIsWhatTheEditsWorkFrom) {
    // A 96-dpi photo started at its pixels at the engraver's 500 dpi: 124.4 mm wide.
    ResizeCalculator calc(2449, 2449, 96, SizeUnit::Millimetres);
    calc.StartAt(2449, 2449, 500);
    EXPECT_TRUE(calc.Sizes().Changed());
    EXPECT_EQ(calc.NewWidthText(), "124.409");
    EXPECT_EQ(calc.NewDpiText(), "500");
    EXPECT_EQ(calc.OriginalWidthText(), "647.965");
    // 100 mm typed: 1968.5 lines, and the height through the aspect ratio.
    calc.Edit(Field::Width, "100");
    EXPECT_EQ(calc.NewPixelsText(), "1969 x 1969 px");
    // The resolution changed after: the 1969 lines' 100.0 mm stay, not the photo's 648 mm.
    calc.Edit(Field::Dpi, "250");
    EXPECT_EQ(calc.NewPixelsText(), "985 x 985 px");
    EXPECT_EQ(calc.NewWidthText(), "100.076");
    calc.Reset();
    EXPECT_FALSE(calc.Sizes().Changed());
}

TEST(ResizeCalculator, LengthsInEveryUnit) {
    struct Case {
        SizeUnit unit;
        const char* width;
    };
    for (const Case c :
         {Case{SizeUnit::Millimetres, "254.000"}, Case{SizeUnit::Centimetres, "25.400"},
          Case{SizeUnit::Inches, "10.000"}, Case{SizeUnit::Pixels, "3000"}}) {
        SCOPED_TRACE(c.width);
        ResizeCalculator calc(3000, 2000, 300, c.unit);
        EXPECT_EQ(calc.NewWidthText(), c.width);
        EXPECT_EQ(calc.OriginalWidthText(), c.width);
    }
    // 10 mm at 300 dpi is 118.11 pixels.
    ResizeCalculator mm(3000, 2000, 300, SizeUnit::Millimetres);
    mm.Edit(Field::Width, "10");
    EXPECT_EQ(mm.Sizes().newWidth, 118u);
    EXPECT_EQ(mm.NewPixelsText(), "118 x 79 px");
    EXPECT_EQ(mm.OriginalPixelsText(), "3000 x 2000 px");
    EXPECT_EQ(mm.WidthPercentText(), "4");
    // A resolution of 0 counts as 96.
    ResizeCalculator noDpi(960, 480, 0, SizeUnit::Inches);
    EXPECT_EQ(noDpi.NewWidthText(), "10.000");
}

TEST(ResizeCalculator, UnitsFromTheirNames) {
    EXPECT_EQ(SizeUnitFromText("mm"), SizeUnit::Millimetres);
    EXPECT_EQ(SizeUnitFromText("cm"), SizeUnit::Centimetres);
    EXPECT_EQ(SizeUnitFromText("pixels"), SizeUnit::Pixels);
    EXPECT_EQ(SizeUnitFromText("inches"), SizeUnit::Inches);
    EXPECT_EQ(SizeUnitFromText("furlongs"), SizeUnit::Inches);
}

TEST(ResizeCalculator, MemoryFigures) {
    EXPECT_EQ(ImageMemoryBytes(ImageMemoryKind::Original, 3000, 2000), 24000000u);
    EXPECT_EQ(ImageMemoryBytes(ImageMemoryKind::Grayscale, 3000, 2000), 6000000u);
    EXPECT_EQ(ImageMemoryBytes(ImageMemoryKind::Engraved, 3000, 2000), 750000u);
    EXPECT_EQ(ImageMemoryBytes(ImageMemoryKind::Simulated, 3000, 2000), 18000000u);
    EXPECT_EQ(FormatMemory(24000000), "22.89 MB");
    EXPECT_EQ(FormatMemory(1048576), "1.00 MB");
    EXPECT_EQ(FormatMemory(1048575), "1024.00 KB");
    EXPECT_EQ(FormatMemory(750), "0.73 KB");
}

}  // namespace
}  // namespace halvorn
