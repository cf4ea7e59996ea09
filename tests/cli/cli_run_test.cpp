// The built program, run as a user runs it: a fresh per-user data folder (XDG_DATA_HOME), the
// application folder of the build tree, real photos.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "documents/initialise_settings.h"
#include "documents/material_library.h"
#include "documents/parameter_file.h"
#include "documents/preferences_file.h"
#include "documents/session_file.h"
#include "engine/bitmap_record.h"
#include "engine/imaging/imaging.h"
#include "session/core/session.h"
#include "session/core/session_text.h"
#include "tests/cli/run_program.h"
#include "tests/session/huge_photo.h"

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

TEST_F(CliRun, ForceReplacesOnlyRegularFiles) {
    // A pipe, a device (a node of the null device made here, when running as root) or a link
    // to either is refused for every output, also with --force, and stays what it was; a link
    // to a regular file is followed and the file replaced.
    const std::string photo = Photo("coffee.png", "coffee.png");
    const auto kindOf = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
    };
    // Makes a node of `kind` at `name`; false when this one cannot be made here.
    const auto make = [&](const std::string& kind, const std::string& name) {
        const std::string path = dir.File(name);
        if (kind == "pipe")
            return ::mkfifo(path.c_str(), 0600) == 0;
        if (kind == "device")
            return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
        return ::mkfifo(dir.File(name + ".target").c_str(), 0600) == 0 &&
               ::symlink((name + ".target").c_str(), path.c_str()) == 0;
    };
    struct Output {
        const char* option;
        const char* extension;
    };
    for (const std::string kind : {"pipe", "device", "link-to-pipe"}) {
        for (const Output& output : {Output{"--engraved", ".png"}, Output{"--simulated", ".bmp"},
                                     Output{"--grayscale", ".tif"}, Output{"--original", ".jpg"},
                                     Output{"--report", ".pdf"}, Output{"--export-params", ".hvp"},
                                     Output{"--save-session", ".hvs"}}) {
            const std::string node = kind + output.extension;
            SCOPED_TRACE(node + " as " + output.option);
            if (!make(kind, node))
                continue;  // a device needs root
            const auto before = kindOf(dir.File(node));
            const ProgramRun run = Run({"process", photo, output.option, node, "--force"});
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(Contains(run.err, "halvorn-cli: " + node + ": is not a regular file\n"))
                << run.err;
            EXPECT_FALSE(Contains(run.out, "wrote")) << run.out;
            EXPECT_EQ(kindOf(dir.File(node)), before);
        }
    }
    testing::WriteAll(dir.File("old.png"), {'o', 'l', 'd'});
    std::filesystem::create_symlink("old.png", dir.File("link.png"));
    const ProgramRun followed = Run({"process", photo, "--engraved", "link.png", "--force"});
    EXPECT_EQ(followed.status, 0) << followed.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.png")));
    ImageInfo info;
    EXPECT_TRUE(ReadImageInfo(dir.File("old.png"), info).Ok());
}

