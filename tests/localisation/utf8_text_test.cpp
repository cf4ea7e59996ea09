/*
 * Checks the helpers that measure and cut UTF-8 text in UTF-16 code units, tell well-formed UTF-8
 * from other bytes, and widen Latin-1 to UTF-8. The cutting test also uses the length and validity
 * helpers to judge its results, so a fault in either of those can show up there as well.
 */
#include "documents/localisation/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/localisation/localisation_test_files.h"

namespace halvorn {
namespace {

using testing::Repeat;

const std::string kE = "\xC3\xA9";             // é, U+00E9: 2 bytes, 1 unit
const std::string kDot = "\xE2\x97\x8F";       // ●, U+25CF: 3 bytes, 1 unit
const std::string kFace = "\xF0\x9F\x98\x80";  // U+1F600: 4 bytes, 2 units

struct CutCase {
    const char* name;
    std::string text;
    std::size_t maxUnits;
    std::string expected;
};

class CutToUtf16UnitsTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutToUtf16UnitsTest, KeepsWholeCharactersWithinTheLimit) {
    const CutCase& c = GetParam();
    // A view does not own its bytes, so the text it was cut from has to outlive it, as the test
    // parameter does here.
    const std::string_view cut = CutToUtf16Units(c.text, c.maxUnits);
    EXPECT_EQ(std::string(cut), c.expected);
    // Invalid input may stay invalid: "ab\xFF" is kept as it is.
    if (IsValidUtf8(c.text)) {
        EXPECT_TRUE(IsValidUtf8(cut));
    }
    EXPECT_LE(Utf16Length(cut), c.maxUnits);
}

// A character of two units is kept whole or left out. 510 letters and the face make 512 units, so
// a limit of 511 leaves 510; with 509 letters the face ends exactly on 511 and stays. Mixed has 1
// + 1 + 1 + 2 = 5 units, so a limit of 4 drops the face.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutToUtf16UnitsTest,
    ::testing::Values(CutCase{"Ascii600To511", Repeat("a", 600), 511, Repeat("a", 511)},
                      CutCase{"Ascii511Unchanged", Repeat("a", 511), 511, Repeat("a", 511)},
                      CutCase{"Ascii512LosesOne", Repeat("a", 512), 511, Repeat("a", 511)},
                      CutCase{"TwoByteCharacters", Repeat(kE, 600), 511, Repeat(kE, 511)},
                      CutCase{"ThreeByteCharacters", Repeat(kDot, 600), 511, Repeat(kDot, 511)},
                      CutCase{"PairStraddlingTheLimitIsLeftOut", Repeat("a", 510) + kFace, 511,
                              Repeat("a", 510)},
                      CutCase{"PairEndingOnTheLimitIsKept", Repeat("a", 509) + kFace + "b", 511,
                              Repeat("a", 509) + kFace},
                      CutCase{"Mixed", "a" + kE + kDot + kFace, 4, "a" + kE + kDot},
                      CutCase{"InvalidByteCountsOneUnit",
                              "ab\xFF"
                              "cd",
                              3, "ab\xFF"},
                      CutCase{"Empty", "", 511, ""}, CutCase{"ZeroLimit", "abc", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct LengthCase {
    const char* name;
    std::string text;
    std::size_t units;
};

// A byte that belongs to no complete character counts as one unit, so the first two bytes of a
// three-byte character give 2.
TEST(Utf16LengthTest, CountsCodeUnits) {
    const LengthCase cases[] = {
        {"ascii", "Error", 5},
        {"twoByte", "Wei" + kE, 4},
        {"threeByte", "%s " + kDot + " %s", 7},
        {"fourByteIsTwoUnits", kFace, 2},
        {"invalidBytesOneEach", "\x80\x80", 2},
        {"truncatedSequenceOneEach", "\xE2\x97", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf16Length(c.text), c.units);
    }
}

// Besides broken sequences, forms that decode but are not allowed must fail: C0 80 is a two-byte
// spelling of U+0000, ED A0 80 would be the surrogate U+D800, and F4 90 80 80 is U+110000, one
// past the highest code point.
TEST(IsValidUtf8Test, AcceptsWellFormedTextOnly) {
    const struct {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        {"ascii", "Speed && Power", true},
        {"allLengths", "a" + kE + kDot + kFace, true},
        {"highestCodePoint", "\xF4\x8F\xBF\xBF", true},
        {"strayContinuation", "\x80", false},
        {"overlongTwoByte", "\xC0\x80", false},
        {"overlongThreeByte", "\xE0\x80\x80", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"aboveHighestCodePoint", "\xF4\x90\x80\x80", false},
        {"truncated", "ab\xE2\x97", false},
        {"leadWithoutContinuation",
         "\xC3"
         "a",
         false},
        {"invalidLead", "\xF5\x80\x80\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidUtf8(c.text), c.valid);
    }
}

TEST(Latin1ToUtf8Test, WidensEachByte) {
    EXPECT_EQ(Latin1ToUtf8("ENU"), "ENU");
    // A Latin-1 byte is its own code point: up to 7F it stays one byte, and from 80 it becomes
    // two, so E9 gives C3 A9 and 80 gives C2 80.
    EXPECT_EQ(Latin1ToUtf8("\xE9\x7F\x80"), kE + "\x7F\xC2\x80");
    EXPECT_EQ(Latin1ToUtf8("\xFF"), "\xC3\xBF");
}

}  // namespace
}  // namespace halvorn
