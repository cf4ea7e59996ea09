#include "documents/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

struct KnownCase {
    const char* label;
    std::string plain;
    std::string encoded;
};

class Base64KnownTest : public ::testing::TestWithParam<KnownCase> {};

TEST_P(Base64KnownTest, EncodesAndDecodes) {
    EXPECT_EQ(EncodeBase64(Bytes(GetParam().plain)), GetParam().encoded);
    if (!GetParam().plain.empty()) {
        EXPECT_EQ(DecodeBase64(GetParam().encoded), Bytes(GetParam().plain));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Base64KnownTest,
    ::testing::Values(KnownCase{"Empty", "", ""}, KnownCase{"One", "f", "Zg=="},
                      KnownCase{"Two", "fo", "Zm8="}, KnownCase{"Three", "foo", "Zm9v"},
                      KnownCase{"Four", "foob", "Zm9vYg=="}, KnownCase{"Five", "fooba", "Zm9vYmE="},
                      KnownCase{"Six", "foobar", "Zm9vYmFy"},
                      KnownCase{"HighBytesUsePlusAndSlash", "\xfb\xff\xbf", "+/+/"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Base64, EveryByteValueRoundTrips) {
    std::vector<std::uint8_t> bytes(463);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::string text = EncodeBase64(bytes);
    EXPECT_EQ(text.size(), 620u);
    EXPECT_TRUE(text.ends_with("=="));
    EXPECT_EQ(text.find_first_of("\r\n "), std::string::npos);
    EXPECT_EQ(DecodeBase64(text), bytes);
}

TEST(Base64, WhiteSpaceIsIgnored) {
    struct Case {
        std::string text;
        std::string plain;
    };
    for (const Case& c : {Case{"Zm9v\nYmFy", "foobar"}, Case{"Zm9v\r\nYmFy\r\n", "foobar"},
                          Case{"  Zm9vYmFy  ", "foobar"}, Case{"Zm 9v\tYm Fy", "foobar"},
                          Case{"Zm9vYmE\n=", "fooba"}, Case{"Zm9v\fYg=\v=", "foob"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeBase64(c.text), Bytes(c.plain));
    }
}

struct InvalidCase {
    const char* label;
    std::string text;
};

class Base64InvalidTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(Base64InvalidTest, DecodesToNothing) {
    EXPECT_TRUE(DecodeBase64(GetParam().text).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Base64InvalidTest,
    ::testing::Values(
        InvalidCase{"Empty", ""}, InvalidCase{"OnlyWhiteSpace", " \n\t"},
        InvalidCase{"OneCharacterShort", "Zm9vYmF"}, InvalidCase{"OneCharacterLong", "Zm9vYmFyZ"},
        InvalidCase{"MissingPadding", "Zm9vYg"}, InvalidCase{"UrlSafeAlphabet", "-_-_"},
        InvalidCase{"Punctuation", "Zm9v!mFy"}, InvalidCase{"NonAscii", "Zm9v\xc3\xa9mFy"},
        InvalidCase{"NulCharacter", std::string("Zm9v\0mFy", 8)},
        InvalidCase{"PaddingInTheMiddle", "Zg==Zm9v"}, InvalidCase{"PaddingInsideAGroup", "Zm=v"},
        InvalidCase{"ThreePadding", "Z==="}, InvalidCase{"OnlyPadding", "===="}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace halvorn
