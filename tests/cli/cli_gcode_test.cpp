// --gcode and --gcode-set of the built program, run as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/imaging/imaging.h"
#include "gcode/gcode_settings_file.h"
#include "tests/cli/run_program.h"
#include "tests/documents/document_files.h"
#include "tests/gcode/grbl_reader.h"

namespace halvorn {
namespace {

using testing::ProgramRun;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string Text(const std::string& path) {
    const auto bytes = testing::ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

/// The program without its "; Made:" line, which holds the minute it was written.
std::string WithoutDate(const std::string& program) {
    std::istringstream in(program);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("; Made:"))
            kept += line + "\n";
    }
    return kept;
}

class CliGcode : public ::testing::Test {
  protected:
    void SetUp() override {
        photo = dir.File("cat.jpg");
        std::filesystem::copy_file(std::string(HALVORN_TEST_DATA_DIR) + "/photos/cat.jpg", photo);
    }

    ProgramRun Run(const std::vector<std::string>& arguments) const {
        return testing::RunProgram(HALVORN_CLI_PATH, arguments, dir.File("xdg"),
                                   dir.Path().string());
    }
    std::string SettingsFile() const { return dir.File("xdg/Halvorn32/gcode-settings.xml"); }

    testing::TempDir dir;
    std::string photo;
};

TEST_F(CliGcode, BurnsTheBlackOfTheSavedEngravingAndReportsTheEstimate) {
    const ProgramRun run = Run({"process", photo, "--dpi", "254", "--flip-h", "--engraved", "e.png",
                                "--gcode", "cat.gcode", "--gcode-set", "origin=centre"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "wrote cat.gcode (job about ")) << run.out;
    EXPECT_TRUE(Contains(run.out, " MB per megapixel)\n")) << run.out;

    DecodedImage engraved;
    ASSERT_TRUE(DecodeImageFile(dir.File("e.png"), PixelLayout::Gray8, engraved).Ok());
    testing::ReaderGrid grid;
    grid.width = engraved.width;
    grid.height = engraved.height;
    grid.pitchX = grid.pitchY = 0.1;
    grid.originX = -engraved.width * 0.1 / 2;
    grid.originY = -engraved.height * 0.1 / 2;
    grid.overscan = 2.5;
    // The default machine, "User Defined Laser" "Custom", runs at 20 in/s.
    const testing::ReadProgram read =
        testing::ReadGrblProgram(Text(dir.File("cat.gcode")), grid, {1000, 30480, 30480});
    for (const std::string& fault : read.faults)
        ADD_FAILURE() << fault;
    std::size_t black = 0;
    for (int y = 0; y < engraved.height; ++y) {
        for (int x = 0; x < engraved.width; ++x) {
            const bool fired = engraved.pixels[y * engraved.stride + x] == 0;
            black += fired;
            ASSERT_EQ(read.burned[y * engraved.width + x] > 0, fired) << x << ", " << y;
        }
    }
    EXPECT_GT(black, 0u);
}

TEST_F(CliGcode, TakesTheMachinesStoredSettingsThenTheRunsOwn) {
    GcodeSettings stored;
    stored.maxS = 255;
    stored.airAssist = true;
    std::filesystem::create_directories(dir.File("xdg/Halvorn32"));
    ASSERT_TRUE(WriteGcodeSettings(SettingsFile(), "User Defined Laser", "Custom", stored));
    const ProgramRun run = Run({"process", photo, "--gcode", "-", "--gcode-set", "air-assist=off",
                                "--gcode-set", "bidirectional=0", "--gcode-set", "overscan=0"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("; Halvorn ")) << run.out.substr(0, 200);
    EXPECT_TRUE(Contains(run.out, " of S255 (M4 dynamic)"));
    EXPECT_TRUE(Contains(run.out, "\nM4 S0\nG0X"));  // no M8
    EXPECT_TRUE(Contains(run.out, "; Origin lower left, unidirectional, overscan 0 mm\n"));
    EXPECT_TRUE(Contains(run.err, "wrote the G-code to the standard output (job about "))
        << run.err;
    // The run's values are not stored.
    EXPECT_EQ(ReadGcodeSettings(SettingsFile(), "User Defined Laser", "Custom", {}).settings,
              stored);
}

TEST_F(CliGcode, ADamagedSettingsFileIsReportedAndTheDefaultsUsed) {
    std::filesystem::create_directories(dir.File("xdg/Halvorn32"));
    testing::WriteAll(SettingsFile(), testing::Bytes("<HALVORN-GCODE><MACHINE"));
    const ProgramRun run = Run({"process", photo, "--gcode", "cat.gcode"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, SettingsFile() + ": cannot be read as G-code settings; the "
                                                   "default settings are used"))
        << run.err;
    EXPECT_TRUE(Contains(Text(dir.File("cat.gcode")), " of S1000 (M4 dynamic)"));
    EXPECT_EQ(testing::ReadAll(SettingsFile()), testing::Bytes("<HALVORN-GCODE><MACHINE"));
}

TEST_F(CliGcode, ASessionFileGivesTheSameProgramAsItsProcess) {
    ProgramRun run =
        Run({"process", photo, "--seed", "3", "--gcode", "p.gcode", "--save-session", "cat.hvs"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Run({"session", "cat.hvs", "--seed", "3", "--gcode", "s.gcode"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "wrote s.gcode (job about ")) << run.out;
    EXPECT_EQ(WithoutDate(Text(dir.File("s.gcode"))), WithoutDate(Text(dir.File("p.gcode"))));

    // An existing program is not written over without --force.
    const auto before = testing::ReadAll(dir.File("s.gcode"));
    run = Run({"session", "cat.hvs", "--gcode", "s.gcode", "--gcode-set", "max-s=255"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "s.gcode: exists (give --force to overwrite it)")) << run.err;
    EXPECT_EQ(testing::ReadAll(dir.File("s.gcode")), before);
}

TEST_F(CliGcode, ARunWithoutEngravingWritesNoProgram) {
    const ProgramRun run = Run({"process", photo, "--set", "screenEnabled=0", "--set",
                                "thresholdEnabled=0", "--gcode", "none.gcode"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "none.gcode: not written: this run made no engraved image"))
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.gcode")));
}

}  // namespace
}  // namespace halvorn
