/*
 * Checks that text such as "gamma=2.2" changes the named numbers of a ProcessParameters record,
 * and that refused text changes nothing. Set runs the two steps, parsing into a FieldAssignment
 * and applying it, and the case table and the failure test start from the Prefilled record so that
 * stray writes show. A round trip then prints a randomly filled record with ParametersText and
 * feeds the lines back through Set. The last test pins the order and type names that
 * DescribeFields reports.
 */
#include "cli/field_assignment.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "cli/record_output.h"

namespace halvorn::cli {
namespace {

// A parse failure returns before the record is touched, and a failure of either step reaches the
// caller as the same FieldResult.
FieldResult Set(ProcessParameters& p, const std::string& text) {
    FieldAssignment a;
    if (FieldResult parsed = ParseAssignment(text, a); !parsed.ok)
        return parsed;
    return ApplyAssignment(a, p);
}

/// A record whose every number differs from the defaults, so that a write that lands on the
/// wrong element, or clears too much or too little, shows.
ProcessParameters Prefilled() {
    ProcessParameters p;
    p.reserved36 = {9, 9, 9, 9, 9, 9};
    p.tint = {7, 7, 7, 7, 7};
    p.responseTable.fill(3.5f);
    for (auto& colour : p.markColours)
        colour = {11, 12, 13};
    p.unused443.fill(99);
    return p;
}

// The name becomes the suffix of the generated test's name, so it must be unique and made of
// letters, digits and underscores.
struct SetCase {
    const char* name;
    const char* assignment;
    std::function<void(const ProcessParameters&)> check;
};

class SetEveryKind : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetEveryKind, WritesExactlyTheNamedNumbers) {
    ProcessParameters p = Prefilled();
    const FieldResult r = Set(p, GetParam().assignment);
    ASSERT_TRUE(r.ok) << r.error;
    GetParam().check(p);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SetEveryKind,
    ::testing::Values(
        SetCase{"float", "gamma=2.2", [](const auto& p) { EXPECT_EQ(p.gamma, 2.2f); }},
        SetCase{"float_exponent_and_plus", "spotSize=+4e-3",
                [](const auto& p) { EXPECT_EQ(p.spotSize, 0.004f); }},
        SetCase{"float_negative_spaces", "turnTime= -0.25 ",
                [](const auto& p) { EXPECT_EQ(p.turnTime, -0.25f); }},
        SetCase{"int32", "thresholdLevel=140",
                [](const auto& p) { EXPECT_EQ(p.thresholdLevel, 140); }},
        SetCase{
            "int32_extremes", "black=-2147483648",
            [](const auto& p) { EXPECT_EQ(p.black, std::numeric_limits<std::int32_t>::min()); }},
        SetCase{"uint8", "reserved442=255", [](const auto& p) { EXPECT_EQ(p.reserved442, 255); }},
        SetCase{"int32_array_whole", "reserved36=1,2,3,4,5,6",
                [](const auto& p) {
                    // The extra parentheses keep the commas inside the template arguments and
                    // braces from splitting the macro's arguments.
                    EXPECT_EQ(p.reserved36, (std::array<std::int32_t, 6>{1, 2, 3, 4, 5, 6}));
                }},
        SetCase{"float_array_short_list_zeroes_the_rest", "responseTable=1,20,4",
                [](const auto& p) {
                    // Three values for eleven elements: 0 to 2 take the list, and 3 to 10 go from
                    // the prefilled 3.5 to 0.
                    EXPECT_EQ(p.responseTable[0], 1.0f);
                    EXPECT_EQ(p.responseTable[1], 20.0f);
                    EXPECT_EQ(p.responseTable[2], 4.0f);
                    for (std::size_t i = 3; i < 11; ++i)
                        EXPECT_EQ(p.responseTable[i], 0.0f) << i;
                }},
        SetCase{"array_element", "tint[2]=50",
                [](const auto& p) {
                    EXPECT_EQ(p.tint, (std::array<std::int32_t, 5>{7, 7, 50, 7, 7}));
                }},
        SetCase{"last_element", "responseTable[10]=8",
                [](const auto& p) {
                    EXPECT_EQ(p.responseTable[9], 3.5f);
                    EXPECT_EQ(p.responseTable[10], 8.0f);
                }},
        SetCase{"nested_array_flattened", "markColours=1,2,3,4,5",
                [](const auto& p) {
                    // The ten colours are filled as one run of bytes: 1,2,3 fills colour 0, 4,5
                    // starts colour 1 and its third byte becomes 0, and colour 9 loses its
                    // 11,12,13.
                    EXPECT_EQ(p.markColours[0], (std::array<std::uint8_t, 3>{1, 2, 3}));
                    EXPECT_EQ(p.markColours[1], (std::array<std::uint8_t, 3>{4, 5, 0}));
                    EXPECT_EQ(p.markColours[9], (std::array<std::uint8_t, 3>{0, 0, 0}));
                }},
        SetCase{"nested_element", "markColours[9]=10,20,30",
                [](const auto& p) {
                    // One index on the nested array names a whole colour, so it takes three
                    // values.
                    EXPECT_EQ(p.markColours[8], (std::array<std::uint8_t, 3>{11, 12, 13}));
                    EXPECT_EQ(p.markColours[9], (std::array<std::uint8_t, 3>{10, 20, 30}));
                }},
        SetCase{"uint8_array", "unused443[19]=0",
                [](const auto& p) {
                    EXPECT_EQ(p.unused443[18], 99);
                    EXPECT_EQ(p.unused443[19], 0);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetField, AFailureLeavesTheRecordAsItWas) {
    // The entries fail in different ways: a bad item after two good ones, 300 for a byte, index 11
    // where 10 is the last, a number above the float maximum of about 3.4e38, an unknown name, an
    // empty value, and two values for one element. Storing list items as they are read would leave
    // the first two arrays half written.
    for (const char* bad : {"tint=1,2,x", "markColours=1,2,3,4,300", "responseTable[11]=1",
                            "gamma=1e39", "nosuch=1", "black=", "tint[1]=1,2"}) {
        SCOPED_TRACE(bad);
        ProcessParameters p = Prefilled();
        const auto before = p.ToBytes();
        EXPECT_FALSE(Set(p, bad).ok);
        EXPECT_EQ(p.ToBytes(), before);
    }
}

/// Random numbers everywhere; floats from random bit patterns (every finite float, tiny,
/// huge and subnormal ones included), which need all their digits to read back.
template <class T>
void Randomise(T& value, std::mt19937& random) {
    if constexpr (std::is_same_v<T, float>) {
        // Draws again when the exponent bits are all ones, about 1 time in 256, since infinities
        // and NaNs have no digits to read back.
        do {
            value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        } while (!std::isfinite(value));
    } else if constexpr (std::is_integral_v<T>) {
        value = static_cast<T>(random());
    } else {
        for (auto& element : value)
            Randomise(element, random);
    }
}

TEST(SetField, TheTextOfParamsShowSetsTheSameRecord) {
    std::mt19937 random(1234);
    ProcessParameters source;
    VisitFields(
        [&](std::string_view, std::size_t, auto member) { Randomise(source.*member, random); });

    // Starts from the defaults, so the byte comparison can catch a field that the text leaves out.
    ProcessParameters rebuilt;
    std::istringstream lines(ParametersText(source));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        const auto separator = line.find(" = ");
        ASSERT_NE(separator, std::string::npos) << line;
        // For "gamma = 2.2" the separator is at 5, so the name is the first 5 characters and the
        // value starts at 8.
        ASSERT_TRUE(Set(rebuilt, line.substr(0, separator) + "=" + line.substr(separator + 3)).ok)
            << line;
        ++count;
    }
    EXPECT_EQ(count, static_cast<int>(DescribeFields().size()));
    EXPECT_EQ(rebuilt.ToBytes(), source.ToBytes());
}

TEST(DescribeFields, FollowsTheRecordWithItsTypes) {
    const std::vector<FieldDescription> fields = DescribeFields();
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.front().name, "gamma");
    EXPECT_EQ(fields.back().name, "unused443");
    const auto type = [&](const std::string& name) {
        for (const auto& f : fields) {
            if (f.name == name)
                return f.type;
        }
        return std::string("missing");
    };
    EXPECT_EQ(type("gamma"), "float");
    EXPECT_EQ(type("black"), "int32");
    EXPECT_EQ(type("reserved442"), "uint8");
    EXPECT_EQ(type("reserved36"), "int32[6]");
    EXPECT_EQ(type("responseTable"), "float[11]");
    // The outer extent comes first: ten colours of three bytes.
    EXPECT_EQ(type("markColours"), "uint8[10][3]");
}

}  // namespace
}  // namespace halvorn::cli