TEST_F(CliRun, AFailedWriteNamesTheSystemsReason) {
    const std::string photo = Photo("coffee.png", "coffee.png");
    for (const auto& [option, file] :
         std::vector<std::pair<std::string, std::string>>{{"--engraved", "e.png"},
                                                          {"--simulated", "s.bmp"},
                                                          {"--grayscale", "g.tif"},
                                                          {"--original", "o.jpg"},
                                                          {"--report", "r.pdf"},
                                                          {"--export-params", "p.hvp"},
                                                          {"--save-session", "s.hvs"},
                                                          {"--gcode", "g.gcode"}}) {
        SCOPED_TRACE(option);
        const ProgramRun run = Run({"process", photo, option, "no/such/folder/" + file});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Contains(run.err, std::string(": ") + std::strerror(ENOENT) + "\n")) << run.err;
    }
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
                                         ": image 71 dpi vs machine 500 dpi; use --size, --dpi or "
                                         "--resize\n"))
        << warned.err;
    EXPECT_TRUE(Contains(warned.err, "warning: s.png: not written: this run made no simulated"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("s.png")));
    // The results: the photo's advice, then what was written.
    const std::string advice = "advice: " + photo + ": ";
    std::size_t line = 0;
    while (warned.out.compare(line, advice.size(), advice) == 0)
        line = warned.out.find('\n', line) + 1;
    EXPECT_GT(line, 0u) << warned.out;
    EXPECT_EQ(warned.out.substr(line), "wrote e.png\n") << warned.out;
    EXPECT_TRUE(Contains(warned.out, advice + "warning: 7.04 engraved lines per image pixel"));
    EXPECT_FALSE(Contains(warned.out, advice + "info: ")) << warned.out;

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
    // A file that is not there is said to be missing, not damaged; a folder is no file.
    std::filesystem::create_directories(dir.File("folder.hvp"));
    for (const auto& [given, said] : {std::pair{"gone.hvp", "gone.hvp: no such file\n"},
                                      std::pair{"folder.hvp", "folder.hvp: is not a file\n"}}) {
        SCOPED_TRACE(given);
        const ProgramRun missing = Run({"params", "show", given, "--json"});
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.err, std::string("halvorn-cli: ") + said);
        EXPECT_TRUE(missing.out.empty());
    }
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

TEST_F(CliRun, HugeValuesAreCutInMessages) {
    const std::string photo = Photo("coffee.png", "coffee.png");
    const std::string name(100000, 'm');
    const ProgramRun run = Run({"process", photo, "--material", name, "--engraved", "e.png"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "halvorn-cli: --material: 'mmm")) << run.err.substr(0, 200);
    EXPECT_TRUE(Contains(run.err, "...")) << run.err.substr(0, 200);
    EXPECT_LT(run.err.size(), 2100u);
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

/// Starts the program on each argument list at once (outputs to /dev/null), then waits for them
/// all; the exit statuses in order.
std::vector<int> RunAtOnce(const std::vector<std::vector<std::string>>& runs,
                           const std::string& xdg, const std::string& folder) {
    std::vector<pid_t> children;
    for (const auto& arguments : runs) {
        std::vector<std::string> args = {HALVORN_CLI_PATH};
        args.insert(args.end(), arguments.begin(), arguments.end());
        const pid_t child = ::fork();
        if (child == 0) {
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null < 0 || ::chdir(folder.c_str()) != 0 ||
                ::setenv("XDG_DATA_HOME", xdg.c_str(), 1))
                ::_exit(126);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        children.push_back(child);
    }
    std::vector<int> statuses;
    for (const pid_t child : children) {
        int status = 0;
        const bool exited = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status);
        statuses.push_back(exited ? WEXITSTATUS(status) : -1);
    }
    return statuses;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CliRun, MemoryThatRunsOutEndsWithTheOutOfMemoryMessage) {
    // A 20000 x 20000 photo passes the size rule; under these address-space limits memory runs
    // out while it is opened (2.5 GiB) or while its images are made and saved (3.5 GiB).
    if (!testing::kAddressSpaceLimitsWork)
        GTEST_SKIP() << "no address-space limit under the address sanitizer";
    ASSERT_TRUE(testing::WriteHugePhoto(dir.File("huge.png")));
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    for (const std::uint64_t limit : {2560 * kMiB, 3584 * kMiB}) {
        SCOPED_TRACE(limit / kMiB);
        std::filesystem::remove_all(dir.File("out"));
        const ProgramRun run = testing::RunProgram(
            HALVORN_CLI_PATH,
            {"process", "huge.png", "--out", "out", "--formats",
             "engraved,simulated,grayscale,original", "--report", "out/report.pdf"},
            Xdg(), dir.Path().string(), "/dev/null", limit);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, "halvorn-cli: huge.png: Out of Memory: ")) << run.err;
        EXPECT_EQ(FolderNames(dir.File("out")), std::vector<std::string>{}) << "nothing written";
    }
}

