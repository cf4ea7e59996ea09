/*
 * Checks writing XML documents to disk and reading them back. SampleDocument supplies content that
 * needs escaping and characters beyond ASCII; WriteXmlFile output is compared as text, as raw
 * bytes and after a reload. Reading is then driven from two tables: one stores the same small
 * document in several encodings and expects the same result, the other lists inputs that
 * LoadXmlFile must refuse. Each test works in its own temporary folder.
 */
#include "documents/xml_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "documents/xml_document.h"
#include "tests/documents/document_files.h"

namespace halvorn {
namespace {

using testing::Bytes;
using testing::ReadAll;
using testing::ReadWrittenText;
using TempDir = testing::DocumentDir;
using testing::Utf8ToUtf16Le;
using testing::WriteAll;

// The texts hold quotes, an ampersand and angle brackets, in element text as well as in an
// attribute, since the two are escaped differently. The last symbol of the first ITEM lies above
// U+FFFF and takes a surrogate pair in UTF-16.
pugi::xml_document SampleDocument() {
    pugi::xml_document doc = NewXmlDocument();
    pugi::xml_node root = AddElement(doc, doc, "HALVORN-TEST");
    SetAttribute(root, "VERSION", kDocumentVersion);
    AddTextElement(doc, root, "NAME", "Say \"Cheese\" & <smile>, O'Brien");
    AddTextElement(doc, root, "EMPTY", "");
    pugi::xml_node list = AddElement(doc, root, "LIST");
    SetAttribute(list, "NAME", "a\"b'c<d>&e");
    AddTextElement(doc, list, "ITEM", "Ünïcødé ✓ 𝄞");
    AddTextElement(doc, list, "ITEM", "/home/user/Pictures/photo 1.jpg");
    return doc;
}

TEST(WriteXmlFile, WritesTheDeclarationAndOneElementPerLine) {
    TempDir dir;
    const std::string path = dir.File("sample.xml");
    ASSERT_TRUE(WriteXmlFile(SampleDocument(), path));
    // Text escapes & and both angle brackets but leaves quotes alone. The attribute escapes the
    // double quote, & and <, and leaves > and the apostrophe. An element without text is closed in
    // its own tag.
    EXPECT_EQ(ReadWrittenText(path),
              "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>\n"
              "<HALVORN-TEST VERSION=\"3.2.1.3\">\n"
              "\t<NAME>Say \"Cheese\" &amp; &lt;smile&gt;, O'Brien</NAME>\n"
              "\t<EMPTY />\n"
              "\t<LIST NAME=\"a&quot;b'c&lt;d>&amp;e\">\n"
              "\t\t<ITEM>Ünïcødé ✓ 𝄞</ITEM>\n"
              "\t\t<ITEM>/home/user/Pictures/photo 1.jpg</ITEM>\n"
              "\t</LIST>\n"
              "</HALVORN-TEST>\n");
    const auto bytes = ReadAll(path);
    // The iterator arithmetic below needs at least four bytes, so a shorter file has to end the
    // test here.
    ASSERT_GE(bytes.size(), 4u);
    // The raw bytes show what decoded text hides: the little-endian mark FF FE, then '<' as the
    // pair 3C 00.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4),
              (std::vector<std::uint8_t>{0xFF, 0xFE, '<', 0}));
    EXPECT_EQ(bytes.size() % 2, 0u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 2, bytes.end()),
              (std::vector<std::uint8_t>{'\n', 0}))
        << "no terminating zero after the last line";
}

// Identical bytes mean that reloading loses nothing and adds nothing. If the indentation were kept
// as text nodes, the second file could differ from the first. The added comment node has to
// survive as well.
TEST(WriteXmlFile, RereadAndRewrittenFileIsByteIdentical) {
    TempDir dir;
    const std::string first = dir.File("first.xml");
    const std::string second = dir.File("second.xml");
    pugi::xml_document doc = SampleDocument();
    doc.child("HALVORN-TEST").append_child(pugi::node_comment).set_value(" kept ");
    ASSERT_TRUE(WriteXmlFile(doc, first));
    const auto reread = LoadXmlFile(first);
    ASSERT_TRUE(reread.has_value());
    ASSERT_TRUE(WriteXmlFile(*reread, second));
    EXPECT_EQ(ReadAll(first), ReadAll(second));
    EXPECT_EQ(GetChildText(*reread, "//NAME"), "Say \"Cheese\" & <smile>, O'Brien");
    EXPECT_EQ(GetAttribute(reread->child("HALVORN-TEST").child("LIST"), "NAME"), "a\"b'c<d>&e");
    EXPECT_EQ(GetChildText(*reread, "//ITEM"), "Ünïcødé ✓ 𝄞");
}

