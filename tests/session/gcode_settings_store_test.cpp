// The window's G-code settings per machine model: the defaults, what is stored, and a damaged
// settings file told once.
#include "session/core/gcode_settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gcode/gcode_settings_file.h"
#include "gcode/gcode_texts.h"
#include "tests/engine/test_files.h"

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

class GcodeSettingsStore : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = dir.Path().string() + "/";
        model.name = "Model 40";
        model.maxSpeed = 10;  // in/s: 15240 mm/min
    }
    void WriteFile(const std::string& text) const {
        std::ofstream(GcodeSettingsPath(folder), std::ios::binary) << text;
    }

    TempDir dir;
    std::string folder;
    MachineModel model;
};

TEST_F(GcodeSettingsStore, AModelStartsWithItsDefaultsAndKeepsWhatIsStored) {
    const StoredGcodeSettings fresh = LoadGcodeSettings(folder, "Make", model);
    EXPECT_FALSE(fresh.warning);
    EXPECT_EQ(fresh.settings, fresh.defaults);
    EXPECT_EQ(fresh.defaults.rapidRateMmPerMin, 15240.0);

    GcodeSettings mine = fresh.settings;
    mine.overscanMm = 6;
    mine.origin = GcodeOrigin::UpperLeft;
    ASSERT_TRUE(StoreGcodeSettings(folder, "Make", "Model 40", mine).ok);
    EXPECT_EQ(LoadGcodeSettings(folder, "Make", model).settings, mine);
    MachineModel other = model;
    other.name = "Model 60";
    EXPECT_EQ(LoadGcodeSettings(folder, "Make", other).settings, fresh.defaults);
}

TEST_F(GcodeSettingsStore, AFileThatCannotBeWrittenIsTold) {
    const std::string missing = folder + "no/such/folder/";
    const SessionResult failed = StoreGcodeSettings(missing, "Make", "Model 40", GcodeSettings{});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message.text, gcode_texts::kSettingsSaveFailed);
    EXPECT_EQ(failed.message.caption, gcode_texts::kSettingsCaption);
    EXPECT_EQ(failed.message.detail, GcodeSettingsPath(missing));
    EXPECT_TRUE(failed.message.warning);
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(GcodeSettingsStore, ADamagedFileIsToldOnceUntilItChanges) {
    WriteFile("<HALVORN-GCODE><MACHINE");
    const StoredGcodeSettings first = LoadGcodeSettings(folder, "Make", model);
    ASSERT_TRUE(first.warning);
    EXPECT_EQ(first.warning->text, gcode_texts::kSettingsFileDamaged);
    EXPECT_EQ(first.warning->detail, GcodeSettingsPath(folder));
    EXPECT_TRUE(first.warning->warning);
    EXPECT_EQ(first.settings, first.defaults);
    // Quiet from now on, for this model and any other.
    EXPECT_FALSE(LoadGcodeSettings(folder, "Make", model).warning);
    MachineModel other = model;
    other.name = "Model 60";
    EXPECT_FALSE(LoadGcodeSettings(folder, "Other make", other).warning);

    // Damaged again in another way: another file, told again.
    WriteFile("<NOT-GCODE-SETTINGS/>");
    EXPECT_TRUE(LoadGcodeSettings(folder, "Make", model).warning);
}

TEST_F(GcodeSettingsStore, DamagedValuesAreToldOncePerModel) {
    WriteFile(
        "<HALVORN-GCODE VERSION=\"1\">"
        "<MACHINE MAKE=\"Make\" MODEL=\"Model 40\"><OVERSCAN>far</OVERSCAN><MAX-S>300</MAX-S>"
        "<ORIGIN>middle</ORIGIN></MACHINE>"
        "<MACHINE MAKE=\"Make\" MODEL=\"Model 60\"><OVERSCAN>-1</OVERSCAN></MACHINE>"
        "</HALVORN-GCODE>");
    const StoredGcodeSettings first = LoadGcodeSettings(folder, "Make", model);
    ASSERT_TRUE(first.warning);
    EXPECT_EQ(first.warning->text, gcode_texts::kSettingDamaged);
    EXPECT_EQ(first.warning->detail, "OVERSCAN, ORIGIN (Make, Model 40)");
    EXPECT_EQ(first.settings.maxS, 300.0);  // what can be read is taken
    EXPECT_EQ(first.settings.overscanMm, first.defaults.overscanMm);
    EXPECT_FALSE(LoadGcodeSettings(folder, "Make", model).warning);
    MachineModel other = model;
    other.name = "Model 60";
    const StoredGcodeSettings second = LoadGcodeSettings(folder, "Make", other);
    ASSERT_TRUE(second.warning);
    EXPECT_EQ(second.warning->detail, "OVERSCAN (Make, Model 60)");
}

}  // namespace
}  // namespace halvorn::testing