TEST_F(CliRun, ParallelRunsMatchSequentialRuns) {
    // Eight different photos: the cat, cropped and darkened differently.
    const DecodedImage cat =
        Decode(std::string(HALVORN_TEST_DATA_DIR) + "/photos/cat.jpg", PixelLayout::Bgra32);
    constexpr int kRuns = 8;
    std::vector<std::string> photos;
    for (int k = 0; k < kRuns; ++k) {
        PixelBuffer variant = cat;
        variant.width = cat.width - 16 * k;
        for (int y = 0; y < cat.height; ++y) {
            for (int x = 0; x < variant.width * 4; ++x) {
                const std::uint8_t v = cat.pixels[static_cast<std::size_t>(y) * cat.stride +
                                                  static_cast<std::size_t>(x)];
                variant.pixels[static_cast<std::size_t>(y) * cat.stride +
                               static_cast<std::size_t>(x)] =
                    (x % 4 == 3) ? v : static_cast<std::uint8_t>(v * (8 - k) / 8);
            }
        }
        photos.push_back(dir.File("photo" + std::to_string(k) + ".png"));
        ASSERT_TRUE(SaveImageFile(photos.back(), variant.View(), SaveOptions{}).Ok());
    }
    auto arguments = [&](int k, const std::string& out) {
        // A material picture (a recoloured copy in the temporary folder) and the file-backed
        // final process: every kind of temporary file.
        return std::vector<std::string>{"process",    photos[static_cast<std::size_t>(k)],
                                        "--material", "Cherry with light vertical grain",
                                        "--out",      out,
                                        "--formats",  "engraved,simulated,grayscale",
                                        "--seed",     "7"};
    };
    for (int k = 0; k < kRuns; ++k)
        ASSERT_EQ(Run(arguments(k, "sequential")).status, 0);

    for (int round = 0; round < 3; ++round) {
        const std::string out = "parallel" + std::to_string(round);
        std::vector<std::vector<std::string>> runs;
        for (int k = 0; k < kRuns; ++k)
            runs.push_back(arguments(k, out));
        EXPECT_EQ(RunAtOnce(runs, Xdg(), dir.Path().string()), std::vector<int>(kRuns, 0));
        const std::vector<std::string> names = FolderNames(dir.File("sequential"));
        ASSERT_EQ(names.size(), 3u * kRuns);
        ASSERT_EQ(FolderNames(dir.File(out)), names);
        for (const std::string& name : names) {
            EXPECT_EQ(ReadAll(dir.File(out + "/" + name)), ReadAll(dir.File("sequential/" + name)))
                << "round " << round << ": " << name;
        }
        EXPECT_EQ(FolderNames(UserFolder() + "TEMP"), std::vector<std::string>{})
            << "every run removed its private folder";
    }
}