// The old file is far longer than the sample, so writing over it without cutting it off would
// leave a tail of z bytes.
TEST(WriteXmlFile, ReplacesALongerFileCompletely) {
    TempDir dir;
    const std::string path = dir.File("over.xml");
    WriteAll(path, std::vector<std::uint8_t>(100000, 'z'));
    ASSERT_TRUE(WriteXmlFile(SampleDocument(), path));
    EXPECT_EQ(ReadAll(path), SerialiseXml(SampleDocument()));
}

// One target is an existing folder, the other lies in a folder that does not exist. Neither may
// succeed, and the folder must not be replaced by a file.
TEST(WriteXmlFile, FailsWhereNoFileCanBeWritten) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder.xml"));
    EXPECT_FALSE(WriteXmlFile(SampleDocument(), dir.File("folder.xml")));
    EXPECT_FALSE(WriteXmlFile(SampleDocument(), dir.File("missing/file.xml")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.xml")));
}

// Differs from the program's own output: CRLF line ends, indentation by spaces, spaces before V
// and a line break after it. It has no declaration, so the encoding cases can add one or go
// without.
constexpr std::string_view kHandEdited =
    "<LIB>\r\n    <ENTRY NAME=\"Ünïcødé\">  <V>0.5000</V>\r\n</ENTRY>\r\n</LIB>\r\n";

// The encoding name is only a label here. The bytes returned are UTF-8 whatever it says, and a
// caller that wants UTF-16 converts them afterwards.
std::vector<std::uint8_t> WithDeclaration(std::string_view encoding) {
    return Bytes(std::string("<?xml version=\"1.0\" encoding=\"") + std::string(encoding) +
                 "\"?>\n" + std::string(kHandEdited));
}

std::vector<std::uint8_t> Prefixed(std::vector<std::uint8_t> prefix,
                                   const std::vector<std::uint8_t>& body) {
    prefix.insert(prefix.end(), body.begin(), body.end());
    return prefix;
}

// Turns little-endian UTF-16 into big-endian, for example 3C 00 into 00 3C. With an odd length the
// last byte stays where it is, and empty input comes back empty.
std::vector<std::uint8_t> SwapPairs(std::vector<std::uint8_t> bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// Holds a function rather than the bytes, so the input is built when the test runs.
struct EncodingCase {
    const char* label;
    std::function<std::vector<std::uint8_t>()> bytes;
};

class LoadXmlFileEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// All forms must give the same name, number and text. ENTRY reads as exactly "0.5000", although
// the source has two spaces before V and a line break after it.
TEST_P(LoadXmlFileEncodingTest, ReadsTheSameDocument) {
    TempDir dir;
    const std::string path = dir.File("in.xml");
    WriteAll(path, GetParam().bytes());
    const auto doc = LoadXmlFile(path);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(GetAttribute(doc->child("LIB").child("ENTRY"), "NAME"), "Ünïcødé");
    EXPECT_EQ(GetChildReal(*doc, "//V"), 0.5f);
    EXPECT_EQ(GetChildText(*doc, "//ENTRY"), "0.5000") << "white space between elements is dropped";
}

// Without a mark or a declaration, the encoding has to be recognised from the bytes themselves. In
// Utf8StillDeclaredAsUtf16 the declaration contradicts the bytes, as when an editor saves the file
// as UTF-8 and leaves the first line alone; the bytes win.
INSTANTIATE_TEST_SUITE_P(
    Forms, LoadXmlFileEncodingTest,
    ::testing::Values(
        EncodingCase{
            "Utf16LittleEndianWithMark",
            [] {
                const auto text = WithDeclaration("UTF-16");
                return Prefixed({0xFF, 0xFE}, Utf8ToUtf16Le(std::string(text.begin(), text.end())));
            }},
        EncodingCase{"Utf16BigEndianWithMark",
                     [] {
                         // The big-endian form is made by swapping the little-endian one, and its
                         // FE FF mark is added after the swap so that it is not swapped too.
                         const auto le = Utf8ToUtf16Le(kHandEdited);
                         return Prefixed({0xFE, 0xFF}, SwapPairs(le));
                     }},
        EncodingCase{"Utf16LittleEndianWithoutMark", [] { return Utf8ToUtf16Le(kHandEdited); }},
        EncodingCase{"Utf8WithoutDeclaration", [] { return Bytes(kHandEdited); }},
        EncodingCase{"Utf8WithMark",
                     [] {
                         return Prefixed({0xEF, 0xBB, 0xBF}, Bytes(kHandEdited));
                     }},
        EncodingCase{"Utf8DeclaredAsUtf8", [] { return WithDeclaration("UTF-8"); }},
        EncodingCase{"Utf8StillDeclaredAsUtf16", [] { return WithDeclaration("UTF-16"); }}),
    [](const auto& info) { return std::string(info.param.label); });

struct BadInputCase {
    const char* label;
    /// Creates the input below the folder and returns its path.
    std::function<std::string(const TempDir&)> make;
};

// Writes the text as bad.xml and returns its path. The fixed name causes no clash because each
// case has its own folder.
std::string WriteText(const TempDir& dir, std::string_view text) {
    WriteAll(dir.File("bad.xml"), Bytes(text));
    return dir.File("bad.xml");
}

class LoadXmlFileBadInputTest : public ::testing::TestWithParam<BadInputCase> {};

// The maker runs first and leaves its input in the folder; the path it returns goes straight to
// LoadXmlFile. Failure is an empty optional, not an exception.
TEST_P(LoadXmlFileBadInputTest, Fails) {
    TempDir dir;
    EXPECT_FALSE(LoadXmlFile(GetParam().make(dir)).has_value());
}

// Beyond malformed tags, the table requires one root element with no text around it: two roots, or
// text before or after the root, are refused although each piece is well formed.
INSTANTIATE_TEST_SUITE_P(
    Inputs, LoadXmlFileBadInputTest,
    ::testing::Values(
        BadInputCase{"MissingFile", [](const TempDir& d) { return d.File("none.xml"); }},
        BadInputCase{"Folder", [](const TempDir& d) { return d.Path().string(); }},
        BadInputCase{"Pipe",
                     [](const TempDir& d) {
                         // Opening a pipe for reading normally blocks until a writer appears, and
                         // none does here. The loader therefore has to turn it away without
                         // waiting, or the test would hang.
                         EXPECT_EQ(::mkfifo(d.File("pipe.xml").c_str(), 0600), 0);
                         return d.File("pipe.xml");
                     }},
        BadInputCase{"LargerThanTheLimit",
                     [](const TempDir& d) {
                         WriteText(d, "<A/>");  // valid, then zeros, which parse
                         // Growing the file fills it with zeros to one byte above the limit, so
                         // its size alone is the reason for refusal.
                         std::filesystem::resize_file(d.File("bad.xml"), kMaxDocumentBytes + 1);
                         return d.File("bad.xml");
                     }},
        BadInputCase{"EmptyFile", [](const TempDir& d) { return WriteText(d, ""); }},
        BadInputCase{"OnlyWhiteSpace", [](const TempDir& d) { return WriteText(d, " \n "); }},
        BadInputCase{"OnlyDeclaration",
                     [](const TempDir& d) { return WriteText(d, "<?xml version=\"1.0\"?>"); }},
        BadInputCase{"OnlyComment", [](const TempDir& d) { return WriteText(d, "<!-- x -->"); }},
        BadInputCase{"PlainText", [](const TempDir& d) { return WriteText(d, "B:0.1,C:0.2"); }},
        BadInputCase{"Bitmap",
                     [](const TempDir& d) {
                         // Binary data without a single '<', so there is no element to find.
                         std::vector<std::uint8_t> bmp = {'B', 'M', 0x36, 0, 0,   0,
                                                          0,   0,   0,    0, 0x36};
                         bmp.resize(64, 0x80);
                         WriteAll(d.File("bad.xml"), bmp);
                         return d.File("bad.xml");
                     }},
        BadInputCase{"TruncatedHalfWay",
                     [](const TempDir& d) {
                         // Half of valid UTF-16 output: mark and declaration are intact, but the
                         // closing root tag is cut off. What was read up to the cut must not be
                         // returned as a document.
                         auto bytes = SerialiseXml(SampleDocument());
                         bytes.resize(bytes.size() / 2);
                         WriteAll(d.File("bad.xml"), bytes);
                         return d.File("bad.xml");
                     }},
        BadInputCase{"UnclosedRoot", [](const TempDir& d) { return WriteText(d, "<A><B/>"); }},
        BadInputCase{"MismatchedTags", [](const TempDir& d) { return WriteText(d, "<A></B>"); }},
        BadInputCase{"TwoRoots", [](const TempDir& d) { return WriteText(d, "<A/><B/>"); }},
        BadInputCase{"TextBeforeRoot", [](const TempDir& d) { return WriteText(d, "x<A/>"); }},
        BadInputCase{"TextAfterRoot", [](const TempDir& d) { return WriteText(d, "<A/>tail"); }},
        BadInputCase{"UnquotedAttribute",
                     [](const TempDir& d) { return WriteText(d, "<A B=1/>"); }},
        BadInputCase{"BrokenTag", [](const TempDir& d) { return WriteText(d, "<A><</A>"); }}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace halvorn
