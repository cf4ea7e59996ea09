// The material libraries shipped in the application folder, checked against the table they are
// written from and against what the program needs of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "documents/material_library.h"
#include "documents/parameter_block.h"
#include "engine/dot_model.h"
#include "engine/process_parameters.h"
#include "engine/surface_texture.h"
#include "tests/documents/settings_fixture.h"
#include "tests/tools/shipped_tables.h"
#include "tools/libraries/library_writer.h"
#include "tools/libraries/machine_table.h"
#include "tools/libraries/material_table.h"

namespace halvorn::tools {
namespace {

using halvorn::testing::DocumentDir;
using halvorn::testing::ReadAll;
using namespace halvorn::tools::testing;

/// The library entries the table stands for: per type in order of first appearance, each
/// material as a shipped and then a working entry.
std::vector<MaterialRecord> ExpectedEntries(const std::vector<ShippedMaterial>& materials) {
    // The types are found by a linear search over a vector because their order of first appearance
    // counts. A sorted set would reorder them, and the comparison of the two entry lists depends
    // on order.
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
            // Materials of one type come together even when the table separates them. A table of A
            // (Wood), B (Stone), C (Wood) gives A shipped, A working, C shipped, C working, then B
            // shipped and B working.
            for (const bool isDefault : {true, false}) {
                MaterialRecord record = m.entry;
                record.isDefault = isDefault;
                entries.push_back(record);
            }
        }
    }
    return entries;
}

// The flag picks both the source table and the staged file in each test, so the two cannot be
// mixed up. The label becomes the suffix of the test name, where only letters, digits and
// underscores are allowed.
struct LanguageCase {
    const char* label;
    bool german;
};

class ShippedMaterialLibraryTest : public ::testing::TestWithParam<LanguageCase> {};

// Reads the staged library back through the program's own reader and compares whole records in
// order, so a missing, extra, moved or altered entry fails.
TEST_P(ShippedMaterialLibraryTest, HoldsWhatTheTableSays) {
    const auto materials = GetParam().german ? GermanMaterials() : Materials();
    const std::string library = kStage + (GetParam().german ? "HV_DEU" : "HV_ENU") + ".mtl";
    EXPECT_EQ(ListMaterials(library, MaterialFilter::All), ExpectedEntries(materials));
}

// Two files written from one table must match byte for byte before either is compared with the
// staged library. This way output that varies from run to run shows up separately from a staged
// file that no longer agrees with its table.
TEST_P(ShippedMaterialLibraryTest, IsExactlyWhatTheWriterMakesOfTheTable) {
    const DocumentDir dir;
    const auto materials = GetParam().german ? GermanMaterials() : Materials();
    ASSERT_TRUE(WriteMaterialLibrary(dir.File("a.mtl"), materials));
    ASSERT_TRUE(WriteMaterialLibrary(dir.File("b.mtl"), materials));
    EXPECT_EQ(ReadAll(dir.File("a.mtl")), ReadAll(dir.File("b.mtl")));
    EXPECT_EQ(ReadAll(dir.File("a.mtl")),
              ReadAll(kStage + (GetParam().german ? "HV_DEU" : "HV_ENU") + ".mtl"));
}

// Writes each entry's own record back into a copy, which must leave the bytes as they were. A
// difference in attribute order or number format between the library writer and UpdateMaterial
// would show here. The records are listed from the staged file, so the updates to the copy cannot
// influence them.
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

// The order of the table matters as well as its content, because its first material has a fixed
// name and type. The set removes repeated types, so the lower bound of 7 counts distinct ones.
TEST(ShippedMaterials, CoverTheTypesAndTheFirstStartMaterial) {
    const auto materials = Materials();
    std::set<std::string> types;
    for (const auto& m : materials)
        types.insert(m.entry.type);
    EXPECT_GE(materials.size(), 24u);
    EXPECT_GE(types.size(), 7u);
    for (const char* type : {"Wood", "Stone", "Acrylic", "Metal", "Leather", "Glass", "Other"})
        EXPECT_TRUE(types.contains(type)) << type;
    // This has to be an ASSERT, since calling front() on an empty vector is undefined.
    ASSERT_FALSE(materials.empty());
    EXPECT_EQ(materials.front().entry.name, kCherry)
        << "the first shipped entry: the fallback of a first start in any language";
    EXPECT_EQ(materials.front().entry.type, "Wood");
}

// The German list is the English one translated in place, so index i means the same material in
// both. The type must differ, while data, picture name and colour must come through unchanged.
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

