/*
 * Checks the two steps that guard translated texts: finding the printf conversions in a text, and
 * comparing a translation with its master. Each comparison starts from a translation that fits a
 * six-entry master, changes or removes entries, then counts the problems and looks at the first.
 * Order matters in both steps, because printf arguments are matched by position.
 */
#include "documents/localisation/translation_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn {
namespace {

using Placeholders = std::vector<std::string>;

// %% is listed like a conversion, so losing one counts as a change. A stray sign takes what
// follows it: "50%y" gives "%y", and "100% sure" gives "% s", because a space is a valid flag and
// s a conversion.
TEST(FormatPlaceholdersTest, FindsConversionsInOrder) {
    const struct {
        const char* name;
        const char* text;
        Placeholders expected;
    } cases[] = {
        {"none", "Speed && Power", {}},
        {"integer", "Black: %d", {"%d"}},
        {"precision", "%.2f W x %.2f H (in)   @ %.0f DPI", {"%.2f", "%.2f", "%.0f"}},
        {"percentSign", "Edge Strength: %d%%", {"%d", "%%"}},
        {"percentSignBetween", "Speed / Power: %d%% / %d%%", {"%d", "%%", "%d", "%%"}},
        {"longDouble", "%lf mm", {"%lf"}},
        {"unsigned", "%u W x %u H (pix)", {"%u", "%u"}},
        {"flagsAndWidth", "[%-5s|%08.3f|%+d]", {"%-5s", "%08.3f", "%+d"}},
        {"starWidth", "%*d", {"%*d"}},
        {"lengthModifiers", "%I64d %lld %zu %hhx", {"%I64d", "%lld", "%zu", "%hhx"}},
        {"strings", "%.0f %s \xE2\x97\x8F %s \xE2\x97\x8F %s", {"%.0f", "%s", "%s", "%s"}},
        {"strayAtEnd", "100%", {"%"}},
        {"strayBeforeLetter", "50%y", {"%y"}},
        {"spaceFlagTakesTheLetter", "100% sure", {"% s"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatPlaceholders(c.text), c.expected);
    }
}

// The cases below address these texts by number: 2 ends in a space, 4 begins with a tab, 3 has two
// conversions whose order counts, and 5 has a percent sign.
const StringTable kMaster = {
    {1, "Black: %d"}, {2, "Session: "},           {3, "%d W x %s H"},
    {4, "\tReady"},   {5, "Edge Strength: %d%%"}, {6, "Error"},
};

struct TranslationCase {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::string>> changes;  ///< texts replaced or added
    std::vector<std::uint32_t> removed;
    std::size_t problems;
    // Looked for in the first problem only, and ignored when no problem is expected.
    const char* problemPart;
};

class CheckTranslationTest : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(CheckTranslationTest, ReportsEveryMismatch) {
    const TranslationCase& c = GetParam();
    // Fits the master as it stands. Text 5 has an extra space before %%, which is allowed: the
    // wording may differ as long as the placeholders and the white space at both ends agree.
    StringTable translation = {
        {1, "Schwarz: %d"},
        {2, "Sitzung: "},
        {3, "%d B x %s H"},
        {4, "\tBereit"},
        {5, "Kantenst\xC3\xA4rke: %d %%"},
        {6, "Fehler"},
    };
    // Changes come before removals, so a number named in both would end up removed.
    for (const auto& [number, text] : c.changes)
        translation[number] = text;
    for (const auto number : c.removed)
        translation.erase(number);
    const auto problems = CheckTranslation(kMaster, translation);
    // Fatal, so that front() below is not called on an empty list.
    ASSERT_EQ(problems.size(), c.problems) << (problems.empty() ? "" : problems.front());
    if (c.problems > 0) {
        EXPECT_NE(problems.front().find(c.problemPart), std::string::npos) << problems.front();
    }
}

// The last case breaks one text in three ways: "Bereit %d " gains a placeholder, loses its leading
// tab and gains a trailing space. The placeholder problem has to come first.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckTranslationTest,
    ::testing::Values(
        TranslationCase{"Fits", {}, {}, 0, ""},
        TranslationCase{"MissingNumber", {}, {6}, 1, "text 6 is missing"},
        TranslationCase{"ExtraNumber", {{7, "Neu"}}, {}, 1, "text 7 is not in the master"},
        TranslationCase{"PlaceholdersSwapped", {{3, "%s B x %d H"}}, {}, 1, "text 3 has"},
        TranslationCase{"PlaceholderChanged", {{1, "Schwarz: %s"}}, {}, 1, "text 1 has"},
        TranslationCase{"PlaceholderDropped", {{1, "Schwarz"}}, {}, 1, "text 1 has"},
        TranslationCase{"PercentSignLost", {{5, "Kantenst\xC3\xA4rke: %d %"}}, {}, 1, "text 5"},
        TranslationCase{"TrailingSpaceLost", {{2, "Sitzung:"}}, {}, 1, "text 2 ends"},
        TranslationCase{"LeadingTabLost", {{4, "Bereit"}}, {}, 1, "text 4 begins"},
        TranslationCase{"TwoProblemsInOneText", {{4, "Bereit %d "}}, {}, 3, "text 4 has"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvorn
