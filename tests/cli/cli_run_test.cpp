// The built program, run as a user runs it: a fresh per-user data folder (XDG_DATA_HOME), the
// application folder of the build tree, real photos.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "documents/initialise_settings.h"
#include "documents/material_library.h"
#include "documents/parameter_file.h"
#include "documents/preferences_file.h"
#include "documents/session_file.h"
#include "engine/imaging/imaging.h"
#include "session/core/session.h"
#include "tests/cli/run_program.h"

namespace halvorn {
namespace {

using testing::ProgramRun;
using testing::ReadAll;
using testing::TempDir;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

DecodedImage Decode(const std::string& path, PixelLayout layout) {
    DecodedImage image;
    EXPECT_TRUE(DecodeImageFile(path, layout, image).Ok()) << path;
    return image;
}

class CliRun : public ::testing::Test {
  protected:
    std::string Xdg() const { return dir.File("xdg"); }
    std::string UserFolder() const { return Xdg() + "/Halvorn32/"; }

    ProgramRun Run(const std::vector<std::string>& arguments) const {
        return testing::RunProgram(HALVORN_CLI_PATH, arguments, Xdg(), dir.Path().string());
    }

    /// `source` (a file of tests/data/photos) as `name` in the test folder; another
    /// extension converts it through the imaging layer.
    std::string Photo(const std::string& source, const std::string& name) const {
        const std::string from = std::string(HALVORN_TEST_DATA_DIR) + "/photos/" + source;
        const std::string to = dir.File(name);
        if (std::filesystem::path(from).extension() == std::filesystem::path(to).extension()) {
            std::filesystem::copy_file(from, to);
        } else {
            const DecodedImage image = Decode(from, PixelLayout::Bgra32);
            SaveOptions options;
            options.dpiX = image.dpiX;
            options.dpiY = image.dpiY;
            EXPECT_TRUE(SaveImageFile(to, image.View(), options).Ok());
        }
        return to;
    }

    /// The settings the program starts with in the same folders.
    AppSettings StartedSettings() const {
        AppSettings settings;
        const InitialiseResult r =
            InitialiseSettings(settings, "HV_ENU", {HALVORN_STAGE_DIR "/", UserFolder()});
        EXPECT_TRUE(r.ok) << r.message;
        return settings;
    }

    TempDir dir;
};

struct FormatCase {
    const char* name;
    const char* source;
    const char* photo;
    const char* engraved;
    const char* grayscale;
    const char* simulated;
    const char* original;
};

class CliPhotoFormats : public CliRun, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(CliPhotoFormats, WriteEveryImageThatReopens) {
    const FormatCase& c = GetParam();
    const std::string photo = Photo(c.source, c.photo);
    const ProgramRun run = Run({"process", photo, "--engraved", c.engraved, "--grayscale",
                                c.grayscale, "--simulated", c.simulated, "--original", c.original});
    ASSERT_EQ(run.status, 0) << run.err;

    const DecodedImage source = Decode(photo, PixelLayout::Bgr24);
    for (const char* output : {c.engraved, c.grayscale, c.simulated, c.original}) {
        SCOPED_TRACE(output);
        EXPECT_TRUE(Contains(run.out, std::string("wrote ") + output + "\n"));
        ImageInfo info;
        ASSERT_TRUE(ReadImageInfo(dir.File(output), info).Ok());
        EXPECT_EQ(info.width, source.width);
        EXPECT_EQ(info.height, source.height);
    }
    ImageInfo engraved;
    ASSERT_TRUE(ReadImageInfo(dir.File(c.engraved), engraved).Ok());
    EXPECT_EQ(engraved.bitsPerPixel, 1);  // the default material thresholds
    const DecodedImage bits = Decode(dir.File(c.engraved), PixelLayout::Gray8);
    const auto black = std::count(bits.pixels.begin(), bits.pixels.end(), 0);
    EXPECT_GT(black, 0);
    EXPECT_LT(black, static_cast<long>(bits.pixels.size()));

