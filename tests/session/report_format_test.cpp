#include "session/core/report_format.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

TEST(ReportFormat, FillsConversionsAndCopiesWhatItCannotFill) {
    struct Case {
        const char* format;
        std::vector<ReportArg> args;
        const char* expected;
    };
    const Case cases[] = {
        {"%d%% / %d%%", {80LL, 40LL}, "80% / 40%"},
        {"%.2f x %.0f", {2.345, 299.5}, "2.35 x 300"},  // 2.345 is just above the half
        {"%.2f", {0.125}, "0.12"},                      // an exact half goes to even
        {"%5d|%-4d|%03d", {7LL, 8LL, 9LL}, "    7|8   |009"},
        {"%+d %f", {5LL, 1.5}, "+5 1.500000"},
        {"%d", {-12LL}, "-12"},
        {"%ld and %i", {3LL, 4LL}, "3 and 4"},
        {"%s is not filled", {1LL}, "%s is not filled"},
        {"%d %d", {1LL}, "1 %d"},  // an argument missing
        {"%.2f", {7LL}, "%.2f"},   // a kind that does not match
        {"%d", {2.5}, "%d"},       // nor here
        {"100%", {}, "100%"},      // a lone "%" at the end
        {"%.1f%%", {-0.04}, "-0.0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatReportText(c.format, c.args), c.expected);
    }
}

}  // namespace
}  // namespace halvorn
