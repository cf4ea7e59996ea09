#include "documents/text_values.h"
#include "documents/message_value.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace halvorn {
namespace {

struct BooleanCase {
    const char* label;
    std::string text;
    bool expected;
};

class ReadBooleanTest : public ::testing::TestWithParam<BooleanCase> {};

TEST_P(ReadBooleanTest, OnlyTheTextOneIsTrue) {
    EXPECT_EQ(ReadBoolean(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadBooleanTest,
    ::testing::Values(
        BooleanCase{"One", "1", true}, BooleanCase{"Zero", "0", false},
        BooleanCase{"WordTrue", "true", false}, BooleanCase{"WordTrueCapital", "TRUE", false},
        BooleanCase{"Empty", "", false}, BooleanCase{"LeadingSpace", " 1", false},
        BooleanCase{"TrailingSpace", "1 ", false}, BooleanCase{"TrailingNewline", "1\n", false},
        BooleanCase{"LeadingZero", "01", false}, BooleanCase{"Two", "2", false},
        BooleanCase{"PlusOne", "+1", false}, BooleanCase{"OnePointZero", "1.0", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FormatBoolean, WritesOneAndZero) {
    EXPECT_EQ(FormatBoolean(true), "1");
    EXPECT_EQ(FormatBoolean(false), "0");
    EXPECT_TRUE(ReadBoolean(FormatBoolean(true)));
    EXPECT_FALSE(ReadBoolean(FormatBoolean(false)));
}

struct RealCase {
    const char* label;
    std::string text;
    std::optional<float> expected;
};

class ReadRealTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(ReadRealTest, ReadsTheLeadingNumber) {
    const auto value = ReadReal(GetParam().text);
    ASSERT_EQ(value.has_value(), GetParam().expected.has_value());
    if (value) {
        EXPECT_EQ(*value, *GetParam().expected);
        EXPECT_EQ(ReadRealOrZero(GetParam().text), *GetParam().expected);
    } else {
        EXPECT_EQ(ReadRealOrZero(GetParam().text), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadRealTest,
    ::testing::Values(
        RealCase{"FourDecimals", "0.5000", 0.5f}, RealCase{"Integer", "40", 40.0f},
        RealCase{"Negative", "-2.25", -2.25f}, RealCase{"PlusSign", "+3", 3.0f},
        RealCase{"LeadingDot", ".5", 0.5f}, RealCase{"TrailingDot", "7.", 7.0f},
        RealCase{"Exponent", "1.5e3", 1500.0f}, RealCase{"CapitalExponent", "2E-2", 0.02f},
        RealCase{"ExponentWithoutDigits", "3e", 3.0f},
        RealCase{"ExponentSignWithoutDigits", "3e+", 3.0f},
        RealCase{"LeadingWhiteSpace", " \t\n4.5", 4.5f}, RealCase{"TrailingLetters", "1.5mm", 1.5f},
        RealCase{"TrailingSpace", "2.5 ", 2.5f}, RealCase{"CommaStopsTheNumber", "0,5", 0.0f},
        RealCase{"HexIsNotRead", "0x10", 0.0f}, RealCase{"NearestFloat", "0.1", 0.1f},
        RealCase{"LargestFloat", "3.4028234e38", std::numeric_limits<float>::max()},
        RealCase{"TooSmallIsZero", "1e-50", 0.0f}, RealCase{"Word", "abc", std::nullopt},
        RealCase{"Empty", "", std::nullopt}, RealCase{"OnlySpace", "   ", std::nullopt},
        RealCase{"OnlyDot", ".", std::nullopt}, RealCase{"OnlySign", "-", std::nullopt},
        RealCase{"SignThenDot", "-.e5", std::nullopt},
        RealCase{"BeyondFloat", "1e39", std::nullopt},
        RealCase{"BeyondFloatNegative", "-5e38", std::nullopt},
        RealCase{"BeyondDouble", "1e400", std::nullopt}, RealCase{"Infinity", "inf", std::nullopt},
        RealCase{"NotANumber", "nan", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ScanLeadingReal, ReportsTheCharactersConsumed) {
    struct Case {
        std::string text;
        double value;
        std::size_t length;
    };
    for (const Case& c :
         {Case{"0.125,C:", 0.125, 5}, Case{"  -1.5x", -1.5, 6}, Case{"2e3e4", 2000.0, 3},
          Case{"7e+", 7.0, 1}, Case{"0.30000000000000004", 0.30000000000000004, 19}}) {
        SCOPED_TRACE(c.text);
        const auto scanned = ScanLeadingReal(c.text);
        ASSERT_TRUE(scanned.has_value());
        EXPECT_EQ(scanned->value, c.value);
        EXPECT_EQ(scanned->length, c.length);
    }
    EXPECT_FALSE(ScanLeadingReal("x1").has_value());
}

struct FormatCase {
    const char* label;
    double value;
    int decimals;
    std::string expected;
};

class FormatRealTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatRealTest, WritesFixedPointWithADot) {
    EXPECT_EQ(FormatReal(GetParam().value, GetParam().decimals), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormatRealTest,
    ::testing::Values(
        FormatCase{"WattsRoundUp", 29.6f, 0, "30"}, FormatCase{"WattsRoundDown", 29.4f, 0, "29"},
        FormatCase{"HalfToEvenDown", 0.5, 0, "0"}, FormatCase{"HalfToEvenUp", 1.5, 0, "2"},
        FormatCase{"HalfToEvenTwo", 2.5, 0, "2"}, FormatCase{"Speed", 20.0f, 2, "20.00"},
        FormatCase{"SpeedRounds", 12.345f, 2, "12.35"},
        FormatCase{"BinaryBelowTheTie", 1.005, 2, "1.00"},
        FormatCase{"SpotSize", 0.004f, 4, "0.0040"},
        FormatCase{"SixDecimalsOfAFloat", 0.004f, 6, "0.004000"},
        FormatCase{"SixDecimalsOfPointOne", 0.1f, 6, "0.100000"},
        FormatCase{"NineDecimalsShowTheFloat", 0.1f, 9, "0.100000001"},
        FormatCase{"NegativeSmallKeepsSign", -0.00001, 4, "-0.0000"},
        FormatCase{"Negative", -1.25, 3, "-1.250"},
        FormatCase{"Large", 1e20, 0, "100000000000000000000"},
        FormatCase{"ColourThreeDecimals", -0.3, 3, "-0.300"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FormatInteger, WritesPlainDecimalDigits) {
    EXPECT_EQ(FormatInteger(0), "0");
    EXPECT_EQ(FormatInteger(600), "600");
    EXPECT_EQ(FormatInteger(-42), "-42");
    EXPECT_EQ(FormatInteger(1234567), "1234567");
    EXPECT_EQ(FormatInteger(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

struct IntegerCase {
    const char* label;
    std::string text;
    std::int32_t leading;                // ReadLeadingInteger
    std::int32_t truncated;              // ReadTruncatedInteger
    std::optional<std::int32_t> strict;  // ReadStrictInteger
};

class IntegerRulesTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerRulesTest, EachRuleReadsItsOwnWay) {
    const IntegerCase& c = GetParam();
    EXPECT_EQ(ReadLeadingInteger(c.text), c.leading) << "leading";
    EXPECT_EQ(ReadTruncatedInteger(c.text), c.truncated) << "truncated";
    EXPECT_EQ(ReadStrictInteger(c.text), c.strict) << "strict";
}

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Texts, IntegerRulesTest,
    ::testing::Values(IntegerCase{"Plain", "600", 600, 600, 600},
                      IntegerCase{"Negative", "-7", -7, -7, -7}, IntegerCase{"Plus", "+5", 5, 5, 5},
                      IntegerCase{"Zero", "0", 0, 0, 0},
                      IntegerCase{"Decimal", "3.9", 3, 3, std::nullopt},
                      IntegerCase{"NegativeDecimal", "-3.9", -3, -3, std::nullopt},
                      IntegerCase{"TrailingLetters", "12abc", 12, 12, std::nullopt},
                      IntegerCase{"LeadingSpace", "  42", 42, 42, std::nullopt},
                      IntegerCase{"TrailingSpace", "42 ", 42, 42, std::nullopt},
                      IntegerCase{"Word", "abc", 0, 0, std::nullopt},
                      IntegerCase{"Empty", "", 0, 0, std::nullopt},
                      IntegerCase{"OnlySign", "-", 0, 0, std::nullopt},
                      IntegerCase{"DoubleSign", "+-1", 0, 0, std::nullopt},
                      IntegerCase{"Exponent", "1e3", 1, 1000, std::nullopt},
                      IntegerCase{"LeadingZeros", "007", 7, 7, 7},
                      IntegerCase{"FloatPrecision", "16777217", 16777217, 16777216, 16777217},
                      IntegerCase{"LargestIsBeyondAFloat", "2147483647", kMax, 0, kMax},
                      IntegerCase{"Smallest", "-2147483648", kMin, kMin, kMin},
                      IntegerCase{"BeyondLargest", "2147483648", kMax, 0, std::nullopt},
                      IntegerCase{"FarBeyond", "99999999999999999999", kMax, 0, std::nullopt},
                      IntegerCase{"FarBelow", "-99999999999999999999", kMin, 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ScanLeadingInteger, TellsANumberBeyondTheRangeFromNoNumber) {
    struct Case {
        std::string text;
        std::int32_t value;
        bool inRange;
    };
    for (const Case& c :
         {Case{"  -7px", -7, true}, Case{"\v\n+12", 12, true}, Case{"2147483647", kMax, true},
          Case{"-2147483648", kMin, true}, Case{"2147483648", kMax, false},
          Case{"-2147483649", kMin, false}, Case{"99999999999999999999", kMax, false}}) {
        SCOPED_TRACE(c.text);
        const auto scanned = ScanLeadingInteger(c.text);
        ASSERT_TRUE(scanned.has_value());
        EXPECT_EQ(scanned->value, c.value);
        EXPECT_EQ(scanned->inRange, c.inRange);
    }
    for (const char* none : {"", "  ", "abc", "-", "+-1", "--5", "- 5", ".5"}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(ScanLeadingInteger(none).has_value());
    }
}

TEST(TruncateToInteger, TruncatesTowardsZeroAndRefusesWhatDoesNotFit) {
    EXPECT_EQ(TruncateToInteger(299.99f), 299);
    EXPECT_EQ(TruncateToInteger(-299.99f), -299);
    EXPECT_EQ(TruncateToInteger(-2147483648.0f), kMin);
    EXPECT_EQ(TruncateToInteger(2147483648.0f), 0);
    EXPECT_EQ(TruncateToInteger(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(TruncateToInteger(std::numeric_limits<float>::infinity()), 0);
}

/// A desktop with a comma as decimal separator must not change what is written or read.
TEST(NumberTexts, IgnoreACommaDecimalLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the locale de_DE.UTF-8 is missing; scripts/install-deps.sh installs it";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 0.5);
    const std::string cLibrary = printed;
    const std::string written = FormatReal(0.5, 4);
    const auto read = ReadReal("0.5000");
    const auto colour = ScanLeadingReal("0.25,C:");
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_EQ(cLibrary, "0,5") << "the locale did not take effect, so this test proves nothing";
    EXPECT_EQ(written, "0.5000");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, 0.5f);
    ASSERT_TRUE(colour.has_value());
    EXPECT_EQ(colour->value, 0.25);
    EXPECT_EQ(colour->length, 4u);
}

bool IsWholeUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC0 ? 2
                                                  : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

TEST(CutForMessage, KeepsShortValuesAndCutsLongOnesBetweenCharacters) {
    EXPECT_EQ(CutForMessage("", 10), "");
    EXPECT_EQ(CutForMessage("0123456789", 10), "0123456789");
    EXPECT_EQ(CutForMessage("0123456789A", 10), "01234...9A");
    EXPECT_EQ(CutForMessage("0123456789", 3), "...");
    EXPECT_EQ(CutForMessage("0123456789", 2), "..");

    // A 16 MB value from a hand-edited file becomes a line of the default length that still
    // shows where it starts and how it ends.
    const std::string huge = "/home/user/" + std::string(16 << 20, 'x') + "/photo.jpg";
    const std::string cut = CutForMessage(huge);
    EXPECT_EQ(cut.size(), kMessageValueLength);
    EXPECT_EQ(cut.rfind("/home/user/", 0), 0u);
    EXPECT_TRUE(cut.ends_with("x/photo.jpg"));
    EXPECT_NE(cut.find("..."), std::string::npos);

    // Two-, three- and four-byte characters at every cut position: never half a character.
    for (const std::string character : {"\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x93\xB7"}) {
        std::string text;
        for (int i = 0; i < 100; ++i)
            text += character;
        for (std::size_t most = 4; most < 40; ++most) {
            const std::string shown = CutForMessage(text, most);
            EXPECT_LE(shown.size(), most) << most;
            EXPECT_TRUE(IsWholeUtf8(shown)) << most;
        }
    }
}

}  // namespace
}  // namespace halvorn