    // The grayscale image is gray; the original is the photo (in the lossless containers).
    const DecodedImage gray = Decode(dir.File(c.grayscale), PixelLayout::Bgr24);
    if (ContainerForPath(c.grayscale) != ImageContainer::Jpeg) {
        for (std::size_t i = 0; i + 2 < gray.pixels.size(); i += 3) {
            ASSERT_EQ(gray.pixels[i], gray.pixels[i + 1]) << i;
            ASSERT_EQ(gray.pixels[i], gray.pixels[i + 2]) << i;
        }
    }
    if (ContainerForPath(c.original) != ImageContainer::Jpeg) {
        EXPECT_EQ(Decode(dir.File(c.original), PixelLayout::Bgr24).pixels, source.pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Photos, CliPhotoFormats,
    ::testing::Values(
        FormatCase{"jpeg", "cat.jpg", "cat.jpg", "e.png", "g.bmp", "s.jpg", "o.tif"},
        FormatCase{"png", "coffee.png", "coffee.png", "e.bmp", "g.png", "s.tif", "o.jpg"},
        FormatCase{"tiff", "coffee.png", "coffee.tif", "e.tif", "g.jpeg", "s.png", "o.bmp"},
        FormatCase{"bmp", "cat.jpg", "cat.bmp", "e.tiff", "g.tiff", "s.bmp", "o.png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliRun, ResultsAreTheSessionsByteForByte) {
    const std::string photo = Photo("coffee.png", "coffee.png");
    const ProgramRun run =
        Run({"process", photo, "--seed", "5", "--out", "cli", "--formats",
             "engraved=bmp,simulated=png,grayscale=png", "--set", "thresholdLevel=140"});
    ASSERT_EQ(run.status, 0) << run.err;

    AppSettings settings = StartedSettings();
    Session session(settings, HALVORN_STAGE_DIR "/");
    session.SetSurfaceSeed(5);
    ASSERT_TRUE(session.OpenImage(photo, OpenMode::Fresh).ok);
    session.MutableWorkingSettings().params.thresholdLevel = 140;
    session.RegeneratePreviews();
    ASSERT_TRUE(session.FinalProcess().ok);
    struct Image {
        ImageKind kind;
        const char* file;
    };
    for (const Image& image : {Image{ImageKind::Engraved, "coffee (ENGR).bmp"},
                               Image{ImageKind::Simulated, "coffee (SIM).png"},
                               Image{ImageKind::Grayscale, "coffee (GRAY).png"}}) {
        SCOPED_TRACE(image.file);
        const std::string mine = dir.File(std::string("mine ") + image.file);
        ASSERT_TRUE(session.SaveImage(image.kind, mine, false, false).ok);
        const auto expected = ReadAll(mine);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(ReadAll(dir.File(std::string("cli/") + image.file)), expected);
    }
}

TEST_F(CliRun, TheSameSeedGivesTheSameSimulation) {
    // Basswood's surface is generated.
    const std::string photo = Photo("cat.jpg", "cat.jpg");
    const auto simulate = [&](const char* seed, const char* file) {
        const ProgramRun run =
            Run({"process", photo, "--material", "Basswood", "--seed", seed, "--simulated", file});
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadAll(dir.File(file));
    };
    const auto first = simulate("11", "a.png");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(simulate("11", "b.png"), first);
    EXPECT_NE(simulate("12", "c.png"), first);
}

TEST_F(CliRun, AnyThreadCountGivesTheSameImages) {
    const std::string photo = Photo("coffee.png", "coffee.png");
    const auto images = [&](const std::string& threads) {
        const std::string folder = "t" + threads;
        const ProgramRun run =
            Run({"process", photo, "--seed", "3", "--threads", threads, "--out", folder,
                 "--formats", "engraved=bmp,simulated=bmp", "--set", "edgesEnabled=1", "--set",
                 "screenEnabled=1", "--set", "noiseGain=50"});
        EXPECT_EQ(run.status, 0) << run.err;
        return std::pair{ReadAll(dir.File(folder + "/coffee (ENGR).bmp")),
                         ReadAll(dir.File(folder + "/coffee (SIM).bmp"))};
    };
    const auto one = images("1");
    ASSERT_FALSE(one.first.empty());
    ASSERT_FALSE(one.second.empty());
    EXPECT_EQ(images("7"), one);
}

TEST_F(CliRun, OneFailedPhotoLeavesTheOthersProcessed) {
    const std::string cat = Photo("cat.jpg", "cat.jpg");
    const std::string coffee = Photo("coffee.png", "coffee.png");
    testing::WriteAll(dir.File("notes.jpg"), {'n', 'o', 't', 'e', 's'});
    const ProgramRun run = Run({"process", cat, "missing.jpg", "notes.jpg", coffee, "--out", "o"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "halvorn-cli: missing.jpg: no such file\n")) << run.err;
    EXPECT_TRUE(Contains(run.err, "halvorn-cli: notes.jpg: cannot be read as an image\n"))
        << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("o/cat (ENGR).png")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("o/coffee (ENGR).png")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("o")),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(CliRun, ExistingOutputsNeedForce) {
    const std::string photo = Photo("coffee.png", "coffee.png");
    ASSERT_EQ(Run({"process", photo, "--engraved", "e.png", "--export-params", "p.hvp"}).status, 0);
    testing::WriteAll(dir.File("e.png"), {'k', 'e', 'e', 'p'});
    const ProgramRun refused =
        Run({"process", photo, "--engraved", "e.png", "--export-params", "p.hvp"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "e.png: exists (give --force to overwrite it)"));
    EXPECT_TRUE(Contains(refused.err, "p.hvp: exists"));
    EXPECT_EQ(ReadAll(dir.File("e.png")), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));

    const ProgramRun forced =
        Run({"process", photo, "--engraved", "e.png", "--export-params", "p.hvp", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    ImageInfo info;
    EXPECT_TRUE(ReadImageInfo(dir.File("e.png"), info).Ok());
}

TEST_F(CliRun, TheInputIsNeverWrittenOver) {
    const std::string photo = Photo("coffee.png", "coffee.png");
    const auto before = ReadAll(photo);
    std::filesystem::create_directories(dir.File("sub"));
    for (const std::string& target : {photo, std::string("sub/../coffee.png")}) {
        SCOPED_TRACE(target);
        const ProgramRun run = Run({"process", photo, "--original", target, "--force"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Contains(run.err, "is a file this run reads")) << run.err;
        EXPECT_EQ(ReadAll(photo), before);
    }
    // Nor the parameter file it imports.
    ASSERT_TRUE(WriteParameterFile(dir.File("in.hvp"), ProcessParameters{}));
    const ProgramRun run = Run(
        {"process", photo, "--params", "in.hvp", "--export-params", dir.File("in.hvp"), "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "is a file this run reads")) << run.err;
}

TEST_F(CliRun, StepsRunInTheirOrder) {
    const std::string photo = Photo("coffee.png", "coffee.png");
    ProcessParameters imported;
    imported.thresholdLevel = 50;
    imported.imageDpiX = imported.imageDpiY = 123;
    imported.black = 17;
    imported.white = 230;
    ASSERT_TRUE(WriteParameterFile(dir.File("in.hvp"), imported));
    const ProgramRun run = Run({"process", photo, "--params", "in.hvp", "--dpi", "200", "--set",
                                "thresholdLevel=201", "--set", "tint[1]=9", "--export-params",
                                "out.hvp", "--resize", "60x40", "--engraved", "e.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    ProcessParameters exported;
    ASSERT_TRUE(ReadParameterFile(dir.File("out.hvp"), exported));
    EXPECT_EQ(exported.thresholdLevel, 201);  // --set after --params
    EXPECT_EQ(exported.tint[1], 9);
    EXPECT_EQ(exported.imageDpiX, 200.0f);  // --dpi after --params
    EXPECT_EQ(exported.black, 17);          // from the file
    EXPECT_EQ(exported.white, 230);
    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(dir.File("e.png"), info).Ok());
    EXPECT_EQ(info.width, 60);
    EXPECT_EQ(info.height, 40);
    EXPECT_NEAR(info.dpiX, 200, 0.5);
}

TEST_F(CliRun, OpeningWithoutDefaultsOrLevelsKeepsTheStartingRecord) {
    const std::string photo = Photo("cat.jpg", "cat.jpg");
    const ProgramRun run = Run({"process", photo, "--material", "Slate", "--no-material-defaults",
                                "--no-auto-levels", "--export-params", "out.hvp"});
    ASSERT_EQ(run.status, 0) << run.err;
    ProcessParameters slate;
    bool found = false;
    for (const MaterialRecord& m :
         ListMaterials(UserFolder() + "HV_ENU.mtl", MaterialFilter::Working)) {
        if (m.name == "Slate")
            found = MaterialParameters(m, slate);
    }
    ASSERT_TRUE(found);
    ProcessParameters exported;
    ASSERT_TRUE(ReadParameterFile(dir.File("out.hvp"), exported));
    EXPECT_EQ(exported.black, slate.black);
    EXPECT_EQ(exported.white, slate.white);
    EXPECT_EQ(exported.midtone, slate.midtone);
    EXPECT_EQ(exported.powerPercent, slate.powerPercent);  // not matched to the machine
    EXPECT_EQ(exported.gamma, slate.gamma);
}

TEST_F(CliRun, FlipsFollowTheOptionsOrTheRecord) {
    const std::string photo = Photo("cat.jpg", "cat.jpg");
    ASSERT_EQ(Run({"process", photo, "--grayscale", "plain.png"}).status, 0);
    const DecodedImage plain = Decode(dir.File("plain.png"), PixelLayout::Gray8);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool horizontal;
        bool vertical;
    };
    for (const Case& c :
         {Case{"mirror_on", {"--set", "mirrorEnabled=1"}, true, false},
          Case{"mirror_on_no_flip", {"--set", "mirrorEnabled=1", "--no-flip"}, false, false},
          Case{"mirror_on_vertical", {"--set", "mirrorEnabled=1", "--flip-v"}, false, true},
          Case{"both", {"--flip-h", "--flip-v"}, true, true}}) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".png";
        std::vector<std::string> args = {"process", photo, "--grayscale", file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(Run(args).status, 0);
        const DecodedImage flipped = Decode(dir.File(file), PixelLayout::Gray8);
        ASSERT_EQ(flipped.width, plain.width);
        bool same = true;
        for (int y = 0; y < plain.height && same; ++y) {
            for (int x = 0; x < plain.width && same; ++x) {
                const int fx = c.horizontal ? plain.width - 1 - x : x;
                const int fy = c.vertical ? plain.height - 1 - y : y;
                same =
                    plain.pixels[y * plain.stride + x] == flipped.pixels[fy * flipped.stride + fx];
            }
        }
        EXPECT_TRUE(same);
    }
}

TEST_F(CliRun, WarningsQuietAndSkippedImages) {
    // The cat is stored at 71 dpi, the default machine works at 500.
    const std::string photo = Photo("cat.jpg", "cat.jpg");
    const ProgramRun warned = Run({"process", photo, "--engraved", "e.png", "--simulated", "s.png",
                                   "--set", "simulationEnabled=0"});
    EXPECT_EQ(warned.status, 0);
    EXPECT_TRUE(Contains(warned.err, "warning: " + photo +
                                         ": Halvorn has detected that the "
                                         "resolution of the Image (71 dpi)"))
        << warned.err;
    EXPECT_TRUE(Contains(warned.err, "warning: s.png: not written: this run made no simulated"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("s.png")));
    EXPECT_EQ(warned.out, "wrote e.png\n");

    const ProgramRun quiet = Run({"process", photo, "--engraved", "q.png", "--quiet"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    EXPECT_TRUE(std::filesystem::exists(dir.File("q.png")));

    const ProgramRun bar = Run({"process", photo, "--engraved", "b.png", "--progress"});
    EXPECT_EQ(bar.status, 0);
    EXPECT_TRUE(Contains(bar.err, "\rcat.jpg: final process [")) << bar.err;
}

/// A number after `"key": ` in a JSON text.
double JsonNumber(const std::string& json, const std::string& key) {
    const auto at = json.find("\"" + key + "\": ");
    EXPECT_NE(at, std::string::npos) << key;
    return at == std::string::npos ? -1 : std::strtod(json.c_str() + at + key.size() + 4, nullptr);
}

TEST_F(CliRun, ParamsShowReadsEveryKindOfFile) {
    ProcessParameters p;
    p.gamma = 1.75f;
    p.tint = {1, -2, 3, -4, 5};
    p.responseTable[1] = 0.125f;
    const std::string hvp = dir.File("p.hvp");
    const std::string hvs = dir.File("s.hvs");
    const std::string prefs = dir.File("prefs.bin");
    p.thresholdLevel = 11;
    ASSERT_TRUE(WriteParameterFile(hvp, p));
    p.thresholdLevel = 22;
    AppSettings settings;
    settings.params = p;
    ASSERT_TRUE(WriteSessionFile(hvs, "", 0, 0, settings, {}));
    settings.params.thresholdLevel = 33;
    ASSERT_TRUE(WritePreferences(prefs, settings));
    for (const auto& [file, threshold] : {std::pair{hvp, 11}, {hvs, 22}, {prefs, 33}}) {
        SCOPED_TRACE(file);
        const ProgramRun json = Run({"params", "show", file, "--json"});
        ASSERT_EQ(json.status, 0) << json.err;
        EXPECT_EQ(json.out.front(), '{');
        EXPECT_EQ(JsonNumber(json.out, "thresholdLevel"), threshold);
        EXPECT_EQ(static_cast<float>(JsonNumber(json.out, "gamma")), 1.75f);
        EXPECT_TRUE(Contains(json.out, "\"tint\": [1, -2, 3, -4, 5],"));
        EXPECT_TRUE(Contains(json.out, "\"responseTable\": [0, 0.125, 0,"));

        const ProgramRun text = Run({"params", "show", file});
        ASSERT_EQ(text.status, 0);
        EXPECT_TRUE(Contains(text.out, "\nthresholdLevel = " + std::to_string(threshold) + "\n"));
    }
    testing::WriteAll(dir.File("bad.hvp"), {'x'});
    const ProgramRun bad = Run({"params", "show", "bad.hvp"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(Contains(bad.err, "bad.hvp: Could not read the parameter file."));
}

TEST_F(CliRun, ASessionFileIsProcessedAsSaved) {
    const std::string photo = Photo("coffee.png", "coffee.png");
    {
        Session session(StartedSettings(), HALVORN_STAGE_DIR "/");
        ASSERT_TRUE(session.OpenImage(photo, OpenMode::Fresh).ok);
        ASSERT_TRUE(session.Resample(300, 200, 150).ok);
        ASSERT_TRUE(session.SaveSession(dir.File("work.hvs")).ok);
    }
    const ProgramRun run = Run({"session", "work.hvs", "--out", "o", "--formats",
                                "engraved,simulated=jpg", "--seed", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    ImageInfo engraved;
    ASSERT_TRUE(ReadImageInfo(dir.File("o/coffee (ENGR).png"), engraved).Ok());
    EXPECT_EQ(engraved.width, 300);  // the stored size
    EXPECT_EQ(engraved.bitsPerPixel, 1);
    EXPECT_NEAR(engraved.dpiX, 150, 0.5);
    EXPECT_TRUE(std::filesystem::exists(dir.File("o/coffee (SIM).jpg")));

    std::filesystem::remove(photo);
    const ProgramRun missing = Run({"session", "work.hvs", "--out", "o2"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Contains(missing.err, "work.hvs: the session's photograph is missing"));
}

TEST_F(CliRun, ListingsAndUnknownChoices) {
    const ProgramRun materials = Run({"materials"});
    ASSERT_EQ(materials.status, 0) << materials.err;
    EXPECT_TRUE(Contains(materials.out, "Wood\tBasswood\n"));
    const ProgramRun json = Run({"materials", "--json"});
    ASSERT_EQ(json.status, 0);
    EXPECT_TRUE(Contains(json.out, "\"name\": \"Basswood\""));
    EXPECT_TRUE(Contains(json.out, "\"surfaceSource\": 1,"));
    const ProgramRun machines = Run({"machines", "--json"});
    ASSERT_EQ(machines.status, 0);
    EXPECT_TRUE(Contains(machines.out, "\"name\": \"Custom\""));

    const std::string photo = Photo("cat.jpg", "cat.jpg");
    const ProgramRun material = Run({"process", photo, "--material", "Oak", "--out", "o"});
    EXPECT_EQ(material.status, 2);
    EXPECT_TRUE(Contains(material.err, "'Oak' is no material"));
    const ProgramRun type =
        Run({"process", photo, "--material", "Basswood", "--material-type", "Stone", "--out", "o"});
    EXPECT_EQ(type.status, 2);
    const ProgramRun machine =
        Run({"process", photo, "--machine", "Generic CO2 Laser", "--model", "X", "--out", "o"});
    EXPECT_EQ(machine.status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.File("o")));

    const ProgramRun usage = Run({"process", photo, "--set", "gama=1", "--out", "o"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(Contains(usage.err, "no field 'gama'"));
}

TEST_F(CliRun, LongPathsWork) {
    const std::string part(100, 'p');
    const std::string folder = dir.File(part + "/" + part + "/" + part);
    ASSERT_GT(folder.size(), 300u);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(HALVORN_TEST_DATA_DIR) + "/photos/cat.jpg",
                               folder + "/cat.jpg");
    const ProgramRun run = Run({"process", folder + "/cat.jpg", "--out", folder + "/" + part,
                                "--formats", "engraved,original"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + part + "/cat (ENGR).png"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + part + "/cat (ORIG).png"));
}

TEST_F(CliRun, TheTemporaryFolderIsLeftClean) {
    const std::string photo = Photo("cat.jpg", "cat.jpg");
    std::filesystem::create_directories(UserFolder() + "TEMP");
    testing::WriteAll(UserFolder() + "TEMP/left.tmp", {1});
    testing::WriteAll(UserFolder() + "TEMP/keep.txt", {1});
    ASSERT_EQ(Run({"process", photo, "--material", "Cherry with light vertical grain",
                   "--simulated", "s.png"})
                  .status,
              0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(UserFolder() + "TEMP"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"keep.txt"});
    EXPECT_FALSE(std::filesystem::exists(UserFolder() + "prefs.bin"));
    EXPECT_TRUE(std::filesystem::exists(UserFolder() + "HV_ENU.mtl"));
}

}  // namespace
}  // namespace halvorn
