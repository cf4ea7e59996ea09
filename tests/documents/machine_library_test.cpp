#include "documents/machine_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "documents/xml_document.h"
#include "documents/xml_file.h"
#include "tests/documents/document_files.h"

namespace halvorn {
namespace {

using testing::CopyFixture;
using testing::ReadAll;
using testing::ReadWrittenText;
using TempDir = testing::DocumentDir;

const std::string kLibrary = testing::kDocumentData + "machines.mch";
const std::string kAcme = "Acme \"Pro\" Series";

MachineModel Model(std::string name, float power, float maxSpeed, float turnTime, float spotSize,
                   std::int32_t dpi, float lensSize, std::vector<float> watts = {},
                   std::vector<float> lensSizes = {}, std::vector<float> spotSizes = {},
                   std::vector<std::int32_t> resolutions = {}) {
    return MachineModel{std::move(name),
                        power,
                        maxSpeed,
                        turnTime,
                        spotSize,
                        dpi,
                        lensSize,
                        std::move(watts),
                        std::move(lensSizes),
                        std::move(spotSizes),
                        std::move(resolutions)};
}

const MachineModel kCustom = Model("Custom", 40, 20, 0.01f, 0.004f, 600, 2, {30, 40, 60}, {1.5f, 2},
                                   {0.003f, 0.004f}, {300, 600});
const MachineModel kModelA =
    Model("Model 'A'", 0, 35.5f, 0.02f, 0.005f, 599, 1.5f, {50}, {}, {0.005f}, {1000, -250});
const MachineModel kModelB = Model("Model B", 60, 0, 0, 0, 0, 2, {60, 80}, {}, {}, {500});
const MachineModel kMini = Model("<Mini> & more", 5, 0, 0, 0, 254, 0);
const MachineModel kDefaultModelA = Model("Model 'A'", 45, 0, 0, 0, 500, 0);
const MachineModel kDeep = Model("Deep", 12, 0, 0, 0, 0, 0);

TEST(ListMachines, ListsEveryMakeWithItsModelsInOrder) {
    const std::vector<MachineRecord> expected = {
        {"User Defined Laser", true, {kCustom}},
        {kAcme, false, {kModelA, kModelB, kMini}},
        {kAcme, true, {kDefaultModelA}},
        {"Shelved", false, {kDeep}},
    };
    EXPECT_EQ(ListMachines(kLibrary), expected);
}

TEST(ListMachines, UnreadableLibraryGivesAnEmptyList) {
    TempDir dir;
    testing::WriteAll(dir.File("broken.mch"), testing::Bytes("<LIB><MACHINE NAME=\"x\"></LIB>"));
    EXPECT_TRUE(ListMachines(dir.File("broken.mch")).empty());
    EXPECT_TRUE(ListMachines(dir.File("none.mch")).empty());
}

struct FindCase {
    const char* label;
    std::string make;
    bool isDefault;
    std::string model;
    bool found;
    MachineModel expected;  // when found
};

class FindMachineModelTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindMachineModelTest, FillsTheModelOrLeavesIt) {
    const FindCase& c = GetParam();
    MachineModel model = Model("before", 1, 2, 3, 4, 5, 6, {7}, {8}, {9}, {10});
    const MachineModel before = model;
    ASSERT_EQ(FindMachineModel(kLibrary, c.make, c.isDefault, c.model, model), c.found);
    EXPECT_EQ(model, c.found ? c.expected : before);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, FindMachineModelTest,
    ::testing::Values(
        FindCase{"FirstStartModel", "User Defined Laser", true, "Custom", true, kCustom},
        FindCase{"MakeOnlyWithTheOtherFlag", "User Defined Laser", false, "Custom", false, {}},
        FindCase{"MissingPowerReadsZero", kAcme, false, "Model 'A'", true, kModelA},
        FindCase{"WordsReadAsZeroAndAreDroppedFromLists", kAcme, false, "Model B", true, kModelB},
        FindCase{"MarkupInTheName", kAcme, false, "<Mini> & more", true, kMini},
        FindCase{"SameMakeNameWithTheOtherFlag", kAcme, true, "Model 'A'", true, kDefaultModelA},
        FindCase{"ModelOnlyInTheOtherMake", kAcme, true, "Model B", false, {}},
        FindCase{"MakeBelowAnotherElement", "Shelved", false, "Deep", true, kDeep},
        FindCase{"QuoteInjection", "x\" or \"1\"=\"1", false, "Custom", false, {}},
        FindCase{"PartOfTheMakeName", "Acme ", false, "Model B", false, {}},
        FindCase{"ModelNameCaseMatters", kAcme, false, "model b", false, {}},
        FindCase{"AbsentModel", "User Defined Laser", true, "Turbo", false, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FindMachineModel, SecondLookupIntoTheSameRecordReplacesTheLists) {
    MachineModel model;
    ASSERT_TRUE(FindMachineModel(kLibrary, "User Defined Laser", true, "Custom", model));
    ASSERT_TRUE(FindMachineModel(kLibrary, "User Defined Laser", true, "Custom", model));
    EXPECT_EQ(model, kCustom);
}

TEST(FindMachineModel, UnreadableLibraryLeavesTheModel) {
    MachineModel model = kCustom;
    EXPECT_FALSE(FindMachineModel(testing::kDocumentData + "none.mch", "User Defined Laser", true,
                                  "Custom", model));
    EXPECT_EQ(model, kCustom);
}

MachineRecord AcmeWorking() {
    return {kAcme, false, {}};
}

std::vector<std::string> ModelNames(const std::string& path, const std::string& make,
                                    bool isDefault) {
    std::vector<std::string> names;
    for (const MachineRecord& m : ListMachines(path)) {
        if (m.name != make || m.isDefault != isDefault)
            continue;
        for (const MachineModel& model : m.models)
            names.push_back(model.name);
    }
    return names;
}

const MachineModel kChangedB = Model("Model B", 29.6f, 12.345f, 0.01234f, 0.00456f, 1200, 1.99999f,
                                     {29.6f, 40.4f}, {1.5f}, {0.00444f}, {300, 1200});

TEST(UpdateMachineModel, ReplacesTheModelInPlaceWithItsFormats) {
    TempDir dir;
    const std::string path = CopyFixture(dir, "machines.mch");
    ASSERT_TRUE(UpdateMachineModel(path, AcmeWorking(), kChangedB));

    EXPECT_EQ(ModelNames(path, kAcme, false),
              (std::vector<std::string>{"Model 'A'", "Model B", "<Mini> & more"}));
    EXPECT_NE(ReadWrittenText(path).find("\t\t<MODEL NAME=\"Model B\">\n"
                                         "\t\t\t<POWER>30</POWER>\n"
                                         "\t\t\t<MAXSPEED>12.35</MAXSPEED>\n"
                                         "\t\t\t<TURNTIME>0.0123</TURNTIME>\n"
                                         "\t\t\t<SPOTSIZE>0.0046</SPOTSIZE>\n"
                                         "\t\t\t<DPI>1200</DPI>\n"
                                         "\t\t\t<LENSSIZE>2.0000</LENSSIZE>\n"
                                         "\t\t\t<WATTS>\n"
                                         "\t\t\t\t<WATT>30</WATT>\n"
                                         "\t\t\t\t<WATT>40</WATT>\n"
                                         "\t\t\t</WATTS>\n"
                                         "\t\t\t<LENSSIZES>\n"
                                         "\t\t\t\t<LENSSIZE>1.5000</LENSSIZE>\n"
                                         "\t\t\t</LENSSIZES>\n"
                                         "\t\t\t<SPOTSIZES>\n"
                                         "\t\t\t\t<SPOTSIZE>0.0044</SPOTSIZE>\n"
                                         "\t\t\t</SPOTSIZES>\n"
                                         "\t\t\t<RESOLUTION>\n"
                                         "\t\t\t\t<DPI>300</DPI>\n"
                                         "\t\t\t\t<DPI>1200</DPI>\n"
                                         "\t\t\t</RESOLUTION>\n"
                                         "\t\t</MODEL>\n"),
              std::string::npos)
        << ReadWrittenText(path);

    MachineModel read;
    ASSERT_TRUE(FindMachineModel(path, kAcme, false, "Model B", read));
    EXPECT_EQ(read, Model("Model B", 30, 12.35f, 0.0123f, 0.0046f, 1200, 2, {30, 40}, {1.5f},
                          {0.0044f}, {300, 1200}));
    MachineModel other;
    ASSERT_TRUE(FindMachineModel(path, kAcme, false, "Model 'A'", other));
    EXPECT_EQ(other, kModelA) << "the make's other models are not touched";
}

TEST(UpdateMachineModel, NewModelGoesAfterTheMakesModels) {
    TempDir dir;
    const std::string path = CopyFixture(dir, "machines.mch");
    const MachineModel added = Model("Model C", 100, 40, 0, 0.005f, 1000, 2);
    ASSERT_TRUE(UpdateMachineModel(path, AcmeWorking(), added));

    EXPECT_EQ(ModelNames(path, kAcme, false),
              (std::vector<std::string>{"Model 'A'", "Model B", "<Mini> & more", "Model C"}));
    EXPECT_EQ(ModelNames(path, kAcme, true), (std::vector<std::string>{"Model 'A'"}));
    const auto doc = LoadXmlFile(path);
    ASSERT_TRUE(doc.has_value());
    const pugi::xml_node make =
        FindDescendant(*doc, "MACHINE", {{"NAME", kAcme}, {"DEFAULT", "0"}});
    EXPECT_EQ(GetAttribute(make.last_child(), "NAME"), "Model C");
    MachineModel read;
    ASSERT_TRUE(FindMachineModel(path, kAcme, false, "Model C", read));
    EXPECT_EQ(read, added);
}

TEST(UpdateMachineModel, UpdatesAMakeWithEitherFlagOnlyThatOne) {
    TempDir dir;
    const std::string path = CopyFixture(dir, "machines.mch");
    MachineModel changed = kDefaultModelA;
    changed.power = 55;
    ASSERT_TRUE(UpdateMachineModel(path, {kAcme, true, {}}, changed));
    MachineModel read;
    ASSERT_TRUE(FindMachineModel(path, kAcme, true, "Model 'A'", read));
    EXPECT_EQ(read, changed);
    ASSERT_TRUE(FindMachineModel(path, kAcme, false, "Model 'A'", read));
    EXPECT_EQ(read, kModelA);
}

TEST(UpdateMachineModel, RepeatedUpdateRewritesIdenticalBytes) {
    TempDir dir;
    const std::string path = CopyFixture(dir, "machines.mch");
    ASSERT_TRUE(UpdateMachineModel(path, AcmeWorking(), kChangedB));
    const auto once = ReadAll(path);
    ASSERT_TRUE(UpdateMachineModel(path, AcmeWorking(), kChangedB));
    EXPECT_EQ(ReadAll(path), once);
}

struct RefusedCase {
    const char* label;
    MachineRecord make;
};

class UpdateMachineModelRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(UpdateMachineModelRefusedTest, LeavesTheFileByteForByte) {
    TempDir dir;
    const std::string path = CopyFixture(dir, "machines.mch");
    const auto before = ReadAll(path);
    EXPECT_FALSE(UpdateMachineModel(path, GetParam().make, kChangedB));
    EXPECT_EQ(ReadAll(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Makes, UpdateMachineModelRefusedTest,
    ::testing::Values(RefusedCase{"UnknownMake", {"Zeta", false, {}}},
                      RefusedCase{"MakeOnlyWithTheOtherFlag", {"User Defined Laser", false, {}}},
                      RefusedCase{"QuoteInjection", {"x\" or \"1\"=\"1", false, {}}},
                      RefusedCase{"EscapedFormIsNotTheName",
                                  {"Acme &quot;Pro&quot; Series", false, {}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(UpdateMachineModel, DamagedOrMissingLibraryIsNotTouched) {
    TempDir dir;
    const std::string path = dir.File("broken.mch");
    const auto broken = testing::Bytes("<LIB><MACHINE NAME=\"Zeta\" DEFAULT=\"0\"><MODEL></LIB>");
    testing::WriteAll(path, broken);
    EXPECT_FALSE(UpdateMachineModel(path, {"Zeta", false, {}}, kChangedB));
    EXPECT_EQ(ReadAll(path), broken);
    EXPECT_FALSE(UpdateMachineModel(dir.File("none.mch"), {"Zeta", false, {}}, kChangedB));
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.mch")));
}

}  // namespace
}  // namespace halvorn
