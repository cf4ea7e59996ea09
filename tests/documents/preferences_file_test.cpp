#include "documents/preferences_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/parameter_block.h"
#include "documents/xml_file.h"
#include "tests/documents/settings_fixture.h"

namespace halvorn {
namespace {

using testing::DocumentDir;
using testing::PatternedRecord;
using testing::ReadAll;
using testing::ReadWrittenText;
using testing::WriteUtf16File;

/// Settings in which every stored field differs from its default.
AppSettings ChangedSettings() {
    AppSettings s;
    s.appVersion = "3.2.1.4";
    s.dataFolder = "/home/ü/.local/share/Halvorn32/";
    s.engravedExtension = "bmp";
    s.grayExtension = "jpg";
    s.simulatedExtension = "tiff";
    s.originalExtension = "jpg";
    s.units = "mm";
    s.showDpiMismatch = false;
    s.neverMirror = true;
    s.showSplit = false;
    s.showInteractive = true;
    s.recentFiles = {"/photos/Dog & <Cat>.jpg", "/photos/dog & <cat>.jpg", "/Fotos/Möwe.png"};
    s.machineName = "Acme \"Pro\" Series";
    s.model =
        MachineModel{"Model 'A'", 29.6f,       35.5f,        0.0125f,          0.004f,          600,
                     1.5f,        {30, 40.5f}, {1.5f, 2.0f}, {0.003f, 0.004f}, {300, 600, 1200}};
    s.material.type = "Stone";
    s.material.name = "Black Granite";
    s.material.version = "2.0";
    s.material.image = "black_granite.bmp";
    s.material.data = EncodeParameterBlock(PatternedRecord(5));
    s.material.colour = "B:0.100,C:0.200,R:0.000,G:0.000,BL:-0.300";
    s.material.isDefault = true;
    s.params = PatternedRecord(9);
    return s;
}

TEST(Preferences, WriteThenReadGivesTheSameSettings) {
    const DocumentDir dir;
    const AppSettings written = ChangedSettings();
    ASSERT_TRUE(WritePreferences(dir.File("prefs.bin"), written));

    AppSettings read;
    ASSERT_TRUE(ReadPreferences(dir.File("prefs.bin"), read));
    EXPECT_EQ(read, written);

    ASSERT_TRUE(WritePreferences(dir.File("again.bin"), read));
    EXPECT_EQ(ReadAll(dir.File("again.bin")), ReadAll(dir.File("prefs.bin")));
}

TEST(Preferences, FieldsThatAreNotStoredKeepTheirValues) {
    const DocumentDir dir;
    AppSettings written = ChangedSettings();
    written.tempFolder = "ELSEWHERE/";
    written.backgroundRemovalAvailable = false;
    written.material.imageType = 2;
    ASSERT_TRUE(WritePreferences(dir.File("prefs.bin"), written));

    AppSettings read;
    read.material.imageType = 1;
    ASSERT_TRUE(ReadPreferences(dir.File("prefs.bin"), read));
    EXPECT_EQ(read.tempFolder, "TEMP/");
    EXPECT_TRUE(read.backgroundRemovalAvailable);
    EXPECT_EQ(read.material.imageType, 1);
}

TEST(Preferences, WritesTheElementsInStoredOrderWithTheirFormats) {
    const DocumentDir dir;
    AppSettings settings;
    settings.model = MachineModel{"Custom", 40, 20, 0.01f, 0.004f, 500, 2, {40}, {}, {}, {500}};
    settings.recentFiles = {"/a.jpg"};
    ASSERT_TRUE(WritePreferences(dir.File("prefs.bin"), settings));
    const std::string text = ReadWrittenText(dir.File("prefs.bin"));

    std::size_t at = 0;
    for (const char* expected :
         {"<HALVORN-PREFS>",
          "<APPVERSION>3.2.1.3</APPVERSION>",
          "<APPPATH />",
          "<MACHINENAME>User Defined Laser</MACHINENAME>",
          "<MACHINE-MODEL>",
          "<NAME>Custom</NAME>",
          "<POWER>40.000000</POWER>",
          "<MAXSPEED>20.000000</MAXSPEED>",
          "<TURNTIME>0.010000</TURNTIME>",
          "<SPOTSIZE>0.004000</SPOTSIZE>",
          "<DPI>500</DPI>",
          "<LENSSIZE>2.000000</LENSSIZE>",
          "<WATT>40.000000</WATT>",
          "<RESOLUTIONS>",
          "<DPI>500</DPI>",
          "</MACHINE-MODEL>",
          "<MATERIAL>",
          "<TYPE>Wood</TYPE>",
          "<NAME>Cherry with light vertical grain</NAME>",
          "<ISDEFAULT>0</ISDEFAULT>",
          "</MATERIAL>",
          "<PARAMS302>",
          "<DEFAULTS ENGR=\"png\" GRAY=\"png\" SIMU=\"png\" ORIG=\"png\" UNITS=\"inches\" "
          "DPIMISMATCH=\"1\" NEVERMIRRORIMAGE=\"0\" SHOWSPLITWINDOW=\"1\" "
          "SHOWINTERACTIVEMODE=\"0\"",
          "<RECENT-FILES>",
          "<FILE>/a.jpg</FILE>",
          "</HALVORN-PREFS>"}) {
        const std::size_t found = text.find(expected, at);
        ASSERT_NE(found, std::string::npos) << expected << " after offset " << at << " in\n"
                                            << text;
        at = found + 1;
    }
}

TEST(Preferences, UnreadableFilesChangeNothing) {
    const DocumentDir dir;
    testing::WriteAll(dir.File("broken.bin"), testing::Bytes("<HALVORN-PREFS><APPVERSION>"));
    WriteUtf16File(dir.File("other.bin"),
                   "<HALVORN-PARAMS><APPVERSION>9</APPVERSION><HALVORN-PREFS/></HALVORN-PARAMS>");
    testing::WriteAll(dir.File("empty.bin"), {});

    for (const char* name : {"missing.bin", "broken.bin", "other.bin", "empty.bin"}) {
        SCOPED_TRACE(name);
        AppSettings settings = ChangedSettings();
        EXPECT_FALSE(ReadPreferences(dir.File(name), settings));
        EXPECT_EQ(settings, ChangedSettings());
    }
}

TEST(Preferences, RootAloneEmptiesTheRecentFilesAndKeepsTheRest) {
    const DocumentDir dir;
    WriteUtf16File(dir.File("prefs.bin"), "<?xml version=\"1.0\"?><HALVORN-PREFS/>");
    AppSettings settings = ChangedSettings();
    ASSERT_TRUE(ReadPreferences(dir.File("prefs.bin"), settings));
    AppSettings expected = ChangedSettings();
    expected.recentFiles.clear();
    EXPECT_EQ(settings, expected);
}

struct SwitchCase {
    const char* label;
    const char* defaults;  ///< the DEFAULTS element, or nothing
    bool showDpiMismatch;
    bool neverMirror;
    bool showSplit;
    bool showInteractive;
    const char* units;
};

class PreferenceSwitchesTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(PreferenceSwitchesTest, MissingSwitchesCountAsOn) {
    const DocumentDir dir;
    WriteUtf16File(dir.File("prefs.bin"),
                   std::string("<HALVORN-PREFS>") + GetParam().defaults + "</HALVORN-PREFS>");
    AppSettings settings;  // never-mirror and interactive start off, the others on
    settings.units = "cm";
    ASSERT_TRUE(ReadPreferences(dir.File("prefs.bin"), settings));
    EXPECT_EQ(settings.showDpiMismatch, GetParam().showDpiMismatch);
    EXPECT_EQ(settings.neverMirror, GetParam().neverMirror);
    EXPECT_EQ(settings.showSplit, GetParam().showSplit);
    EXPECT_EQ(settings.showInteractive, GetParam().showInteractive);
    EXPECT_EQ(settings.units, GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, PreferenceSwitchesTest,
    ::testing::Values(
        SwitchCase{"NoDefaultsElementKeepsEverything", "", true, false, true, false, "cm"},
        SwitchCase{"EmptyDefaultsTurnsEverySwitchOn", "<DEFAULTS/>", true, true, true, true, "cm"},
        SwitchCase{"WithoutNeverMirror",
                   "<DEFAULTS DPIMISMATCH=\"0\" SHOWSPLITWINDOW=\"0\" SHOWINTERACTIVEMODE=\"0\" "
                   "UNITS=\"mm\"/>",
                   false, true, false, false, "mm"},
        SwitchCase{"OnlyTheTextOneCountsAsOn",
                   "<DEFAULTS DPIMISMATCH=\"true\" NEVERMIRRORIMAGE=\" 1\" SHOWSPLITWINDOW=\"01\" "
                   "SHOWINTERACTIVEMODE=\"1\" UNITS=\"\"/>",
                   false, false, false, true, ""}),
    [](const auto& info) { return std::string(info.param.label); });

struct MaterialFlagCase {
    const char* label;
    const char* element;
    bool isDefault;
};

class PreferenceMaterialFlagTest : public ::testing::TestWithParam<MaterialFlagCase> {};

TEST_P(PreferenceMaterialFlagTest, OnlyOneMakesADefaultEntry) {
    const DocumentDir dir;
    WriteUtf16File(dir.File("prefs.bin"), std::string("<HALVORN-PREFS><MATERIAL><NAME>Oak</NAME>") +
                                              GetParam().element + "</MATERIAL></HALVORN-PREFS>");
    AppSettings settings;
    settings.material.isDefault = !GetParam().isDefault;
    settings.material.image = "old.bmp";
    ASSERT_TRUE(ReadPreferences(dir.File("prefs.bin"), settings));
    EXPECT_EQ(settings.material.isDefault, GetParam().isDefault);
    EXPECT_EQ(settings.material.name, "Oak");
    EXPECT_EQ(settings.material.type, "") << "a missing child reads as the empty text";
    EXPECT_EQ(settings.material.image, "");
}

INSTANTIATE_TEST_SUITE_P(
    Flags, PreferenceMaterialFlagTest,
    ::testing::Values(MaterialFlagCase{"One", "<ISDEFAULT>1</ISDEFAULT>", true},
                      MaterialFlagCase{"Zero", "<ISDEFAULT>0</ISDEFAULT>", false},
                      MaterialFlagCase{"Missing", "", false},
                      MaterialFlagCase{"Word", "<ISDEFAULT>true</ISDEFAULT>", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Preferences, ModelValuesReadByTheirRules) {
    const DocumentDir dir;
    WriteUtf16File(dir.File("prefs.bin"),
                   "<HALVORN-PREFS><MACHINE-MODEL><POWER>fast</POWER><MAXSPEED>12.5in</MAXSPEED>"
                   "<DPI>600.9</DPI><WATTS><WATT>40</WATT><WATT>many</WATT><WATT>60</WATT></WATTS>"
                   "<RESOLUTIONS><DPI>299.99</DPI><DPI>-250.5</DPI></RESOLUTIONS>"
                   "<RESOLUTION><DPI>1000</DPI></RESOLUTION></MACHINE-MODEL></HALVORN-PREFS>");
    AppSettings settings;
    settings.model = MachineModel{"Old", 1, 2, 3, 4, 5, 6, {7}, {8}, {9}, {10}};
    ASSERT_TRUE(ReadPreferences(dir.File("prefs.bin"), settings));
    const MachineModel expected{"", 0, 12.5f, 0, 0, 600, 0, {40, 60}, {}, {}, {299, -250}};
    EXPECT_EQ(settings.model, expected);
}

TEST(Preferences, WrongLengthParametersLeaveTheRecord) {
    const DocumentDir dir;
    const std::string shortBlock = EncodeParameterBlock(PatternedRecord(1)).substr(0, 616);
    WriteUtf16File(dir.File("prefs.bin"),
                   "<HALVORN-PREFS><PARAMS302>" + shortBlock + "</PARAMS302></HALVORN-PREFS>");
    AppSettings settings;
    settings.params = PatternedRecord(4);
    ASSERT_TRUE(ReadPreferences(dir.File("prefs.bin"), settings));
    EXPECT_EQ(settings.params.ToBytes(), PatternedRecord(4).ToBytes());
}

std::vector<std::string> Paths(int first, int count) {
    std::vector<std::string> paths;
    for (int i = first; i < first + count; ++i)
        paths.push_back("/photos/" + std::to_string(i) + ".jpg");
    return paths;
}

struct RecentCase {
    const char* label;
    std::vector<std::string> before;
    std::string added;
    std::vector<std::string> after;
};

class AddRecentFileTest : public ::testing::TestWithParam<RecentCase> {};

TEST_P(AddRecentFileTest, PutsThePathFirstAndKeepsTen) {
    const DocumentDir dir;
    AppSettings settings;
    settings.dataFolder = dir.Path().string() + "/";
    settings.recentFiles = GetParam().before;
    int calls = 0;
    EXPECT_TRUE(AddRecentFile(settings, GetParam().added, [&](const AppSettings& changed) {
        ++calls;
        EXPECT_EQ(changed.recentFiles, GetParam().after);
    }));
    EXPECT_EQ(settings.recentFiles, GetParam().after);
    EXPECT_EQ(calls, 1);

    AppSettings stored;
    ASSERT_TRUE(ReadPreferences(dir.File("prefs.bin"), stored));
    EXPECT_EQ(stored.recentFiles, GetParam().after);
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, AddRecentFileTest,
    ::testing::Values(
        RecentCase{"FirstFile", {}, "/a.jpg", {"/a.jpg"}},
        RecentCase{"EleventhDropsTheOldest", Paths(0, 10), "/new.jpg",
                   Join({"/new.jpg"}, Paths(0, 9))},
        RecentCase{"ReopeningTheThirdMovesItUp", Paths(0, 10), "/photos/2.jpg",
                   Join({"/photos/2.jpg", "/photos/0.jpg", "/photos/1.jpg"}, Paths(3, 7))},
        RecentCase{"ReopeningTheFirstChangesNothing", Paths(0, 3), "/photos/0.jpg", Paths(0, 3)},
        RecentCase{"LetterCaseCounts",
                   {"/Photos/Dog.JPG"},
                   "/photos/dog.jpg",
                   {"/photos/dog.jpg", "/Photos/Dog.JPG"}},
        RecentCase{"FifteenAreCutToTen", Paths(0, 15), "/new.jpg", Join({"/new.jpg"}, Paths(0, 9))},
        RecentCase{"FifteenWithTheTwelfthReopened", Paths(0, 15), "/photos/11.jpg",
                   Join({"/photos/11.jpg"}, Paths(0, 9))}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AddRecentFile, HandEditedFileWithFifteenEntriesLoadsAllThenCutsToTen) {
    const DocumentDir dir;
    std::string files;
    for (const std::string& path : Paths(0, 15))
        files += "<FILE>" + path + "</FILE>";
    WriteUtf16File(dir.File("prefs.bin"), "<HALVORN-PREFS><RECENT-FILES><FILE></FILE>" + files +
                                              "</RECENT-FILES></HALVORN-PREFS>");
    AppSettings settings;
    ASSERT_TRUE(ReadPreferences(dir.File("prefs.bin"), settings));
    EXPECT_EQ(settings.recentFiles, Paths(0, 15)) << "the empty FILE is skipped";

    settings.dataFolder = dir.Path().string() + "/";
    AddRecentFile(settings, "/new.jpg");
    EXPECT_EQ(settings.recentFiles, Join({"/new.jpg"}, Paths(0, 9)));
}

TEST(RemoveRecentFile, TakesTheEntryOutAndWritesOnlyWhenOneWasThere) {
    const DocumentDir dir;
    AppSettings settings;
    settings.dataFolder = dir.Path().string() + "/";
    settings.recentFiles = {"/a.jpg", "/gone.jpg", "/b.jpg", "/gone.jpg"};
    int calls = 0;
    const auto count = [&](const AppSettings&) { ++calls; };
    EXPECT_FALSE(RemoveRecentFile(settings, "/Gone.jpg", count)) << "letter case counts";
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("prefs.bin")));

    EXPECT_TRUE(RemoveRecentFile(settings, "/gone.jpg", count));
    const std::vector<std::string> left = {"/a.jpg", "/b.jpg"};
    EXPECT_EQ(settings.recentFiles, left);
    EXPECT_EQ(calls, 1);
    AppSettings stored;
    ASSERT_TRUE(ReadPreferences(dir.File("prefs.bin"), stored));
    EXPECT_EQ(stored.recentFiles, left);
}

TEST(AddRecentFile, EmptyPathChangesNothing) {
    const DocumentDir dir;
    AppSettings settings;
    settings.dataFolder = dir.Path().string() + "/";
    settings.recentFiles = Paths(0, 2);
    bool called = false;
    EXPECT_FALSE(AddRecentFile(settings, "", [&](const AppSettings&) { called = true; }));
    EXPECT_EQ(settings.recentFiles, Paths(0, 2));
    EXPECT_FALSE(called);
    EXPECT_FALSE(std::filesystem::exists(dir.File("prefs.bin")));
}

TEST(AddRecentFile, FailedWriteStillUpdatesTheList) {
    AppSettings settings;
    settings.dataFolder = "/nonexistent-halvorn-folder/";
    bool called = false;
    EXPECT_FALSE(AddRecentFile(settings, "/a.jpg", [&](const AppSettings&) { called = true; }));
    EXPECT_EQ(settings.recentFiles, std::vector<std::string>{"/a.jpg"});
    EXPECT_TRUE(called) << "the menu follows the list, written or not";
}

}  // namespace
}  // namespace halvorn