/// Peak dot darkness D of the simulation with the record at `powerPercent`: on the reference
/// machine at the material's own resolution, D = machineDpi / imageDpiX x E x k with E the
/// energy of power and speed and k = MaterialResponse(E).
double DotDarkness(ProcessParameters p, float powerPercent) {
    // The parameters are taken by value, so the sweep over powers leaves the caller's record as it
    // was. Only the first three of the six surface colour values are used. They must lie in 0 to
    // 255, as a float outside the range of a byte has no defined conversion.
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
        // The result points into `makes`, which is therefore kept in a variable that outlives the
        // loop. ASSERT stops the test before a null pointer is followed.
        const MachineModel* reference = FindModel(makes, m.referenceMake, m.referenceModel);
        ASSERT_NE(reference, nullptr) << m.referenceMake << " | " << m.referenceModel;
        // The response table was measured on the reference machine, and the recommended
        // settings are for it.
        EXPECT_EQ(p.refWatts, reference->power);
        // These comparisons are exact, without a tolerance, so the material table has to repeat
        // the machine table's values as they are.
        EXPECT_EQ(p.refMaxSpeed, reference->maxSpeed);
        EXPECT_EQ(p.refSpotSize, reference->spotSize);
        EXPECT_EQ(p.laserWatts, reference->power);
        EXPECT_EQ(p.maxSpeed, reference->maxSpeed);
        EXPECT_EQ(p.spotSize, reference->spotSize);
        EXPECT_EQ(p.turnTime, reference->turnTime);
        EXPECT_EQ(p.machineDpi, static_cast<float>(reference->dpi));
        // With both resolutions equal, their ratio in the darkness formula is 1 and the darkness
        // depends on E and k alone.
        ASSERT_EQ(p.machineDpi, p.imageDpiX);

        const double darkness = DotDarkness(p, p.powerPercent);
        EXPECT_GE(darkness, 0.5);
        EXPECT_LE(darkness, 0.95);
        // Starting from 0 makes 1 % power give a positive darkness. Each further step up to 100 %
        // must then be strictly darker, so a response that levels off or is cut at a maximum fails
        // at the first repeated value.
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
        // The midtone is a derived value. Whoever changes black, white or gamma in the table has
        // to change it too, to exactly what MidtoneOnCommit returns.
        EXPECT_EQ(p.midtone, MidtoneOnCommit(p.black, p.white, p.gamma));
        EXPECT_GE(p.gamma, 0.5f);
        EXPECT_LE(p.gamma, 3.0f);
        // The extent must be odd. A negative odd number fails here as well, because its remainder
        // in C++ is -1.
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
        // The integer division drops a remainder, so this line rejects even counts. A count of 7
        // gives 3 pairs and 1 + 6 = 7, while 6 gives 2 pairs and 5, which differs.
        EXPECT_EQ(p.responseCount, 1 + 2 * pairs);
        EXPECT_GE(pairs, 1);
        EXPECT_LE(pairs, 5);
        EXPECT_GT(p.responseTable[0], 0.0f);
        for (int k = 0; k < pairs; ++k) {
            // Pair k keeps its power at index 1 + 2k and its darkness at 2 + 2k. For k = 1, index
            // 3 is compared with 1 and index 4 with 2. The first pair has no predecessor and is
            // compared with 0, which also avoids reading index -1.
            EXPECT_GT(p.responseTable[1 + 2 * k], k == 0 ? 0.0f : p.responseTable[2 * k - 1]);
            EXPECT_GT(p.responseTable[2 + 2 * k], k == 0 ? 0.0f : p.responseTable[2 * k]);
        }
        // The table has 11 places, the base and five pairs, and those beyond the count must be
        // zero.
        for (int i = p.responseCount; i < 11; ++i)
            EXPECT_EQ(p.responseTable[i], 0.0f);
        EXPECT_EQ(p.spotCount, 1);
        EXPECT_GT(p.spotTable[0], 0.5f);
        EXPECT_LT(p.spotTable[0], 2.0f);

        // Surface: a picture of its own, or a generated one from its colour.
        EXPECT_TRUE(p.surfaceSource == 0 || p.surfaceSource == 1);
        // Source and picture name have to agree: 0 needs one of the known pictures, 1 needs an
        // empty name.
        if (p.surfaceSource == 0) {
            EXPECT_TRUE(kPictures.contains(m.entry.image)) << m.entry.image;
        } else {
            EXPECT_EQ(m.entry.image, "");
        }
        if (m.entry.imageType == 1 || m.entry.imageType == 2) {
            EXPECT_EQ(p.surfaceSource, 1) << "a plain surface has no picture";
        }
        // All six values must fit a byte, which the conversion in DotDarkness relies on for the
        // first three.
        for (int i = 0; i < 6; ++i) {
            EXPECT_GE(p.surfaceColour[i], 0.0f);
            EXPECT_LE(p.surfaceColour[i], 255.0f);
        }
        EXPECT_GT(p.surfaceColour[0] + p.surfaceColour[1] + p.surfaceColour[2], 0.0f);
        // Parsing and formatting must give back the same text, so the table has to hold the colour
        // in the form the formatter writes.
        EXPECT_EQ(FormatMaterialColour(ParseMaterialColour(m.entry.colour)), m.entry.colour);
    }
}

}  // namespace
}  // namespace halvorn::tools
