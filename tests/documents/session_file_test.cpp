/*
 * Checks that a session survives being written and read back, and what the reader does with old,
 * damaged or incomplete files. Most tests hand the reader a content object already filled by
 * Preset, so a value that was read can be told from one that was left alone. A refused file must
 * change nothing, while an accepted one follows separate rules for each element that is missing or
 * malformed. The parameterised suites wrap a fragment in the root element and compare the outcome
 * with a table.
 */
#include "documents/session_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "documents/parameter_block.h"
#include "documents/text_values.h"
#include "tests/documents/settings_fixture.h"

namespace halvorn {
namespace {

using testing::DocumentDir;
using testing::PatternedRecord;
using testing::ReadAll;
using testing::WriteUtf16File;

// The quotes, ampersand and angle brackets in the material name have a meaning in XML, so they
// come back intact only if they are escaped on writing and unescaped on reading.
AppSettings SessionSettings() {
    AppSettings s;
    s.material.name = "Say \"Cheese\" & <Board>";
    s.material.type = "Wood";
    s.machineName = "Generic CO2 Laser";
    s.model = MachineModel{"CO2 60 W", 59.123456f, 31.25f, 0.0125f,  0.00375f, 508,
                           2.5f,       {60},       {2.0f}, {0.004f}, {500}};
    s.params = PatternedRecord(21);
    return s;
}

// Each value differs from the layout a new SessionFileContent starts with (0, 1, true, true,
// false, true, false), so a member lost in writing or reading shows up in the comparison.
const SessionLayout kLayout{3, 2, false, false, true, false, true};

// Values that differ from those in SessionSettings, so one left over after reading is recognised.
// The image size and the layout keep their defaults.
SessionFileContent Preset() {
    SessionFileContent content;
    content.imagePath = "/preset.jpg";
    content.materialName = "preset material";
    content.machineName = "preset make";
    content.model = MachineModel{"preset", 9, 9, 9, 9, 9, 7.5f, {1}, {2}, {3}, {4}};
    content.params = PatternedRecord(77);
    return content;
}

TEST(SessionFile, WriteThenReadGivesTheSession) {
    const DocumentDir dir;
    // Combines a very long path, a non-ASCII letter and characters XML must escape. The path is
    // only stored as text; no photograph is needed there.
    const std::string imagePath = "/photos/" + std::string(300, 'x') + "/Möwe & <Hund>.jpg";
    const AppSettings settings = SessionSettings();
    ASSERT_TRUE(WriteSessionFile(dir.File("s.hvs"), imagePath, 1234, 987, settings, kLayout));

    SessionFileContent read = Preset();
    ASSERT_TRUE(ReadSessionFile(dir.File("s.hvs"), read));
    EXPECT_EQ(read.imagePath, imagePath);
    EXPECT_EQ(read.imageWidth, 1234);
    EXPECT_EQ(read.imageHeight, 987);
    EXPECT_EQ(read.materialName, settings.material.name);
    EXPECT_EQ(read.machineName, settings.machineName);
    EXPECT_EQ(read.model.name, settings.model.name);
    EXPECT_EQ(read.params.ToBytes(), settings.params.ToBytes());
    EXPECT_EQ(read.layout, kLayout);
    // Compared at six decimals instead of bit by bit, so a float that was rounded on its way
    // through text still counts as equal.
    const std::pair<float, float> values[] = {{read.model.power, settings.model.power},
                                              {read.model.maxSpeed, settings.model.maxSpeed},
                                              {read.model.turnTime, settings.model.turnTime},
                                              {read.model.spotSize, settings.model.spotSize}};
    for (const auto& [got, wanted] : values)
        EXPECT_EQ(FormatReal(got, 6), FormatReal(wanted, 6));
    EXPECT_EQ(read.model.dpi, 508);
    EXPECT_EQ(read.model.lensSize, 7.5f) << "not stored: the caller's value stays";
    // The list is still the one from Preset, not the {60} of the written settings.
    EXPECT_EQ(read.model.watts, std::vector<float>{1});

    // Starts from the original settings because the lens size and the lists do not come back from
    // the file. Writing the values just read must then give identical bytes, so repeated opening
    // and saving does not drift.
    AppSettings rewritten = settings;
    rewritten.model.power = read.model.power;
    rewritten.model.maxSpeed = read.model.maxSpeed;
    rewritten.model.turnTime = read.model.turnTime;
    rewritten.model.spotSize = read.model.spotSize;
    ASSERT_TRUE(WriteSessionFile(dir.File("again.hvs"), read.imagePath, read.imageWidth,
                                 read.imageHeight, rewritten, read.layout));
    EXPECT_EQ(ReadAll(dir.File("again.hvs")), ReadAll(dir.File("s.hvs")));
}

TEST(SessionFile, SessionWithoutAPhotographHasAnEmptyPath) {
    const DocumentDir dir;
    ASSERT_TRUE(WriteSessionFile(dir.File("s.hvs"), "", 0, 0, AppSettings{}, SessionLayout{}));
    SessionFileContent read = Preset();
    ASSERT_TRUE(ReadSessionFile(dir.File("s.hvs"), read));
    // An empty path replaces the caller's /preset.jpg; it is not treated as a missing value.
    EXPECT_EQ(read.imagePath, "");
    EXPECT_EQ(read.materialName, "Cherry with light vertical grain");
    EXPECT_EQ(read.machineName, "User Defined Laser");
}

struct RefusedCase {
    // Becomes the test's name suffix, so it must be unique within the suite and free of spaces and
    // punctuation.
    const char* label;
    std::vector<std::uint8_t> bytes;
};

class RefusedSessionTest : public ::testing::TestWithParam<RefusedCase> {};

// Reading is all or nothing for these files: the path, the model and the parameter record must
// still be the preset ones after the failure.
TEST_P(RefusedSessionTest, FailsAndLeavesTheContent) {
    const DocumentDir dir;
    testing::WriteAll(dir.File("s.hvs"), GetParam().bytes);
    SessionFileContent content = Preset();
    EXPECT_FALSE(ReadSessionFile(dir.File("s.hvs"), content));
    EXPECT_EQ(content.imagePath, "/preset.jpg");
    EXPECT_EQ(content.model, Preset().model);
    EXPECT_EQ(content.params.ToBytes(), PatternedRecord(77).ToBytes());
}

/// A binary session file of an older version: its marker, then a raw parameter record.
std::vector<std::uint8_t> OldSessionFile(std::string_view marker) {
    // The marker goes in without a terminating zero, so the record starts right behind it: at byte
    // 9 for "HVS3.10XX", but at byte 8 for the "HV3.00" marker with two spaces.
    std::vector<std::uint8_t> bytes(marker.begin(), marker.end());
    const ParameterBytes record = PatternedRecord(2).ToBytes();
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedSessionTest,
    ::testing::Values(RefusedCase{"HVS310", OldSessionFile("HVS3.10XX")},
                      RefusedCase{"HVS302", OldSessionFile("HVS3.02XX")},
                      RefusedCase{"HVS301", OldSessionFile("HVS3.01XX")},
                      RefusedCase{"HV300ThreeSpaces", OldSessionFile("HV3.00   ")},
                      RefusedCase{"HV300TwoSpaces", OldSessionFile("HV3.00  ")},
                      RefusedCase{"Empty", {}},
                      RefusedCase{"NotXml", testing::Bytes("<HALVORN-SESSION><IMAGE>")}),
    [](const auto& info) { return std::string(info.param.label); });

// The same characters that mark an old file are ordinary text inside an element. The file is read
// as XML, and the three trailing spaces remain part of the path.
TEST(SessionFile, MarkerOnlyCountsAtTheStart) {
    const DocumentDir dir;
    WriteUtf16File(dir.File("s.hvs"),
                   "<HALVORN-SESSION><IMAGE WIDTH=\"5\">HV3.00   </IMAGE></HALVORN-SESSION>");
    SessionFileContent content;
    ASSERT_TRUE(ReadSessionFile(dir.File("s.hvs"), content));
    EXPECT_EQ(content.imagePath, "HV3.00   ");
}

// Opening a named pipe for reading normally waits until some writer opens it. None ever does here,
// so a reader that opened the path in the plain way would hang the test.
TEST(SessionFile, PipeIsRefusedWithoutBlocking) {
    const DocumentDir dir;
    ASSERT_EQ(::mkfifo(dir.File("s.hvs").c_str(), 0600), 0);
    SessionFileContent content = Preset();
    EXPECT_FALSE(ReadSessionFile(dir.File("s.hvs"), content));
    EXPECT_EQ(content.imagePath, "/preset.jpg");
}

TEST(SessionFile, MissingFileFails) {
    const DocumentDir dir;
    SessionFileContent content = Preset();
    EXPECT_FALSE(ReadSessionFile(dir.File("none.hvs"), content));
    EXPECT_EQ(content.imagePath, "/preset.jpg");
}

struct LayoutCase {
    const char* label;
    const char* ui;  ///< the UI element, or nothing
    SessionLayout expected;
};

class SessionLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Without a UI element the caller's layout stays. With one, an absent attribute takes a fixed
// value instead of the caller's: LOWERPANEL and SYNCZOOM become true, the other switches false and
// both views 0. So an empty UI element turns the right view from 1 to 0 and the splitter off. View
// numbers use the leading integer, "2x" giving 2 and "x2" giving 0, while a switch is on only for
// exactly "1".
TEST_P(SessionLayoutTest, ReadsTheLayoutByItsRules) {
    const DocumentDir dir;
    WriteUtf16File(dir.File("s.hvs"),
                   std::string("<HALVORN-SESSION>") + GetParam().ui + "</HALVORN-SESSION>");
    SessionFileContent content;  // the new-session layout: 0, 1, split, panel, sync
    ASSERT_TRUE(ReadSessionFile(dir.File("s.hvs"), content));
    EXPECT_EQ(content.layout, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SessionLayoutTest,
    ::testing::Values(
        LayoutCase{"NoUiKeepsTheCallersLayout", "",
                   SessionLayout{0, 1, true, true, false, true, false}},
        LayoutCase{"PartialUi", "<UI LEFTVIEW=\"2\" LOWERPANEL=\"0\" INTERACTIVE=\"1\"/>",
                   SessionLayout{2, 0, false, false, true, true, false}},
        LayoutCase{"EmptyUi", "<UI/>", SessionLayout{0, 0, false, true, false, true, false}},
        LayoutCase{"Full",
                   "<UI LEFTVIEW=\"3\" RIGHTVIEW=\"2\" SPLITTER=\"1\" LOWERPANEL=\"1\" "
                   "INTERACTIVE=\"0\" SYNCZOOM=\"0\" DISPLAYINFO=\"1\"/>",
                   SessionLayout{3, 2, true, true, false, false, true}},
        LayoutCase{"WordsAreNotOne",
                   "<UI LEFTVIEW=\"2x\" RIGHTVIEW=\"x2\" SPLITTER=\"true\" LOWERPANEL=\"yes\" "
                   "SYNCZOOM=\" 1\" DISPLAYINFO=\"01\"/>",
                   SessionLayout{2, 0, false, false, false, false, false}}),
    [](const auto& info) { return std::string(info.param.label); });

struct MachineCase {
    const char* label;
    const char* machine;
    MachineModel expected;  ///< lensSize and lists stay the preset's
    std::string make;
};

class SessionMachineTest : public ::testing::TestWithParam<MachineCase> {};

// A missing MACHINE element zeroes the five numbers but keeps both names; a present one without
// NAME or MODEL empties the name concerned. The real numbers accept leading spaces and trailing
// letters, so " 40" gives 40 and "0.004mm" gives 0.004. DPI is strict: " 600" and "600.0" both
// become 0.
TEST_P(SessionMachineTest, ReadsTheMachineByItsRules) {
    const DocumentDir dir;
    WriteUtf16File(dir.File("s.hvs"),
                   std::string("<HALVORN-SESSION>") + GetParam().machine + "</HALVORN-SESSION>");
    SessionFileContent content = Preset();
    ASSERT_TRUE(ReadSessionFile(dir.File("s.hvs"), content));
    EXPECT_EQ(content.model, GetParam().expected);
    EXPECT_EQ(content.machineName, GetParam().make);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, SessionMachineTest,
    ::testing::Values(
        MachineCase{"NoMachineZeroesTheNumbersOnly", "",
                    MachineModel{"preset", 0, 0, 0, 0, 0, 7.5f, {1}, {2}, {3}, {4}}, "preset make"},
        MachineCase{"WithoutPower",
                    "<MACHINE NAME=\"M\" MODEL=\"X\" MAXSPEED=\"20.5\" TURNTIME=\"\" "
                    "SPOTSIZE=\"0.004mm\" DPI=\"600\"/>",
                    MachineModel{"X", 0, 20.5f, 0, 0.004f, 600, 7.5f, {1}, {2}, {3}, {4}}, "M"},
        MachineCase{"DpiMustBeADecimalInteger",
                    "<MACHINE NAME=\"M\" POWER=\"word\" DPI=\"600.0\"/>",
                    MachineModel{"", 0, 0, 0, 0, 0, 7.5f, {1}, {2}, {3}, {4}}, "M"},
        MachineCase{"DpiWithSpaceIsRefused", "<MACHINE DPI=\" 600\" POWER=\" 40\"/>",
                    MachineModel{"", 40, 0, 0, 0, 0, 7.5f, {1}, {2}, {3}, {4}}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SessionFile, ImageSizeUsesTheLeadingInteger) {
    const DocumentDir dir;
    WriteUtf16File(dir.File("s.hvs"),
                   "<HALVORN-SESSION><IMAGE WIDTH=\"640px\" HEIGHT=\"tall\">/p.png</IMAGE>"
                   "</HALVORN-SESSION>");
    SessionFileContent content;
    // Non-zero beforehand, to show that the unreadable HEIGHT is set to 0 and does not keep the
    // old value.
    content.imageWidth = 5;
    content.imageHeight = 5;
    ASSERT_TRUE(ReadSessionFile(dir.File("s.hvs"), content));
    EXPECT_EQ(content.imageWidth, 640);
    EXPECT_EQ(content.imageHeight, 0);
    EXPECT_EQ(content.imagePath, "/p.png");
}

// A bad parameter block does not make the whole file fail. Reading succeeds and the record stays
// entirely the preset one, with no part of the block copied in, whether the text is empty, cut
// short, four characters too long or not a block at all.
TEST(SessionFile, ParametersOfTheWrongLengthLeaveTheRecord) {
    const DocumentDir dir;
    const std::string block = EncodeParameterBlock(PatternedRecord(3));
    for (const std::string& text :
         {std::string(), block.substr(0, 616), block + "AAAA", std::string("***")}) {
        SCOPED_TRACE(text.size());
        WriteUtf16File(dir.File("s.hvs"),
                       "<HALVORN-SESSION><PARAMS302>" + text + "</PARAMS302></HALVORN-SESSION>");
        SessionFileContent content = Preset();
        ASSERT_TRUE(ReadSessionFile(dir.File("s.hvs"), content));
        EXPECT_EQ(content.params.ToBytes(), PatternedRecord(77).ToBytes());
    }
}

// A missing parent folder is reported as a failure; the writer does not create it.
TEST(SessionFile, UnwritableFolderFails) {
    EXPECT_FALSE(WriteSessionFile("/nonexistent-halvorn-folder/s.hvs", "", 0, 0, AppSettings{},
                                  SessionLayout{}));
}

}  // namespace
}  // namespace halvorn