TEST_F(CliRun, AKilledRunsFolderIsRemovedByTheNextStart) {
    const std::string photo = Photo("coffee.png", "coffee.png");
    ASSERT_EQ(Run({"materials"}).status, 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::setenv("XDG_DATA_HOME", Xdg().c_str(), 1);
        ::execl(HALVORN_CLI_PATH, HALVORN_CLI_PATH, "process", photo.c_str(), "--out",
                dir.File("o").c_str(), "--resize", "3000x3000", nullptr);
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // Wait for its private folder, then kill it.
    bool seen = false;
    for (int i = 0; i < 500 && !seen; ++i) {
        ::usleep(10000);
        for (const std::string& name : FolderNames(UserFolder() + "TEMP"))
            seen = seen || name.rfind("run-", 0) == 0;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(seen);
    ASSERT_FALSE(FolderNames(UserFolder() + "TEMP").empty());

    ASSERT_EQ(Run({"materials"}).status, 0);
    EXPECT_EQ(FolderNames(UserFolder() + "TEMP"), std::vector<std::string>{});
}

/// A 4 x 4 PNG with a damaged colour profile chunk, over which libpng warns.
std::vector<std::uint8_t> PngWithDamagedProfile() {
    auto crc = [](const std::vector<std::uint8_t>& bytes, std::size_t from) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = from; i < bytes.size(); ++i) {
            c ^= bytes[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        for (int k = 3; k >= 0; --k)
            png.push_back(static_cast<std::uint8_t>(data.size() >> (8 * k)));
        const std::size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        const std::uint32_t c = crc(png, start);
        for (int k = 3; k >= 0; --k)
            png.push_back(static_cast<std::uint8_t>(c >> (8 * k)));
    };
    chunk("IHDR", {0, 0, 0, 4, 0, 0, 0, 4, 8, 0, 0, 0, 0});  // 8-bit gray
    chunk("iCCP", {'x', 0, 0, 1, 2, 3});
    // Four rows of filter 0 and four gray pixels as one stored deflate block.
    const std::vector<std::uint8_t> raw = {0, 200, 100, 50, 25, 0, 200, 100, 50, 25,
                                           0, 200, 100, 50, 25, 0, 200, 100, 50, 25};
    std::vector<std::uint8_t> idat = {0x78, 0x01,
                                      0x01, static_cast<std::uint8_t>(raw.size()),
                                      0,    static_cast<std::uint8_t>(~raw.size()),
                                      0xFF};
    idat.insert(idat.end(), raw.begin(), raw.end());
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = (b << 16) | a;
    for (int k = 3; k >= 0; --k)
        idat.push_back(static_cast<std::uint8_t>(adler >> (8 * k)));
    chunk("IDAT", idat);
    chunk("IEND", {});
    return png;
}

TEST_F(CliRun, MessagesAreTheProgramsOwn) {
    const std::string coffee = Photo("coffee.png", "coffee.png");
    const std::string version = Run({"--version"}).out;
    EXPECT_EQ(version, "halvorn-cli 3.2.1.3\n");

    // Two photos of one name: both named, the first processed.
    std::filesystem::create_directories(dir.File("a"));
    std::filesystem::create_directories(dir.File("b"));
    std::filesystem::copy_file(coffee, dir.File("a/coffee.png"));
    std::filesystem::copy_file(coffee, dir.File("b/coffee.png"));
    const ProgramRun twice = Run({"process", "a/coffee.png", "b/coffee.png", "--out", "o"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_TRUE(Contains(twice.err,
                         "o/coffee (ENGR).png: both a/coffee.png and b/coffee.png "
                         "would write it"))
        << twice.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("o/coffee (ENGR).png")));

    // Not a session file.
    const ProgramRun notSession = Run({"session", coffee, "--out", "s"});
    EXPECT_EQ(notSession.status, 1);
    EXPECT_TRUE(Contains(notSession.err, coffee + ": is not a session file")) << notSession.err;

    // A damaged profile: libpng's warning is not printed; the short resolution line is.
    testing::WriteAll(dir.File("profile.png"), PngWithDamagedProfile());
    const ProgramRun damaged = Run({"process", "profile.png", "--engraved", "p.png"});
    EXPECT_EQ(damaged.status, 0) << damaged.err;
    EXPECT_EQ(damaged.err,
              "halvorn-cli: warning: profile.png: image 96 dpi (none stored in the "
              "file) vs machine 500 dpi; use --size, --dpi or --resize\n");
}

TEST_F(CliRun, MaterialsByNameAndResizeBySide) {
    const std::string coffee = Photo("coffee.png", "coffee.png");
    const ProgramRun caseless = Run({"process", coffee, "--material", "BASSWOOD", "--resize", "50%",
                                     "--engraved", "e.png", "--export-params", "e.hvp"});
    ASSERT_EQ(caseless.status, 0) << caseless.err;
    const DecodedImage original = Decode(coffee, PixelLayout::Bgra32);
    const DecodedImage half = Decode(dir.File("e.png"), PixelLayout::Gray8);
    EXPECT_EQ(half.width, (original.width + 1) / 2);
    EXPECT_EQ(half.height, (original.height + 1) / 2);

    const ProgramRun wide = Run({"process", coffee, "--resize", "x50", "--engraved", "w.png"});
    ASSERT_EQ(wide.status, 0) << wide.err;
    EXPECT_EQ(Decode(dir.File("w.png"), PixelLayout::Gray8).height, 50);

    const ProgramRun unknown = Run({"process", coffee, "--material", "Baswod", "--out", "o"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(Contains(unknown.err, "the closest: 'Basswood'")) << unknown.err;
}

TEST_F(CliRun, DashIsTheStandardInputAndOutput) {
    const std::string coffee = Photo("coffee.png", "coffee.png");
    const std::string cat = Photo("cat.jpg", "cat.jpg");
    ASSERT_EQ(
        Run({"process", coffee, "--engraved", "file.png", "--simulated", "file.bmp", "--no-flip"})
            .status,
        0);

    // A photo on the standard input, its engraved image on the standard output (PNG).
    const ProgramRun piped =
        testing::RunProgram(HALVORN_CLI_PATH, {"process", "-", "--engraved", "-", "--no-flip"},
                            Xdg(), dir.Path().string(), coffee);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(std::vector<std::uint8_t>(piped.out.begin(), piped.out.end()),
              ReadAll(dir.File("file.png")));
    EXPECT_TRUE(Contains(piped.err, "wrote the engraved image to the standard output"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("-")));

    // --type chooses the type; the outputs of --out are named after "stdin".
    const ProgramRun typed = testing::RunProgram(
        HALVORN_CLI_PATH, {"process", "-", "--simulated", "-", "--type", "BMP", "--no-flip"}, Xdg(),
        dir.Path().string(), coffee);
    ASSERT_EQ(typed.status, 0) << typed.err;
    EXPECT_EQ(std::vector<std::uint8_t>(typed.out.begin(), typed.out.end()),
              ReadAll(dir.File("file.bmp")));
    const ProgramRun named = testing::RunProgram(HALVORN_CLI_PATH, {"process", "-", "--out", "o"},
                                                 Xdg(), dir.Path().string(), cat);
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("o/stdin (ENGR).png")));
    EXPECT_EQ(FolderNames(UserFolder() + "TEMP"), std::vector<std::string>{});

    // Refused: two images to the output, parameters or a folder named "-", a JPEG engraving.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"process", coffee, "--engraved", "-", "--simulated", "-"},
          std::vector<std::string>{"process", coffee, "--export-params", "-"},
          std::vector<std::string>{"process", coffee, "--out", "-"},
          std::vector<std::string>{"process", coffee, "--engraved", "-", "--type", "jpg"},
          std::vector<std::string>{"process", coffee, "--engraved", "e.png", "--type", "png"},
          std::vector<std::string>{"process", "-", "-", "--out", "o"}}) {
        const ProgramRun refused = Run(args);
        EXPECT_EQ(refused.status, 2) << args[3] << ": " << refused.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("-")));
    }
    const ProgramRun empty = Run({"process", "-", "--engraved", "e.png"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_TRUE(Contains(empty.err, "-: the standard input is empty")) << empty.err;
}

TEST_F(CliRun, AnEndlessStandardInputStopsAtTwoGigabytes) {
    // Read a piece at a time into the run's temporary folder, never all into memory; at 2 GB
    // (more than any photo the program can hold) the run is refused and the copy removed.
    const ProgramRun endless = testing::RunProgram(HALVORN_CLI_PATH, {"process", "-", "--out", "o"},
                                                   Xdg(), dir.Path().string(), "/dev/zero");
    EXPECT_EQ(endless.status, 1);
    EXPECT_TRUE(Contains(endless.err, "halvorn-cli: -: the standard input reaches 2 GB"))
        << endless.err;
    EXPECT_EQ(FolderNames(UserFolder() + "TEMP"), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(dir.File("o/stdin (ENGR).png")));
}

TEST_F(CliRun, APipeOrADeviceIsNoPhoto) {
    // Neither is opened (a pipe would block, a device never end), as a photo or as the photo a
    // session file names.
    ASSERT_EQ(::mkfifo(dir.File("photo.png").c_str(), 0600), 0);
    for (const std::string& photo : {std::string("photo.png"), std::string("/dev/zero")}) {
        SCOPED_TRACE(photo);
        const ProgramRun run = Run({"process", photo, "--engraved", "e.png"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Contains(
            run.err,
            "halvorn-cli: " + photo + ": cannot be read as an image: it is not a regular file\n"))
            << run.err;
        ASSERT_TRUE(WriteSessionFile(dir.File("s.hvs"), photo, 64, 64, StartedSettings(), {}));
        const ProgramRun session = Run({"session", "s.hvs", "--engraved", "e.png"});
        EXPECT_EQ(session.status, 1);
        EXPECT_TRUE(Contains(session.err, "cannot be read as an image")) << session.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("e.png")));
    }
}

