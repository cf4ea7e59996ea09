#include "documents/parameter_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "documents/base64.h"
#include "documents/parameter_block.h"
#include "documents/xml_document.h"
#include "documents/xml_file.h"
#include "tests/documents/document_files.h"

namespace halvorn {
namespace {

using testing::Bytes;
using testing::PatternedRecord;
using testing::ReadAll;
using testing::ReadWrittenText;
using TempDir = testing::DocumentDir;
using testing::WriteAll;
using testing::WriteUtf16File;

/// What a caller holds before a read: any failed read must leave exactly this.
ProcessParameters Scratch() {
    ProcessParameters p;
    p.gamma = 2.5f;
    p.thresholdLevel = 77;
    return p;
}

void ExpectUnchanged(const ProcessParameters& p) {
    EXPECT_EQ(p.ToBytes(), Scratch().ToBytes());
}

TEST(ParameterFile, WrittenFileHoldsTheRecordAsBase64) {
    TempDir dir;
    const std::string path = dir.File("settings.hvp");
    const ProcessParameters record = PatternedRecord();
    ASSERT_TRUE(WriteParameterFile(path, record));
    const std::string block = EncodeBase64(record.ToBytes());
    ASSERT_EQ(block.size(), 620u);
    EXPECT_EQ(ReadWrittenText(path),
              "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>\n"
              "<HALVORN-PARAMS VERSION=\"3.2.1.3\">\n"
              "\t<PARAMS302>" +
                  block +
                  "</PARAMS302>\n"
                  "</HALVORN-PARAMS>\n");
}

TEST(ParameterFile, WriteReadWriteKeepsEveryByte) {
    TempDir dir;
    const std::string first = dir.File("a.hvp");
    const std::string second = dir.File("b.hvp");
    ASSERT_TRUE(WriteParameterFile(first, PatternedRecord()));
    ProcessParameters read = Scratch();
    ASSERT_TRUE(ReadParameterFile(first, read));
    EXPECT_EQ(read.ToBytes(), PatternedRecord().ToBytes());
    ASSERT_TRUE(WriteParameterFile(second, read));
    EXPECT_EQ(ReadAll(first), ReadAll(second));
}

TEST(ParameterFile, WriteFailureIsReported) {
    TempDir dir;
    EXPECT_FALSE(WriteParameterFile(dir.File("missing/x.hvp"), PatternedRecord()));
}

struct LegacyCase {
    const char* label;
    std::string marker;
    std::size_t fileBytes;  // marker included
    bool accepted;
};

class LegacyParameterFileTest : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(LegacyParameterFileTest, ReadsTheRecordAfterTheMarker) {
    TempDir dir;
    const std::string path = dir.File("old.hvp");
    const ParameterBytes record = PatternedRecord(41).ToBytes();
    std::vector<std::uint8_t> file = Bytes(GetParam().marker);
    file.insert(file.end(), record.begin(), record.end());
    file.resize(GetParam().fileBytes, 0xEE);
    WriteAll(path, file);

