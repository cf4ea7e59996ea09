// process --json, run as a script runs it: one object per photo on the standard output.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/cli/run_program.h"

namespace halvorn {
namespace {

using testing::ProgramRun;
using testing::TempDir;

class CliJson : public ::testing::Test {
  protected:
    ProgramRun Run(const std::vector<std::string>& arguments) const {
        return testing::RunProgram(HALVORN_CLI_PATH, arguments, dir.File("xdg"),
                                   dir.Path().string());
    }
    std::string Photo(const std::string& name) const {
        const std::string to = dir.File(name);
        std::filesystem::copy_file(std::string(HALVORN_TEST_DATA_DIR) + "/photos/" + name, to);
        return to;
    }

    /// Every line of `out` as a JSON object; a line that is none fails the test.
    static std::vector<QJsonObject> Lines(const std::string& out) {
        std::vector<QJsonObject> objects;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            QJsonParseError error{};
            const QJsonDocument document =
                QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
            EXPECT_TRUE(document.isObject()) << line;
            objects.push_back(document.object());
        }
        return objects;
    }

    static std::int64_t SizeOf(const std::string& path) {
        return static_cast<std::int64_t>(std::filesystem::file_size(path));
    }

    TempDir dir;
};

TEST_F(CliJson, OneObjectPerPhotoInTheirOrderAlsoForTheFailedOnes) {
    const std::string coffee = Photo("coffee.png");
    const std::string cat = Photo("cat.jpg");
    { std::ofstream(dir.File("broken.jpg"), std::ios::binary) << "\xFF\xD8 not a JPEG"; }
    const ProgramRun run =
        Run({"process", coffee, "missing.png", "broken.jpg", cat, "--out", "o", "--formats",
             "engraved=png,simulated=jpg,original=tif", "--json", "--quiet", "--seed", "3"});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<QJsonObject> photos = Lines(run.out);
    ASSERT_EQ(photos.size(), 4u) << run.out;
    EXPECT_EQ(run.out.find("wrote"), std::string::npos) << "result lines are in the JSON";

    const std::vector<std::string> given = {coffee, "missing.png", "broken.jpg", cat};
    const std::vector<bool> ok = {true, false, false, true};
    for (std::size_t i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(given[i]);
        EXPECT_EQ(photos[i]["photo"].toString().toStdString(), given[i]);
        EXPECT_EQ(photos[i]["ok"].toBool(), ok[i]);
        EXPECT_EQ(photos[i]["errors"].toArray().isEmpty(), ok[i]);
    }

    const QJsonObject missing = photos[1];
    EXPECT_EQ(missing["errors"][0]["text"].toString(), "no such file");
    EXPECT_TRUE(missing["processed"].isNull());
    EXPECT_TRUE(missing["outputs"].toArray().isEmpty());

    const QJsonObject broken = photos[2];
    EXPECT_EQ(broken["path"].toString().toStdString(), dir.File("broken.jpg"));
    EXPECT_EQ(broken["input"]["format"].toString(), "jpeg");
    EXPECT_EQ(broken["input"]["bytes"].toInt(), 13);
    EXPECT_FALSE(broken["input"].toObject().contains("width"));
    EXPECT_TRUE(broken["processed"].isNull());

    const QJsonObject first = photos[0];
    EXPECT_EQ(first["path"].toString().toStdString(), coffee);
    const QJsonObject input = first["input"].toObject();
    EXPECT_EQ(input["format"].toString(), "png");
    EXPECT_EQ(input["bytes"].toInteger(), SizeOf(coffee));
    EXPECT_EQ(input["width"].toInt(), 600);
    EXPECT_EQ(input["height"].toInt(), 400);
    EXPECT_EQ(input["bitsPerPixel"].toInt(), 24);
    EXPECT_TRUE(input["resolutionRead"].toBool());
    const QJsonObject processed = first["processed"].toObject();
    EXPECT_FALSE(processed["material"].toString().isEmpty());
    EXPECT_EQ(processed["width"].toInt(), 600);
    EXPECT_GT(processed["machineDpi"].toInt(), 0);
    // --quiet silences the warnings on the error stream, not in the JSON.
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    ASSERT_FALSE(first["warnings"].toArray().isEmpty());
    EXPECT_NE(first["warnings"][0]["text"].toString().indexOf("dpi"), -1);

    struct Output {
        const char* kind;
        const char* path;
        const char* format;
        int bits;
    };
    const QJsonArray outputs = first["outputs"].toArray();
    const Output expected[] = {{"engraved", "o/coffee (ENGR).png", "png", 1},
                               {"simulated", "o/coffee (SIM).jpg", "jpeg", 24},
                               {"original", "o/coffee (ORIG).tif", "tiff", 32}};
    ASSERT_EQ(outputs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const Output& e = expected[i];
        SCOPED_TRACE(e.kind);
        const QJsonObject o = outputs[i].toObject();
        EXPECT_EQ(o["kind"].toString(), e.kind);
        EXPECT_EQ(o["path"].toString(), e.path);
        EXPECT_EQ(o["format"].toString(), e.format);
        EXPECT_EQ(o["bytes"].toInteger(), SizeOf(dir.File(e.path)));
        EXPECT_EQ(o["width"].toInt(), 600);
        EXPECT_EQ(o["height"].toInt(), 400);
        EXPECT_EQ(o["bitsPerPixel"].toInt(), e.bits);
        EXPECT_GE(o["seconds"].toDouble(), 0.0);
    }
    const QJsonObject timings = first["timings"].toObject();
    double steps = 0.0;
    for (const char* step : {"open", "adjust", "finalProcess", "save"}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(timings.contains(step));
        steps += timings[step].toDouble();
    }
    EXPECT_GE(timings["total"].toDouble() + 0.005, steps);
    EXPECT_GT(timings["total"].toDouble(), 0.0);
}

TEST_F(CliJson, TheOtherFilesOfARunAreListedWithTheirTypes) {
    const std::string coffee = Photo("coffee.png");
    const ProgramRun run = Run({"process", coffee, "--engraved", "e.bmp", "--export-params",
                                "p.hvp", "--save-session", "s.hvs", "--report", "r.pdf", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<QJsonObject> photos = Lines(run.out);
    ASSERT_EQ(photos.size(), 1u);
    const QJsonArray outputs = photos[0]["outputs"].toArray();
    ASSERT_EQ(outputs.size(), 4);
    const char* kinds[] = {"engraved", "parameters", "session", "report"};
    const char* formats[] = {"bmp", "hvp", "hvs", "pdf"};
    const char* paths[] = {"e.bmp", "p.hvp", "s.hvs", "r.pdf"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kinds[i]);
        const QJsonObject o = outputs[i].toObject();
        EXPECT_EQ(o["kind"].toString(), kinds[i]);
        EXPECT_EQ(o["format"].toString(), formats[i]);
        EXPECT_EQ(o["bytes"].toInteger(), SizeOf(dir.File(paths[i])));
        EXPECT_EQ(o.contains("width"), i == 0);
    }
}

TEST_F(CliJson, TheAdviceTheGcodeEstimateAndTheReadoutAreSectionsOfTheirPhoto) {
    const std::string coffee = Photo("coffee.png");
    const ProgramRun run = Run(
        {"process", coffee, "--engraved", "e.png", "--gcode", "job.gcode", "--readout", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<QJsonObject> photos = Lines(run.out);
    ASSERT_EQ(photos.size(), 1u);
    const QJsonObject photo = photos[0];

    const QJsonObject advice = photo["advice"].toObject();
    const QJsonArray items = advice["items"].toArray();
    ASSERT_FALSE(items.isEmpty()) << run.out;
    bool linesPerPixel = false;
    for (const QJsonValue& item : items)
        linesPerPixel = linesPerPixel || item.toObject()["severity"].toString() == "warning";
    EXPECT_TRUE(linesPerPixel) << "a 96-dpi photo on the 500-dpi engraver is warned of";
    EXPECT_TRUE(advice["recommendation"].isObject());

    const QJsonObject gcode = photo["gcode"].toObject();
    EXPECT_GT(gcode["seconds"].toDouble(), 0.0);
    EXPECT_GT(gcode["burnMm"].toDouble(), 0.0);
    EXPECT_LE(gcode["burnMm"].toDouble(), gcode["feedMm"].toDouble());
    EXPECT_EQ(gcode["bytes"].toInteger(), SizeOf(dir.File("job.gcode")));
    EXPECT_TRUE(gcode["burn"].isObject());

    const QJsonObject quality = photo["quality"].toObject();
    EXPECT_GT(quality["similarity"].toDouble(), 0.0);
    EXPECT_LE(quality["similarity"].toDouble(), 1.0);
    EXPECT_GE(quality["toneErrorLargest"].toDouble(), quality["toneErrorMean"].toDouble());
    EXPECT_GT(quality["tonesToldApart"].toInt(), 1);
    EXPECT_LE(quality["tonesToldApart"].toInt(), quality["wedgeSteps"].toInt());
    EXPECT_EQ(quality["tonesFrom"].toString(), "simulation");

    const QJsonArray outputs = photo["outputs"].toArray();
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(outputs[1].toObject()["kind"].toString(), "gcode");
    EXPECT_EQ(outputs[1].toObject()["bytes"].toInteger(), SizeOf(dir.File("job.gcode")));
}

TEST_F(CliJson, VerboseTellsEveryStepWithItsTimeOnTheErrorStream) {
    const std::string coffee = Photo("coffee.png");
    const ProgramRun run = Run({"process", coffee, "-v", "-o", "o", "--export-params", "p.hvp"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The result lines are unchanged by -v (the engraving advice's lines come before them).
    std::string results;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("advice: ", 0) != 0)
            results += line + "\n";
    }
    EXPECT_EQ(results, "wrote o/coffee (ENGR).png\nwrote p.hvp\n");
    std::vector<std::string> steps;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
        const std::string prefix = "halvorn-cli: " + coffee + ": ";
        if (line.rfind(prefix, 0) == 0 && line.find(" s") != std::string::npos)
            steps.push_back(
                line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size()));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"open", "adjust", "finalProcess", "save", "save"}))
        << run.err;
    EXPECT_NE(run.err.find("open 0."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(600 x 400 pixels, 24 bits per pixel"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(o/coffee (ENGR).png, " +
                           std::to_string(SizeOf(dir.File("o/coffee (ENGR).png"))) + " bytes)"),
              std::string::npos)
        << run.err;
}

TEST_F(CliJson, TheStandardOutputCannotCarryAnImageBesideIt) {
    const std::string coffee = Photo("coffee.png");
    const ProgramRun run = Run({"process", coffee, "--engraved", "-", "--json"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--json"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
}

}  // namespace
}  // namespace halvorn