TEST_F(CliRun, SaveSessionWritesWhatTheSessionCommandReads) {
    const std::string coffee = Photo("coffee.png", "coffee.png");
    const ProgramRun saved =
        Run({"process", coffee, "--set", "thresholdLevel=90", "--resize", "300", "--engraved",
             "first.png", "--save-session", "s.hvs", "--no-flip"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(Contains(saved.out, "wrote s.hvs\n"));
    const ProgramRun shown = Run({"params", "show", "s.hvs"});
    EXPECT_TRUE(Contains(shown.out, "thresholdLevel = 90\n")) << shown.out;
    const ProgramRun again = Run({"session", "s.hvs", "--engraved", "again.png", "--no-flip"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadAll(dir.File("again.png")), ReadAll(dir.File("first.png")));
    // Like every output it is not overwritten without --force.
    const ProgramRun refused = Run({"process", coffee, "--save-session", "s.hvs"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "s.hvs: exists")) << refused.err;
    EXPECT_EQ(Run({"process", coffee, coffee, "--out", "o", "--save-session", "t.hvs"}).status, 2);
}

/// A copy of the program's folder (hard links where the file system allows), without the
/// English language library and with a damaged cherry picture.
std::string DamagedApplicationFolder(const std::string& folder) {
    const std::filesystem::path from = std::filesystem::path(HALVORN_CLI_PATH).parent_path();
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
        const std::filesystem::path to = folder / std::filesystem::relative(entry.path(), from);
        if (entry.is_directory()) {
            std::filesystem::create_directories(to);
            continue;
        }
        std::error_code error;
        std::filesystem::create_hard_link(entry.path(), to, error);
        if (error)
            std::filesystem::copy_file(entry.path(), to);
    }
    std::filesystem::remove(folder + "/HV_ENU.lng");
    std::filesystem::remove(folder + "/MATERIAL/cherry.bmp");  // a link: never write through it
    testing::WriteAll(folder + "/MATERIAL/cherry.bmp", {'B', 'M', 0, 0});
    return folder + "/halvorn-cli";
}

TEST_F(CliRun, MissingLanguageLibraryAndDamagedPictureAreWarnedAbout) {
    const std::string coffee = Photo("coffee.png", "coffee.png");
    const std::string program = DamagedApplicationFolder(dir.File("app"));
    const ProgramRun run =
        testing::RunProgram(program,
                            {"process", coffee, "--material", "Cherry with light vertical grain",
                             "--simulated", "s.png", "--dpi", "500"},
                            Xdg(), dir.Path().string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("s.png")));
    const std::string language = dir.File("app") +
                                 "/HV_ENU.lng: the language library cannot be "
                                 "loaded; the program's own English texts "
                                 "are used\n";
    EXPECT_TRUE(Contains(run.err, "halvorn-cli: warning: " + language)) << run.err;
    EXPECT_EQ(run.err.find(language), run.err.rfind(language)) << "one warning";
    EXPECT_TRUE(Contains(run.err, "cherry.bmp: the material picture is damaged")) << run.err;
    EXPECT_FALSE(Contains(run.err, kFileErrorLine + std::string("\n") +
                                       "halvorn-cli: warning: " + dir.File("app") + "/HV_ENU.lng"));

    // English texts from the program's own table.
    const ProgramRun unreadable =
        testing::RunProgram(program, {"params", "show", coffee}, Xdg(), dir.Path().string());
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_TRUE(Contains(unreadable.err, "Could not read the parameter file.")) << unreadable.err;
    const ProgramRun plain = testing::RunProgram(
        program,
        {"process", coffee, "--engraved", "e.png", "--dpi", "500", "--set", "simulationEnabled=0"},
        Xdg(), dir.Path().string());
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "halvorn-cli: warning: " + language) << "and no file-error line";
}