    ProcessParameters read = Scratch();
    ASSERT_EQ(ReadParameterFile(path, read), GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_EQ(read.ToBytes(), record);
    } else {
        ExpectUnchanged(read);
    }
}

INSTANTIATE_TEST_SUITE_P(Markers, LegacyParameterFileTest,
                         ::testing::Values(LegacyCase{"Hvp302", "HVP3.02XX", 472, true},
                                           LegacyCase{"Hvp301", "HVP3.01XX", 472, true},
                                           LegacyCase{"Hvp310", "HVP3.10XX", 472, true},
                                           LegacyCase{"OldestSession", "HVS3.01XX", 472, true},
                                           LegacyCase{"TrailingBytesIgnored", "HVS3.01XX", 1000,
                                                      true},
                                           LegacyCase{"OneByteShort", "HVP3.02XX", 471, false},
                                           LegacyCase{"OnlyTheMarker", "HVP3.10XX", 9, false},
                                           LegacyCase{"Session302", "HVS3.02XX", 472, false},
                                           LegacyCase{"Session310", "HVS3.10XX", 472, false},
                                           LegacyCase{"Session300", "HV3.00   ", 472, false},
                                           LegacyCase{"LowerCase", "hvp3.02xx", 472, false},
                                           LegacyCase{"ShortMarker", "HVP3.02X", 472, false}),
                         [](const auto& info) { return std::string(info.param.label); });

/// A session file as the program writes it: the record is one element among others.
void WriteSessionLike(const std::string& path, const ProcessParameters& record) {
    pugi::xml_document doc = NewXmlDocument();
    pugi::xml_node root = AddElement(doc, doc, "HALVORN-SESSION");
    SetAttribute(root, "VERSION", kDocumentVersion);
    pugi::xml_node image = AddTextElement(doc, root, "IMAGE", "/home/u/photo.jpg");
    SetAttribute(image, "WIDTH", "640");
    SetAttribute(image, "HEIGHT", "480");
    pugi::xml_node material = AddElement(doc, root, "MATERIAL");
    SetAttribute(material, "NAME", "Cherry");
    pugi::xml_node ui = AddElement(doc, root, "UI");
    SetAttribute(ui, "LEFTVIEW", "0");
    AddTextElement(doc, root, "PARAMS302", EncodeParameterBlock(record));
    ASSERT_TRUE(WriteXmlFile(doc, path));
}

/// A preferences file: a material with its own base64 DATA comes before PARAMS302.
void WritePreferencesLike(const std::string& path, const ProcessParameters& record) {
    pugi::xml_document doc = NewXmlDocument();
    pugi::xml_node root = AddElement(doc, doc, "HALVORN-PREFS");
    AddTextElement(doc, root, "APPVERSION", kDocumentVersion);
    pugi::xml_node material = AddElement(doc, root, "MATERIAL");
    AddTextElement(doc, material, "NAME", "Cherry");
    AddTextElement(doc, material, "DATA", EncodeParameterBlock(PatternedRecord(99)));
    AddTextElement(doc, root, "PARAMS302", EncodeParameterBlock(record));
    pugi::xml_node recent = AddElement(doc, root, "RECENT-FILES");
    AddTextElement(doc, recent, "FILE", "/home/u/a.png");
    ASSERT_TRUE(WriteXmlFile(doc, path));
}

TEST(ParameterFile, SessionAndPreferencesFilesLoadAsParameterFiles) {
    TempDir dir;
    const ProcessParameters record = PatternedRecord(17);
    WriteSessionLike(dir.File("work.hvs"), record);
    WritePreferencesLike(dir.File("prefs.bin"), record);
    for (const char* name : {"work.hvs", "prefs.bin"}) {
        SCOPED_TRACE(name);
        ProcessParameters read = Scratch();
        ASSERT_TRUE(ReadParameterFile(dir.File(name), read));
        EXPECT_EQ(read.ToBytes(), record.ToBytes());
    }
}

TEST(ParameterFile, HandEditedFileWithAnotherRootAndWrappedBase64Loads) {
    ProcessParameters read = Scratch();
    ASSERT_TRUE(ReadParameterFile(testing::kDocumentData + "other_root.hvp", read));
    EXPECT_EQ(read.ToBytes(), PatternedRecord().ToBytes());
}

struct BadDocumentCase {
    const char* label;
    std::string text;  // written as UTF-16 with its mark
};

class BadParameterDocumentTest : public ::testing::TestWithParam<BadDocumentCase> {};

TEST_P(BadParameterDocumentTest, FailsAndLeavesTheRecord) {
    TempDir dir;
    const std::string path = dir.File("bad.hvp");
    WriteUtf16File(path, GetParam().text);
    ProcessParameters read = Scratch();
    EXPECT_FALSE(ReadParameterFile(path, read));
    ExpectUnchanged(read);
}

std::string Block(std::size_t bytes) {
    return EncodeBase64(std::vector<std::uint8_t>(bytes, 0x5A));
}

std::string Params(const std::string& content) {
    return "<HALVORN-PARAMS VERSION=\"3.2.1.3\"><PARAMS302>" + content +
           "</PARAMS302></HALVORN-PARAMS>";
}

/// `text` with the character at `at` replaced by `c`.
std::string WithCharacter(std::string text, std::size_t at, char c) {
    text[at] = c;
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, BadParameterDocumentTest,
    ::testing::Values(
        BadDocumentCase{"NoParametersElement", "<HALVORN-PARAMS VERSION=\"3.2.1.3\"/>"},
        BadDocumentCase{"EmptyParameters", Params("")},
        BadDocumentCase{"Decodes462Bytes", Params(Block(462))},
        BadDocumentCase{"Decodes464Bytes", Params(Block(464))},
        BadDocumentCase{"InvalidCharacter", Params(WithCharacter(Block(463), 100, '!'))},
        BadDocumentCase{"LengthNotAMultipleOfFour", Params(Block(463).substr(1))},
        BadDocumentCase{"FirstElementIsTheOneTaken", "<R><PARAMS302>" + Block(10) +
                                                         "</PARAMS302><PARAMS302>" + Block(463) +
                                                         "</PARAMS302></R>"},
        BadDocumentCase{"ElementNameIsCaseSensitive",
                        "<R><params302>" + Block(463) + "</params302></R>"},
        BadDocumentCase{"DamagedXml", Params(Block(463)).substr(0, 300)},
        BadDocumentCase{"NotXml", "This is not a parameter file."}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ParameterFile, MissingOrUnreadableFileFails) {
    TempDir dir;
    ProcessParameters read = Scratch();
    EXPECT_FALSE(ReadParameterFile(dir.File("none.hvp"), read));
    EXPECT_FALSE(ReadParameterFile(dir.Path().string(), read));
    WriteAll(dir.File("short.hvp"), Bytes("HVP"));
    EXPECT_FALSE(ReadParameterFile(dir.File("short.hvp"), read));
    ASSERT_EQ(::mkfifo(dir.File("pipe.hvp").c_str(), 0600), 0);
    EXPECT_FALSE(ReadParameterFile(dir.File("pipe.hvp"), read)) << "and does not wait for a writer";
    ExpectUnchanged(read);
}

TEST(ParameterBlock, CopiesOnlyExactly463Bytes) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{462}, std::size_t{464}}) {
        SCOPED_TRACE(size);
        ProcessParameters p = Scratch();
        EXPECT_FALSE(DecodeParameterBlock(Block(size), p));
        ExpectUnchanged(p);
    }
    ProcessParameters p = Scratch();
    EXPECT_TRUE(DecodeParameterBlock(EncodeParameterBlock(PatternedRecord()), p));
    EXPECT_EQ(p.ToBytes(), PatternedRecord().ToBytes());
}

}  // namespace
}  // namespace halvorn
