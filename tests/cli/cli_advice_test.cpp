// The built program's engraving advice and its resample to a physical size: a fresh per-user
// data folder, the shipped default engraver (500 dpi, a 0.004 in spot).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/imaging/imaging.h"
#include "tests/cli/run_program.h"

namespace halvorn {
namespace {

using testing::ProgramRun;
using testing::TempDir;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

DecodedImage Decode(const std::string& path, PixelLayout layout) {
    DecodedImage image;
    EXPECT_TRUE(DecodeImageFile(path, layout, image).Ok()) << path;
    return image;
}

/// A head and shoulders in front of a graded backdrop, as a camera without a density would
/// leave it at 96 dpi: dark hair and clothes, a shaded face with eyes and a mouth.
void WritePortrait(const std::string& path, int width, int height, double dpi) {
    PixelBuffer photo;
    photo.width = width;
    photo.height = height;
    photo.layout = PixelLayout::Bgra32;
    photo.stride = static_cast<std::ptrdiff_t>(width) * 4;
    photo.pixels.assign(static_cast<std::size_t>(photo.stride) * height, 255);
    auto inEllipse = [](double u, double v, double cu, double cv, double ru, double rv) {
        const double du = (u - cu) / ru;
        const double dv = (v - cv) / rv;
        return du * du + dv * dv;
    };
    for (int y = 0; y < height; ++y) {
        const double v = (y + 0.5) / height;
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width;
            double gray = 215.0 - 90.0 * v;  // the backdrop
            const double face = inEllipse(u, v, 0.5, 0.42, 0.19, 0.26);
            if (v > 0.72 && std::abs(u - 0.5) < 0.15 + (v - 0.72) * 1.2)
                gray = 55.0;  // shoulders
            if (face < 1.0)
                gray = 200.0 - 70.0 * face;
            if (inEllipse(u, v, 0.5, 0.36, 0.22, 0.22) < 1.0 && v < 0.3)
                gray = 45.0;  // hair
            if (inEllipse(u, v, 0.42, 0.40, 0.03, 0.02) < 1.0 ||
                inEllipse(u, v, 0.58, 0.40, 0.03, 0.02) < 1.0)
                gray = 25.0;  // eyes
            if (inEllipse(u, v, 0.5, 0.56, 0.07, 0.018) < 1.0)
                gray = 95.0;  // mouth
            std::uint8_t* p = &photo.pixels[y * photo.stride + x * 4];
            p[0] = static_cast<std::uint8_t>(gray * 0.85);  // a warm skin and backdrop
            p[1] = static_cast<std::uint8_t>(gray * 0.93);
            p[2] = static_cast<std::uint8_t>(gray);
        }
    }
    SaveOptions options;
    options.dpiX = options.dpiY = dpi;
    ASSERT_TRUE(SaveImageFile(path, photo.View(), options).Ok());
}

/// Mean of each `block` x `block` square of an image's luminance (BGR or gray).
std::vector<double> BlockMeans(const DecodedImage& image, int block) {
    const int channels = image.layout == PixelLayout::Gray8 ? 1 : 3;
    std::vector<double> means;
    for (int by = 0; by + block <= image.height; by += block) {
        for (int bx = 0; bx + block <= image.width; bx += block) {
            double sum = 0.0;
            for (int y = by; y < by + block; ++y) {
                const std::uint8_t* row = image.pixels.data() + y * image.stride;
                for (int x = bx; x < bx + block; ++x) {
                    const std::uint8_t* p = row + x * channels;
                    sum += channels == 1 ? p[0] : 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
                }
            }
            means.push_back(sum / (block * block));
        }
    }
    return means;
}

double StandardDeviation(const std::vector<double>& values) {
    double mean = 0.0;
    for (const double v : values)
        mean += v / values.size();
    double sum = 0.0;
    for (const double v : values)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / values.size());
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double ma = 0.0, mb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ma += a[i] / a.size();
        mb += b[i] / b.size();
    }
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

