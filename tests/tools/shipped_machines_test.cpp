// The machine library shipped in the application folder, and a first start with the shipped
// libraries.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "documents/app_folders.h"
#include "documents/initialise_settings.h"
#include "documents/machine_library.h"
#include "tests/documents/settings_fixture.h"
#include "tests/tools/shipped_tables.h"
#include "tools/libraries/library_writer.h"

namespace halvorn::tools {
namespace {

using halvorn::testing::DocumentDir;
using halvorn::testing::ReadAll;
using namespace halvorn::tools::testing;

// Doubles each make in place without any grouping, so makes A and B become A shipped, A working, B
// shipped, B working.
std::vector<MachineRecord> ExpectedMakes(const std::vector<MachineRecord>& makes) {
    std::vector<MachineRecord> entries;
    for (const MachineRecord& make : makes) {
        for (const bool isDefault : {true, false}) {
            MachineRecord record = make;
            record.isDefault = isDefault;
            entries.push_back(record);
        }
    }
    return entries;
}

// Machine names are not translated, so the German library must equal the English one byte for
// byte. Checking the English file against the table and the writer therefore covers both.
TEST(ShippedMachineLibrary, HoldsWhatTheTableSaysInBothLanguages) {
    const auto expected = ExpectedMakes(Makes());
    EXPECT_EQ(ListMachines(kStage + "HV_ENU.mch"), expected);
    EXPECT_EQ(ReadAll(kStage + "HV_DEU.mch"), ReadAll(kStage + "HV_ENU.mch"));

    const DocumentDir dir;
    ASSERT_TRUE(WriteMachineLibrary(dir.File("a.mch"), Makes()));
    EXPECT_EQ(ReadAll(dir.File("a.mch")), ReadAll(kStage + "HV_ENU.mch"));
}

// The list is read once, before the first update, so rewriting the copy does not change what the
// loop visits. It holds the shipped and the working entry of each make, and the models of both are
// written back.
TEST(ShippedMachineLibrary, ModelsAreWrittenAsTheLibraryUpdateWritesThem) {
    const DocumentDir dir;
    const std::string copy = dir.File("copy.mch");
    std::filesystem::copy_file(kStage + "HV_ENU.mch", copy);
    for (const MachineRecord& make : ListMachines(copy)) {
        for (const MachineModel& model : make.models) {
            SCOPED_TRACE(make.name + " / " + model.name);
            ASSERT_TRUE(UpdateMachineModel(copy, make, model));
        }
    }
    EXPECT_EQ(ReadAll(copy), ReadAll(kStage + "HV_ENU.mch"));
}

// The two power values are the exact extremes a make must reach, while the two speeds are only
// bounds that its models stay within.
struct MakeCase {
    const char* make;
    float minWatts;
    float maxWatts;
    float minSpeed;
    float maxSpeed;
};

TEST(ShippedMachineLibrary, MakesCoverTheirPowerRangesWithRealisticModels) {
    const auto makes = Makes();
    ASSERT_FALSE(makes.empty());
    EXPECT_EQ(makes.front().name, "User Defined Laser");
    ASSERT_FALSE(makes.front().models.empty());
    EXPECT_EQ(makes.front().models.front().name, "Custom");

    const MakeCase cases[] = {{"Generic CO2 Laser", 40, 150, 10, 60},
                              {"Generic Diode Laser", 5, 40, 4, 16},
                              {"Generic Fibre Galvo", 20, 100, 100, 400}};
    for (const MakeCase& c : cases) {
        SCOPED_TRACE(c.make);
        const auto make = std::find_if(makes.begin(), makes.end(),
                                       [&](const MachineRecord& r) { return r.name == c.make; });
        // Without this stop, a make missing from the table would lead to reading through the end
        // iterator.
        ASSERT_NE(make, makes.end());
        // The start values lie outside the expected ranges, so the first model replaces both. A
        // make without models keeps them and fails the two comparisons after the loop.
        float lowest = 1e9f, highest = 0.0f;
        for (const MachineModel& model : make->models) {
            SCOPED_TRACE(model.name);
            lowest = std::min(lowest, model.power);
            highest = std::max(highest, model.power);
            EXPECT_GE(model.maxSpeed, c.minSpeed);
            EXPECT_LE(model.maxSpeed, c.maxSpeed);
            EXPECT_GT(model.spotSize, 0.0005f);
            EXPECT_LT(model.spotSize, 0.02f);
            EXPECT_GT(model.turnTime, 0.0f);
            EXPECT_LT(model.turnTime, 0.1f);
            EXPECT_GE(model.dpi, 200);
            EXPECT_LE(model.dpi, 1200);
            // A model's current resolution, power and spot size must each be among the choices it
            // lists. The floats are compared exactly, so the table has to give the same value in
            // both places.
            EXPECT_NE(std::find(model.resolutions.begin(), model.resolutions.end(), model.dpi),
                      model.resolutions.end())
                << "the model offers its own resolution";
            EXPECT_NE(std::find(model.watts.begin(), model.watts.end(), model.power),
                      model.watts.end());
            EXPECT_NE(std::find(model.spotSizes.begin(), model.spotSizes.end(), model.spotSize),
                      model.spotSizes.end());
        }
        // For the first case this requires a model of exactly 40 and one of exactly 150, with none
        // outside.
        EXPECT_EQ(lowest, c.minWatts);
        EXPECT_EQ(highest, c.maxWatts);
    }
}

// The base name selects the material and the machine library together. The material is the name
// expected in that library's language.
struct StartCase {
    const char* label;
    const char* baseName;
    std::string material;
};

class ShippedFirstStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(ShippedFirstStartTest, PicksTheUserDefinedLaserAndTheCherry) {
    const DocumentDir dir;
    // The variable has to be set before GetUserDataFolder is called, so that the user folder lands
    // inside the temporary folder.
    const halvorn::testing::ScopedEnvironment xdg("XDG_DATA_HOME", dir.File("data"));
    const SettingsFolders folders{kStage, GetUserDataFolder(kStage)};
    // Stops the test before InitialiseSettings can write to a folder outside the temporary one.
    ASSERT_EQ(folders.userDataFolder, dir.File("data") + "/Halvorn32/");

    AppSettings settings;
    const InitialiseResult result = InitialiseSettings(settings, GetParam().baseName, folders);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(settings.machineName, "User Defined Laser");
    EXPECT_EQ(settings.model.name, "Custom");
    EXPECT_EQ(settings.model.dpi, 500);
    EXPECT_EQ(settings.material.name, GetParam().material);
    EXPECT_TRUE(settings.material.isDefault);

    // The English table serves for both languages because the process parameters are the same in
    // each. Only the resolution differs from the table: it comes from the chosen machine model,
    // here 500, and not from the material's reference machine.
    ProcessParameters expected = Materials().front().params;
    expected.machineDpi = 500;
    // Comparing the bytes covers the whole parameter block, including fields that no other check
    // here names.
    EXPECT_EQ(settings.params.ToBytes(), expected.ToBytes());
    const std::string base = GetParam().baseName;
    // A first start must also leave unchanged copies of both libraries in the user folder.
    EXPECT_EQ(ReadAll(folders.userDataFolder + base + ".mtl"), ReadAll(kStage + base + ".mtl"));
    EXPECT_EQ(ReadAll(folders.userDataFolder + base + ".mch"), ReadAll(kStage + base + ".mch"));
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedFirstStartTest,
                         ::testing::Values(StartCase{"English", "HV_ENU", kCherry},
                                           StartCase{"German", "HV_DEU",
                                                     "Kirsche mit leichter senkrechter Maserung"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace halvorn::tools
