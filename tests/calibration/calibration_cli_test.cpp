// halvorn-cli card and calibrate, run as a user runs them: a fresh per-user data folder, a card
// made by the program, "burned" and "photographed" here.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "calibration/card_layout_json.h"
#include "calibration_fixture.h"
#include "documents/material_library.h"
#include "engine/imaging/imaging.h"
#include "tests/cli/run_program.h"

namespace halvorn::testing {
namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CalibrationCli : public ::testing::Test {
  protected:
    std::string Xdg() const { return dir.File("xdg"); }

    ProgramRun Run(const std::vector<std::string>& arguments) const {
        return RunProgram(HALVORN_CLI_PATH, arguments, Xdg(), dir.Path().string());
    }

    /// The card the program made, burned into the shipped cherry and photographed as JPEG.
    void Photograph(const std::string& layoutPath, const std::string& photoPath) const {
        const std::optional<CardLayout> layout = ReadLayoutFile(layoutPath);
        ASSERT_TRUE(layout.has_value());
        const BaseMaterial cherry = ShippedMaterial("Cherry with light vertical grain", dir);
        TestCard card;
        card.layout = *layout;
        card.engraved = *EngraveLayout(*layout, cherry.settings);
        PhotoShot shot;
        shot.rotationDeg = 160;
        shot.tiltXDeg = 20;
        shot.gradient = 0.3;
        shot.jpegQuality = 0;
        const BgrImage photo = testing::Photograph(Burned(card, cherry), shot);
        const cv::Mat bgr(photo.height, photo.width, CV_8UC3,
                          const_cast<std::uint8_t*>(photo.pixels.data()));
        ASSERT_TRUE(cv::imwrite(photoPath, bgr, {cv::IMWRITE_JPEG_QUALITY, 85}));
    }

    TempDir dir;
};

TEST_F(CalibrationCli, CardThenCalibrateSavesAUserMaterial) {
    const ProgramRun card = Run({"card", "--out", "card.png", "--set", "machineDpi=150"});
    ASSERT_EQ(card.status, 0) << card.err;
    EXPECT_TRUE(Contains(card.out, "wrote card.png")) << card.out;
    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(dir.File("card.png"), info).Ok());
    EXPECT_EQ(info.bitsPerPixel, 1);
    EXPECT_NEAR(info.dpiX, 150.0, 0.5);
    Photograph(dir.File("card.json"), dir.File("photo.jpg"));

