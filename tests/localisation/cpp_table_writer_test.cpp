#include "tools/string_table/cpp_table_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorn {
namespace {

TEST(CppStringLiteralTest, EscapesWhatCppWouldMisread) {
    const struct {
        const char* name;
        std::string text;
        std::string literal;
    } cases[] = {
        {"plain", "Error", R"("Error")"},
        {"quoteAndBackslash", "a\"b\\c", R"("a\"b\\c")"},
        {"controls", "\tReady\r\n", R"("\tReady\r\n")"},
        {"questionMarksNeverFormTrigraphs",
         "?"
         "?=",
         R"("\?\?=")"},
        {"nonAsciiAsOctal",
         "\xE2\x97\x8F"
         "1",
         R"("\342\227\2171")"},
        {"otherControlAsOctal", std::string("\x01\x7F", 2), R"("\001\177")"},
        {"empty", "", R"("")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CppStringLiteral(c.text), c.literal);
    }
}

TEST(BuiltInTableSourceTest, ListsEntriesInOrder) {
    const std::string source =
        BuiltInTableSource({{40343, "Error"}, {40311, "\tReady"}}, "HV_ENU.lng");
    const auto ready = source.find(R"({40311, "\tReady"},)");
    const auto error = source.find(R"({40343, "Error"},)");
    ASSERT_NE(ready, std::string::npos);
    ASSERT_NE(error, std::string::npos);
    EXPECT_LT(ready, error);
    EXPECT_NE(source.find("HV_ENU.lng"), std::string::npos);
}

}  // namespace
}  // namespace halvorn
