// The libraries shipped in the application folder, checked against the tables they are written
// from and against what the program needs of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "documents/app_folders.h"
#include "documents/initialise_settings.h"
#include "documents/machine_library.h"
#include "documents/material_library.h"
#include "documents/parameter_block.h"
#include "engine/dot_model.h"
#include "engine/process_parameters.h"
#include "engine/surface_texture.h"
#include "tests/documents/settings_fixture.h"
#include "tools/libraries/library_writer.h"
#include "tools/libraries/machine_table.h"
#include "tools/libraries/material_table.h"

namespace halvorn::tools {
namespace {

using halvorn::testing::DocumentDir;
using halvorn::testing::ReadAll;

const std::string kTables = std::string(HALVORN_LIBRARY_TABLES_DIR) + "/";
const std::string kStage = std::string(HALVORN_STAGE_DIR) + "/";
const std::string kCherry = "Cherry with light vertical grain";

/// The surface pictures the application folder holds below MATERIAL/.
const std::set<std::string> kPictures = {"cherry.bmp",
                                         "maple.bmp",
                                         "walnut.bmp",
                                         "alder.bmp",
                                         "birch_plywood.bmp",
                                         "bamboo.bmp",
                                         "mdf.bmp",
                                         "black_granite.bmp",
                                         "marble.bmp",
                                         "slate.bmp",
                                         "leather.bmp",
                                         "cork.bmp",
                                         "black_anodised_aluminium.bmp",
                                         "cast_acrylic.bmp",
                                         "glass.bmp",
                                         "ceramic_tile.bmp"};

Table LoadTable(const std::string& name) {
    std::string text;
    EXPECT_TRUE(ReadTextFile(kTables + name, text)) << name;
    Table table;
    TableError error;
    EXPECT_TRUE(ParseTable(text, table, error)) << error.Describe(name);
    return table;
}

std::vector<ShippedMaterial> Materials() {
    std::vector<ShippedMaterial> materials;
    TableError error;
    EXPECT_TRUE(ReadMaterialTable(LoadTable("materials.txt"), materials, error))
        << error.Describe("materials.txt");
    return materials;
}

std::vector<ShippedMaterial> GermanMaterials() {
    std::vector<ShippedMaterial> materials = Materials();
    Translations translations;
    TableError error;
    EXPECT_TRUE(ReadTranslations(LoadTable("HV_DEU.txt"), translations, error));
    EXPECT_TRUE(TranslateMaterials(materials, translations, error)) << error.message;
    return materials;
}

std::vector<MachineRecord> Makes() {
    std::vector<MachineRecord> makes;
    TableError error;
    EXPECT_TRUE(ReadMachineTable(LoadTable("machines.txt"), makes, error))
        << error.Describe("machines.txt");
    return makes;
}

/// The library entries the table stands for: per type in order of first appearance, each
/// material as a shipped and then a working entry.
std::vector<MaterialRecord> ExpectedEntries(const std::vector<ShippedMaterial>& materials) {
    std::vector<std::string> types;
    for (const auto& m : materials) {
        if (std::find(types.begin(), types.end(), m.entry.type) == types.end())
            types.push_back(m.entry.type);
    }
    std::vector<MaterialRecord> entries;
    for (const std::string& type : types) {
        for (const auto& m : materials) {
            if (m.entry.type != type)
                continue;
            for (const bool isDefault : {true, false}) {
                MaterialRecord record = m.entry;
                record.isDefault = isDefault;
                entries.push_back(record);
            }
        }
    }
    return entries;
}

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

struct LanguageCase {
    const char* label;
    bool german;
};

class ShippedMaterialLibraryTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ShippedMaterialLibraryTest, HoldsWhatTheTableSays) {
    const auto materials = GetParam().german ? GermanMaterials() : Materials();
    const std::string library = kStage + (GetParam().german ? "HV_DEU" : "HV_ENU") + ".mtl";
    EXPECT_EQ(ListMaterials(library, MaterialFilter::All), ExpectedEntries(materials));
}

TEST_P(ShippedMaterialLibraryTest, IsExactlyWhatTheWriterMakesOfTheTable) {
    const DocumentDir dir;
    const auto materials = GetParam().german ? GermanMaterials() : Materials();
    ASSERT_TRUE(WriteMaterialLibrary(dir.File("a.mtl"), materials));
    ASSERT_TRUE(WriteMaterialLibrary(dir.File("b.mtl"), materials));
    EXPECT_EQ(ReadAll(dir.File("a.mtl")), ReadAll(dir.File("b.mtl")));
    EXPECT_EQ(ReadAll(dir.File("a.mtl")),
              ReadAll(kStage + (GetParam().german ? "HV_DEU" : "HV_ENU") + ".mtl"));
}

TEST_P(ShippedMaterialLibraryTest, EntriesAreWrittenAsTheLibraryUpdateWritesThem) {
    const DocumentDir dir;
    const std::string library = kStage + (GetParam().german ? "HV_DEU" : "HV_ENU") + ".mtl";
    const std::string copy = dir.File("copy.mtl");
    std::filesystem::copy_file(library, copy);
    for (const MaterialRecord& record : ListMaterials(library, MaterialFilter::All)) {
        SCOPED_TRACE(record.name);
        ASSERT_TRUE(UpdateMaterial(copy, record));
    }
    EXPECT_EQ(ReadAll(copy), ReadAll(library));
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedMaterialLibraryTest,
                         ::testing::Values(LanguageCase{"English", false},
                                           LanguageCase{"German", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ShippedMaterials, CoverTheTypesAndTheFirstStartMaterial) {
    const auto materials = Materials();
    std::set<std::string> types;
    for (const auto& m : materials)
        types.insert(m.entry.type);
    EXPECT_GE(materials.size(), 24u);
    EXPECT_GE(types.size(), 7u);
    for (const char* type : {"Wood", "Stone", "Acrylic", "Metal", "Leather", "Glass", "Other"})
        EXPECT_TRUE(types.contains(type)) << type;
    ASSERT_FALSE(materials.empty());
    EXPECT_EQ(materials.front().entry.name, kCherry)
        << "the first shipped entry: the fallback of a first start in any language";
    EXPECT_EQ(materials.front().entry.type, "Wood");
}

TEST(ShippedMaterials, GermanNamesAreTranslations) {
    const auto english = Materials();
    const auto german = GermanMaterials();
    ASSERT_EQ(english.size(), german.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
        SCOPED_TRACE(english[i].entry.name);
        EXPECT_NE(german[i].entry.type, english[i].entry.type);
        EXPECT_EQ(german[i].entry.data, english[i].entry.data);
        EXPECT_EQ(german[i].entry.image, english[i].entry.image);
        EXPECT_EQ(german[i].entry.colour, english[i].entry.colour);
    }
}

/// The model of the shipped machine table named `make` and `model`, or null.
const MachineModel* FindModel(const std::vector<MachineRecord>& makes, const std::string& make,
                              const std::string& model) {
    for (const MachineRecord& record : makes) {
        if (record.name != make)
            continue;
        for (const MachineModel& candidate : record.models) {
            if (candidate.name == model)
                return &candidate;
        }
    }
    return nullptr;
}

/// Peak dot darkness D of the simulation with the record at `powerPercent`: on the reference
/// machine at the material's own resolution, D = machineDpi / imageDpiX x E x k with E the
/// energy of power and speed and k = MaterialResponse(E).
double DotDarkness(ProcessParameters p, float powerPercent) {
    p.powerPercent = powerPercent;
    const Bgr surface{static_cast<std::uint8_t>(p.surfaceColour[0]),
                      static_cast<std::uint8_t>(p.surfaceColour[1]),
                      static_cast<std::uint8_t>(p.surfaceColour[2])};
    return ComputeDotModel(p, surface).darkness;
}

TEST(ShippedMaterials, RecommendedSettingsGiveAGoodDotOnTheReferenceMachine) {
    const auto makes = Makes();
    for (const ShippedMaterial& m : Materials()) {
        SCOPED_TRACE(m.entry.name);
        const ProcessParameters& p = m.params;
        const MachineModel* reference = FindModel(makes, m.referenceMake, m.referenceModel);
        ASSERT_NE(reference, nullptr) << m.referenceMake << " | " << m.referenceModel;
        // The response table was measured on the reference machine, and the recommended
        // settings are for it.
        EXPECT_EQ(p.refWatts, reference->power);
        EXPECT_EQ(p.refMaxSpeed, reference->maxSpeed);
        EXPECT_EQ(p.refSpotSize, reference->spotSize);
        EXPECT_EQ(p.laserWatts, reference->power);
        EXPECT_EQ(p.maxSpeed, reference->maxSpeed);
        EXPECT_EQ(p.spotSize, reference->spotSize);
        EXPECT_EQ(p.turnTime, reference->turnTime);
        EXPECT_EQ(p.machineDpi, static_cast<float>(reference->dpi));
        ASSERT_EQ(p.machineDpi, p.imageDpiX);

        const double darkness = DotDarkness(p, p.powerPercent);
        EXPECT_GE(darkness, 0.5);
        EXPECT_LE(darkness, 0.95);
        double previous = 0.0;
        for (int power = 1; power <= 100; ++power) {
            const double d = DotDarkness(p, static_cast<float>(power));
            EXPECT_GT(d, previous) << "at " << power << " % power";
            previous = d;
        }
    }
}

TEST(ShippedMaterials, RecordsAreConsistentAndInRange) {
    for (const ShippedMaterial& m : Materials()) {
        SCOPED_TRACE(m.entry.name);
        const ProcessParameters& p = m.params;
        EXPECT_EQ(p.midtone, MidtoneOnCommit(p.black, p.white, p.gamma));
        EXPECT_GE(p.gamma, 0.5f);
        EXPECT_LE(p.gamma, 3.0f);
        EXPECT_EQ(p.edgeExtent % 2, 1);
        EXPECT_GE(p.edgeExtent, 1);
        EXPECT_LE(p.edgeExtent, 101);
        EXPECT_LE(std::abs(p.edgeStrength), 100);
        EXPECT_LE(std::abs(p.edDensity), 100);
        EXPECT_GE(p.noiseGain, 0);
        EXPECT_LE(p.noiseGain, 100);
        EXPECT_GE(p.screenWeight, 0);
        EXPECT_LE(p.screenWeight, 100);
        EXPECT_GE(p.thresholdLevel, 0);
        EXPECT_LE(p.thresholdLevel, 255);
        EXPECT_GT(p.powerPercent, 0.0f);
        EXPECT_LE(p.powerPercent, 100.0f);
        EXPECT_GT(p.speedPercent, 0.0f);
        EXPECT_LE(p.speedPercent, 100.0f);
        EXPECT_EQ(p.imageDpiY, p.imageDpiX);
        EXPECT_TRUE(p.markModel == 1 || p.markModel == 2);
        EXPECT_TRUE(p.polarity == 0 || p.polarity == 1);

        // Response table: the base, then 1 to 5 pairs of rising power and darkness.
        const int pairs = (p.responseCount - 1) / 2;
        EXPECT_EQ(p.responseCount, 1 + 2 * pairs);
        EXPECT_GE(pairs, 1);
        EXPECT_LE(pairs, 5);
        EXPECT_GT(p.responseTable[0], 0.0f);
        for (int k = 0; k < pairs; ++k) {
            EXPECT_GT(p.responseTable[1 + 2 * k], k == 0 ? 0.0f : p.responseTable[2 * k - 1]);
            EXPECT_GT(p.responseTable[2 + 2 * k], k == 0 ? 0.0f : p.responseTable[2 * k]);
        }
        for (int i = p.responseCount; i < 11; ++i)
            EXPECT_EQ(p.responseTable[i], 0.0f);
        EXPECT_EQ(p.spotCount, 1);
        EXPECT_GT(p.spotTable[0], 0.5f);
        EXPECT_LT(p.spotTable[0], 2.0f);

        // Surface: a picture of its own, or a generated one from its colour.
        EXPECT_TRUE(p.surfaceSource == 0 || p.surfaceSource == 1);
        if (p.surfaceSource == 0) {
            EXPECT_TRUE(kPictures.contains(m.entry.image)) << m.entry.image;
        } else {
            EXPECT_EQ(m.entry.image, "");
        }
        if (m.entry.imageType == 1 || m.entry.imageType == 2) {
            EXPECT_EQ(p.surfaceSource, 1) << "a plain surface has no picture";
        }
        for (int i = 0; i < 6; ++i) {
            EXPECT_GE(p.surfaceColour[i], 0.0f);
            EXPECT_LE(p.surfaceColour[i], 255.0f);
        }
        EXPECT_GT(p.surfaceColour[0] + p.surfaceColour[1] + p.surfaceColour[2], 0.0f);
        EXPECT_EQ(FormatMaterialColour(ParseMaterialColour(m.entry.colour)), m.entry.colour);
    }
}

TEST(ShippedMachineLibrary, HoldsWhatTheTableSaysInBothLanguages) {
    const auto expected = ExpectedMakes(Makes());
    EXPECT_EQ(ListMachines(kStage + "HV_ENU.mch"), expected);
    EXPECT_EQ(ReadAll(kStage + "HV_DEU.mch"), ReadAll(kStage + "HV_ENU.mch"));

    const DocumentDir dir;
    ASSERT_TRUE(WriteMachineLibrary(dir.File("a.mch"), Makes()));
    EXPECT_EQ(ReadAll(dir.File("a.mch")), ReadAll(kStage + "HV_ENU.mch"));
}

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
        ASSERT_NE(make, makes.end());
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
            EXPECT_NE(std::find(model.resolutions.begin(), model.resolutions.end(), model.dpi),
                      model.resolutions.end())
                << "the model offers its own resolution";
            EXPECT_NE(std::find(model.watts.begin(), model.watts.end(), model.power),
                      model.watts.end());
            EXPECT_NE(std::find(model.spotSizes.begin(), model.spotSizes.end(), model.spotSize),
                      model.spotSizes.end());
        }
        EXPECT_EQ(lowest, c.minWatts);
        EXPECT_EQ(highest, c.maxWatts);
    }
}

struct StartCase {
    const char* label;
    const char* baseName;
    std::string material;
};

class ShippedFirstStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(ShippedFirstStartTest, PicksTheUserDefinedLaserAndTheCherry) {
    const DocumentDir dir;
    const halvorn::testing::ScopedEnvironment xdg("XDG_DATA_HOME", dir.File("data"));
    const SettingsFolders folders{kStage, GetUserDataFolder(kStage)};
    ASSERT_EQ(folders.userDataFolder, dir.File("data") + "/Halvorn32/");

    AppSettings settings;
    const InitialiseResult result = InitialiseSettings(settings, GetParam().baseName, folders);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(settings.machineName, "User Defined Laser");
    EXPECT_EQ(settings.model.name, "Custom");
    EXPECT_EQ(settings.model.dpi, 500);
    EXPECT_EQ(settings.material.name, GetParam().material);
    EXPECT_TRUE(settings.material.isDefault);

    ProcessParameters expected = Materials().front().params;
    expected.machineDpi = 500;
    EXPECT_EQ(settings.params.ToBytes(), expected.ToBytes());
    const std::string base = GetParam().baseName;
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