TEST_F(CliRun, ADamagedPreferencesFileIsWarnedAboutOnceAndKept) {
    const std::string coffee = Photo("coffee.png", "coffee.png");
    std::filesystem::create_directories(UserFolder());
    const std::string prefs = UserFolder() + "prefs.bin";
    testing::WriteAll(prefs, {'n', 'o', 't', ' ', 'x', 'm', 'l', 0xFF});
    const auto before = ReadAll(prefs);
    const ProgramRun run = Run({"process", coffee, "--engraved", "e.png", "--dpi", "500"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string warning = "halvorn-cli: warning: " + prefs + ": " + SessionText(41005) + "\n";
    EXPECT_EQ(run.err, warning) << "one warning, nothing else";
    EXPECT_EQ(ReadAll(prefs), before) << "the damaged file stays as it was";
    // A readable file gives no warning.
    std::filesystem::remove(prefs);
    EXPECT_EQ(Run({"process", coffee, "--engraved", "e2.png", "--dpi", "500"}).err, "");
}

TEST_F(CliRun, AWhitePageAndALogoOnWhiteComeOutUnburnt) {
    // Automatic levels on an image of (almost) one level: the page stays white.
    constexpr int kWidth = 400;
    constexpr int kHeight = 300;
    for (const bool logo : {false, true}) {
        PixelBuffer page;
        page.width = kWidth;
        page.height = kHeight;
        page.layout = PixelLayout::Bgra32;
        page.stride = kWidth * 4;
        page.pixels.assign(page.stride * kHeight, 255);
        auto inLogo = [&](int x, int y) { return logo && x >= 10 && x < 40 && y >= 10 && y < 40; };
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (inLogo(x, y))
                    std::fill_n(&page.pixels[y * page.stride + x * 4], 3, std::uint8_t{0});
            }
        }
        const std::string photo = dir.File(logo ? "logo.png" : "white.png");
        ASSERT_TRUE(SaveImageFile(photo, page.View(), SaveOptions{}).Ok());
        const std::string engraved = dir.File(logo ? "logo-e.png" : "white-e.png");
        const ProgramRun run = Run({"process", photo, "--engraved", engraved, "--no-flip"});
        ASSERT_EQ(run.status, 0) << run.err;
        const DecodedImage out = Decode(engraved, PixelLayout::Gray8);
        ASSERT_EQ(out.width, kWidth);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                wrong += (out.pixels[y * out.stride + x] == 0) != inLogo(x, y);
        }
        EXPECT_EQ(wrong, 0) << (logo ? "logo" : "white page");
    }
}

