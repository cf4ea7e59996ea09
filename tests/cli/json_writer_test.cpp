#include "cli/json_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "cli/record_output.h"

namespace halvorn::cli {
namespace {

struct QuoteCase {
    const char* name;
    std::string text;
    std::string json;
};

class JsonQuoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(JsonQuoting, EscapesWhatJsonRequires) {
    EXPECT_EQ(JsonQuote(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonQuoting,
    ::testing::Values(QuoteCase{"plain", "Cherry", "\"Cherry\""}, QuoteCase{"empty", "", "\"\""},
                      QuoteCase{"quote", "Say \"Cheese\"", "\"Say \\\"Cheese\\\"\""},
                      QuoteCase{"backslash", "C:\\x", "\"C:\\\\x\""},
                      QuoteCase{"slash_stays", "a/b", "\"a/b\""},
                      QuoteCase{"named_controls", "a\nb\tc\rd\be\ff", "\"a\\nb\\tc\\rd\\be\\ff\""},
                      QuoteCase{"other_controls", std::string("\x01\x1f", 2) + std::string(1, '\0'),
                                "\"\\u0001\\u001f\\u0000\""},
                      QuoteCase{"delete_stays", "\x7f", "\"\x7f\""},
                      QuoteCase{"utf8_stays",
                                "Gr\xc3\xb6\xc3\x9f"
                                "e \xe2\x82\xac \xf0\x9f\x94\xa5",
                                "\"Gr\xc3\xb6\xc3\x9f"
                                "e \xe2\x82\xac \xf0\x9f\x94\xa5\""},
                      QuoteCase{"invalid_byte",
                                "a\xff"
                                "b",
                                "\"a\\ufffdb\""},
                      QuoteCase{"cut_sequence", "a\xc3", "\"a\\ufffd\""},
                      QuoteCase{"overlong", "\xc0\xaf", "\"\\ufffd\\ufffd\""},
                      QuoteCase{"surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonFloat, ShortestFormsAndNull) {
    struct Case {
        float value;
        const char* text;
    };
    for (const Case& c : {Case{1.0f, "1"}, Case{0.004f, "0.004"}, Case{-0.0f, "-0"},
                          Case{2.2f, "2.2"}, Case{1e30f, "1e+30"}, Case{300.0f, "300"},
                          Case{std::numeric_limits<float>::quiet_NaN(), "null"},
                          Case{std::numeric_limits<float>::infinity(), "null"},
                          Case{-std::numeric_limits<float>::infinity(), "null"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JsonFloat(c.value), c.text);
    }
}

TEST(JsonFloat, EveryFiniteFloatReadsBackTheSame) {
    std::mt19937 random(99);
    std::vector<float> values = {
        FLT_MAX, -FLT_MAX,    FLT_MIN,    std::numeric_limits<float>::denorm_min(),
        0.1f,    1.0f / 3.0f, 16777217.0f};
    for (int i = 0; i < 100000; ++i) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(f))
            values.push_back(f);
    }
    for (const float f : values) {
        const std::string text = JsonFloat(f);
        ASSERT_LE(text.size(), 15u) << text;
        ASSERT_EQ(std::strtof(text.c_str(), nullptr), f) << text;
        // A reader that takes numbers as doubles gets the same float too.
        ASSERT_EQ(static_cast<float>(std::strtod(text.c_str(), nullptr)), f) << text;
    }
}

/// Objects, inline and plain arrays, and empty containers, nested.
void WriteNested(JsonWriter& json) {
    json.BeginObject();
    json.Key("name");
    json.String("x");
    json.Key("list");
    json.BeginArray(true);
    json.Int(1);
    json.Float(2.5f);
    json.Null();
    json.EndArray();
    json.Key("rows");
    json.BeginArray();
    json.BeginObject();
    json.Key("ok");
    json.Bool(true);
    json.EndObject();
    json.BeginArray(true);
    json.EndArray();
    json.EndArray();
    json.Key("empty");
    json.BeginObject();
    json.EndObject();
    json.EndObject();
}

TEST(JsonWriter, NestsWithCommasAndIndentation) {
    JsonWriter json;
    WriteNested(json);
    EXPECT_EQ(json.Text(),
              "{\n"
              "  \"name\": \"x\",\n"
              "  \"list\": [1, 2.5, null],\n"
              "  \"rows\": [\n"
              "    {\n"
              "      \"ok\": true\n"
              "    },\n"
              "    []\n"
              "  ],\n"
              "  \"empty\": {}\n"
              "}\n");
}

TEST(JsonWriter, OneLineLayoutKeepsEveryValueOnOneLine) {
    JsonWriter json(JsonWriter::Layout::OneLine);
    WriteNested(json);
    EXPECT_EQ(json.Text(),
              "{\"name\": \"x\", \"list\": [1, 2.5, null], \"rows\": [{\"ok\": true}, []], "
              "\"empty\": {}}\n");
}

TEST(JsonWriter, ParametersInTheRecordsFieldOrder) {
    ProcessParameters p;
    p.gamma = 1.25f;
    p.markColours[1] = {4, 5, 6};
    JsonWriter json;
    WriteParametersJson(json, p);
    const std::string& text = json.Text();
    std::size_t last = 0;
    VisitFields([&](std::string_view name, std::size_t, auto) {
        const auto at = text.find(std::string("\"").append(name).append("\": "));
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, last) << name;
        last = at;
    });
    EXPECT_NE(text.find("\"gamma\": 1.25,"), std::string::npos);
    EXPECT_NE(text.find("\"reserved36\": [0, 0, 0, 0, 0, 0],"), std::string::npos);
    EXPECT_NE(text.find("    [0, 0, 0],\n    [4, 5, 6],\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace halvorn::cli