    const ProgramRun run = Run({"calibrate", "photo.jpg", "--layout", "card.json", "--name",
                                "Cherry as burned", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_TRUE(json["material"]["saved"].get<bool>());
    EXPECT_EQ(json["material"]["type"], "Wood");
    EXPECT_GE(json["photos"][0]["markers"].get<int>(), 2);
    EXPECT_LT(json["fit"]["meanDeltaE"].get<double>(), 2.0);
    EXPECT_LE(json["fit"]["meanDeltaE"].get<double>(),
              json["fit"]["meanDeltaEBefore"].get<double>());
    ASSERT_EQ(json["patches"].size(), 17u);  // 16 wedge steps and the solid patch
    for (const auto& patch : json["patches"]) {
        for (const char* key : {"measured", "before", "after"})
            EXPECT_EQ(patch[key].size(), 3u);
    }
    EXPECT_EQ(json["fitted"]["markColour"].size(), 3u);

    MaterialRecord saved;
    ASSERT_TRUE(FindMaterial(Xdg() + "/Halvorn32/HV_ENU.mtl", "Cherry as burned", false, saved));
    EXPECT_EQ(saved.type, "Wood");
    EXPECT_TRUE(
        std::filesystem::exists(Xdg() + "/Halvorn32/CALIBRATION/Wood_Cherry%20as%20burned.json"));

    // The readout of a photo engraved with it tells its tones from the photographed card.
    const ProgramRun process =
        Run({"process", std::string(HALVORN_TEST_DATA_DIR) + "/photos/cat.jpg", "--material",
             "Cherry as burned", "--dpi", "150", "--set", "machineDpi=150", "--readout",
             "--engraved", "cat.png"});
    ASSERT_EQ(process.status, 0) << process.err;
    EXPECT_TRUE(Contains(process.out, "tones told apart (photographed card)"))
        << process.out << process.err;

    // Once more under the same name: refused without --force, replaced with it.
    const ProgramRun again =
        Run({"calibrate", "photo.jpg", "--layout", "card.json", "--name", "Cherry as burned"});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(Contains(again.err, "--force")) << again.err;
    const ProgramRun forced = Run({"calibrate", "photo.jpg", "--layout", "card.json", "--name",
                                   "Cherry as burned", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(Contains(forced.out, "replaced the material Wood / Cherry as burned"))
        << forced.out;
}

TEST_F(CalibrationCli, RefusalsAndFailuresWriteNothing) {
    ASSERT_EQ(Run({"card", "--out", "card.png", "--set", "machineDpi=150"}).status, 0);
    Photograph(dir.File("card.json"), dir.File("photo.jpg"));
    Run({"materials"});  // the user library exists from here on
    const auto library = ReadAll(Xdg() + "/Halvorn32/HV_ENU.mtl");

    const ProgramRun shipped =
        Run({"calibrate", "photo.jpg", "--layout", "card.json", "--name", "Hard Maple"});
    EXPECT_EQ(shipped.status, 1);
    EXPECT_TRUE(Contains(shipped.err, "comes with the program")) << shipped.err;

    cv::imwrite(dir.File("nocard.jpg"), cv::Mat(300, 400, CV_8UC3, cv::Scalar(90, 100, 110)));
    const ProgramRun nocard =
        Run({"calibrate", "nocard.jpg", "--layout", "card.json", "--name", "Nothing"});
    EXPECT_EQ(nocard.status, 1);
    EXPECT_TRUE(Contains(nocard.err, "nocard.jpg: no card found")) << nocard.err;
    EXPECT_TRUE(Contains(nocard.err, "none of the photos could be measured")) << nocard.err;
    EXPECT_EQ(ReadAll(Xdg() + "/Halvorn32/HV_ENU.mtl"), library);
}

struct UsageError {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

class CalibrationCliUsage : public CalibrationCli,
                            public ::testing::WithParamInterface<UsageError> {};

TEST_P(CalibrationCliUsage, IsRefusedBeforeAnythingIsDone) {
    const ProgramRun run = Run(GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, GetParam().message)) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("card.png")));
}

const UsageError kUsageErrors[] = {
    {"CardWithoutOut", {"card"}, "card needs --out"},
    {"CardAsJpeg", {"card", "--out", "card.jpg"}, "JPEG"},
    {"SizeWithoutUnit", {"card", "--out", "card.png", "--size", "80x50"}, "80x50"},
    {"CardTooSmall", {"card", "--out", "card.png", "--size", "20x10mm"}, "does not fit"},
    {"SixPowers", {"card", "--out", "card.png", "--powers", "10,20,30,40,50,60"}, "five"},
    {"CalibrateWithoutLayout", {"calibrate", "photo.jpg", "--name", "x"}, "--layout"},
    {"CalibrateWithoutName", {"calibrate", "photo.jpg", "--layout", "card.json"}, "--name"},
    {"CalibrateWithoutPhoto", {"calibrate", "--layout", "card.json", "--name", "x"}, "photo"},
    {"UnknownOption",
     {"calibrate", "p.jpg", "--layout", "c.json", "--name", "x", "--out", "y"},
     "unknown option '--out'"},
};

INSTANTIATE_TEST_SUITE_P(Options, CalibrationCliUsage, ::testing::ValuesIn(kUsageErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrationCli, HelpNamesTheCommands) {
    const ProgramRun help = Run({"--help"});
    EXPECT_TRUE(Contains(help.out, "halvorn-cli card --out CARD.png")) << help.out;
    EXPECT_TRUE(Contains(help.out, "halvorn-cli calibrate PHOTO[@POWER]...")) << help.out;
    const ProgramRun card = Run({"card", "--help"});
    EXPECT_EQ(card.status, 0);
    EXPECT_TRUE(Contains(card.out, "--layout CARD.json"));
}

}  // namespace
}  // namespace halvorn::testing