TEST_F(CliRun, OneProgressBarPerPhotoWithinTheTerminal) {
    const std::string cat = Photo("cat.jpg", "a photo with a long name for a narrow terminal.jpg");
    const std::string coffee = Photo("coffee.png", "coffee.png");
    ::setenv("COLUMNS", "50", 1);
    const ProgramRun run = Run({"process", cat, coffee, "--out", "o", "--formats",
                                "engraved,simulated,grayscale", "--progress", "--dpi", "500"});
    ::unsetenv("COLUMNS");
    ASSERT_EQ(run.status, 0) << run.err;
    // Lines between carriage returns; each bar line ends with its percentage.
    std::vector<std::vector<int>> bars;
    std::size_t start = 0;
    while (start < run.err.size()) {
        const std::size_t end = std::min(run.err.find('\r', start), run.err.size());
        const std::string line = run.err.substr(start, end - start);
        start = end + 1;
        if (line.size() < 4 || line.back() != '%')
            continue;
        EXPECT_LT(line.size(), 50u) << line;
        const int percent = std::stoi(line.substr(line.size() - 4, 3));
        if (bars.empty() || (bars.back().back() == 100 && percent < 100))
            bars.emplace_back();  // the next photo's bar
        bars.back().push_back(percent);
    }
    ASSERT_EQ(bars.size(), 2u) << run.err;
    for (const std::vector<int>& bar : bars) {
        EXPECT_EQ(bar.front(), 0);
        EXPECT_EQ(bar.back(), 100);
        EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    }
}

}  // namespace
}  // namespace halvorn