class CliAdvice : public ::testing::Test {
  protected:
    ProgramRun Run(const std::vector<std::string>& arguments) const {
        return testing::RunProgram(HALVORN_CLI_PATH, arguments, dir.File("xdg"),
                                   dir.Path().string());
    }
    /// The items of an advise --json text as "kind:severity ..." and the recommendation as
    /// "W H DPI" (or "none"), read back by Python's own JSON reader.
    ProgramRun ReadJson(const std::string& json) const {
        testing::WriteAll(dir.File("advice.json"),
                          std::vector<std::uint8_t>(json.begin(), json.end()));
        return testing::RunProgram(
            HALVORN_PYTHON,
            {"-c",
             "import json\n"
             "d = json.load(open('advice.json'))\n"
             "print(' '.join(i['kind'] + ':' + i['severity'] for i in d['items']))\n"
             "r = d['recommendation']\n"
             "print('none' if r is None else '%d %d %g' % (r['width'], r['height'], r['dpi']))\n"
             "u = [i for i in d['items'] if i['kind'] == 'upsampling']\n"
             "print('%.4f' % u[0]['factor'] if u else 'not enlarged')\n"},
            dir.File("xdg"), dir.Path().string());
    }

    TempDir dir;
};

TEST_F(CliAdvice, APortraitAt96DpiIsEngravedAt100mm) {
    const std::string photo = dir.File("portrait.jpg");
    WritePortrait(photo, 2449, 2449, 96);
    const ProgramRun sized = Run({"process", "portrait.jpg", "--size", "100mm", "--engraved",
                                  "e.png", "--simulated", "s.png", "--grayscale", "g.png"});
    ASSERT_EQ(sized.status, 0) << sized.err;
    EXPECT_EQ(sized.err, "") << "no resolution warning once resampled";

    // 100 mm at the engraver's 500 dpi.
    ImageInfo engraved;
    ASSERT_TRUE(ReadImageInfo(dir.File("e.png"), engraved).Ok());
    EXPECT_EQ(engraved.width, 1969);
    EXPECT_EQ(engraved.height, 1969);
    EXPECT_EQ(std::lround(engraved.dpiX), 500);
    EXPECT_EQ(engraved.bitsPerPixel, 1);
    // Among the results only what matters: the spot's overlap at 500 dpi, not the facts.
    EXPECT_TRUE(Contains(sized.out, "advice: portrait.jpg: notice: Spot ÷ line pitch 2.00"))
        << sized.out;
    EXPECT_FALSE(Contains(sized.out, ": info: ")) << sized.out;
    EXPECT_FALSE(Contains(sized.out, "engraved lines per image pixel")) << sized.out;
    EXPECT_FALSE(Contains(sized.out, "Recommended")) << sized.out;

    // The simulation shows the portrait: its tones follow the grayscale image and spread.
    const DecodedImage simulated = Decode(dir.File("s.png"), PixelLayout::Bgr24);
    const DecodedImage gray = Decode(dir.File("g.png"), PixelLayout::Gray8);
    ASSERT_EQ(simulated.width, 1969);
    const std::vector<double> tones = BlockMeans(simulated, 32);
    EXPECT_GT(Correlation(tones, BlockMeans(gray, 32)), 0.9);
    EXPECT_GT(StandardDeviation(tones), 25.0);

    // As it was opened, 5.2 lines burn each pixel: a dark block in which the face is lost.
    const ProgramRun plain =
        Run({"process", "portrait.jpg", "--simulated", "s96.png", "--grayscale", "g96.png"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(Contains(plain.out, "advice: portrait.jpg: warning: 5.21 engraved lines"))
        << plain.out;
    EXPECT_TRUE(Contains(plain.out,
                         "advice: portrait.jpg: Recommended: resample to 2449 x 2449 "
                         "pixels at 500 dpi"))
        << plain.out;
    const std::vector<double> dark =
        BlockMeans(Decode(dir.File("s96.png"), PixelLayout::Bgr24), 32);
    EXPECT_LT(Correlation(dark, BlockMeans(Decode(dir.File("g96.png"), PixelLayout::Gray8), 32)),
              0.7);
    EXPECT_LT(Median(dark), Median(tones) - 30.0);
}

TEST_F(CliAdvice, TheSizeKeepsTheAspectRatio) {
    WritePortrait(dir.File("wide.png"), 600, 400, 96);
    const struct {
        const char* size;
        const char* dpi;
        int width;
        int height;
        int resolution;
    } cases[] = {
        {"x50mm", nullptr, 1476, 984, 500},    // 984.25 lines high; 1.5 x 984
        {"2in", "250", 500, 333, 250},         // --dpi instead of the engraver's resolution
        {"100x20mm", nullptr, 591, 394, 500},  // within the box: the height decides
        {"10cmx8", nullptr, 1969, 1313, 500},  // the unit of one side applies to the other
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<std::string> args = {"process",    "wide.png", "--size", c.size,
                                         "--engraved", "e.png",    "--force"};
        if (c.dpi) {
            args.push_back("--dpi");
            args.push_back(c.dpi);
        }
        const ProgramRun run = Run(args);
        ASSERT_EQ(run.status, 0) << run.err;
        ImageInfo info;
        ASSERT_TRUE(ReadImageInfo(dir.File("e.png"), info).Ok());
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(std::lround(info.dpiX), c.resolution);
    }
    // Enlarged from 600 pixels to 1969: said among the results.
    const ProgramRun enlarged =
        Run({"process", "wide.png", "--size", "100mm", "--engraved", "e.png", "--force"});
    EXPECT_TRUE(Contains(enlarged.out,
                         "advice: wide.png: warning: At 100.0 x 66.7 mm the "
                         "photo has only 152 pixels per inch"))
        << enlarged.out;

    const ProgramRun tiny =
        Run({"process", "wide.png", "--size", "0.0001in", "--engraved", "t.png"});
    EXPECT_EQ(tiny.status, 1);
    EXPECT_TRUE(Contains(tiny.err, "--size 0.0001in: less than one pixel")) << tiny.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("t.png")));
}

TEST_F(CliAdvice, AdvisePrintsTextAndJson) {
    WritePortrait(dir.File("portrait.jpg"), 2449, 2449, 96);
    const ProgramRun text = Run({"advise", "portrait.jpg"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
              "portrait.jpg: 2449 x 2449 pixels at 96 dpi; User Defined Laser: Custom at 500 dpi");
    EXPECT_TRUE(Contains(text.out, "\ninfo: At the image's 96 dpi the engraving is")) << text.out;
    EXPECT_TRUE(Contains(text.out, "\nwarning: 5.21 engraved lines per image pixel")) << text.out;
    EXPECT_TRUE(Contains(text.out, "\nnotice: Spot \xC3\xB7 line pitch 2.00")) << text.out;
    EXPECT_TRUE(Contains(text.out, "\nprocess does it with: --dpi 500\n")) << text.out;
    EXPECT_FALSE(std::filesystem::exists(dir.File("portrait (ENGR).png")));

    const ProgramRun json = Run({"advise", "portrait.jpg", "--size", "100mm", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const ProgramRun read = ReadJson(json.out);
    ASSERT_EQ(read.status, 0) << read.err << json.out;
    EXPECT_EQ(read.out,
              "imageSize:info targetSize:info linesPerPixel:warning spotPitch:notice\n"
              "1969 1969 500\n"
              "not enlarged\n");

    // 40 mm at 5 lines per millimetre (127 dpi) from 150 pixels: enlarged by a third.
    WritePortrait(dir.File("small.png"), 150, 150, 96);
    const ProgramRun small =
        Run({"advise", "small.png", "--size", "40mm", "--dpi", "127", "--json"});
    ASSERT_EQ(small.status, 0) << small.err;
    const ProgramRun smallRead = ReadJson(small.out);
    EXPECT_TRUE(Contains(smallRead.out, "upsampling:notice\n200 200 127\n1.3333\n"))
        << smallRead.out << small.out;
}

TEST_F(CliAdvice, AdviseRefusesWhatItCannotRead) {
    testing::WriteAll(dir.File("notes.jpg"), {'n', 'o', 't', 'e', 's'});
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"advise", "missing.jpg"}, 1, "halvorn-cli: missing.jpg: no such file"},
        {{"advise", "notes.jpg"}, 1, "halvorn-cli: notes.jpg: cannot be read as an image"},
        {{"advise", "notes.jpg", "--machine", "Nobody", "--model", "None"}, 1, "cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const ProgramRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
        EXPECT_EQ(run.out, "");
    }
    WritePortrait(dir.File("p.png"), 40, 30, 96);
    const ProgramRun machine = Run({"advise", "p.png", "--machine", "Nobody", "--model", "None"});
    EXPECT_EQ(machine.status, 2);
    EXPECT_TRUE(Contains(machine.err, "'Nobody' with the model 'None' is not in")) << machine.err;
}

}  // namespace
}  // namespace halvorn
