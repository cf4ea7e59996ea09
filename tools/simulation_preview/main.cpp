// Renders a gray picture as engraved into a material picture, for looking at the simulation
// during development:
//
//   halvorn_simulation_preview INPUT.pgm MATERIAL.bmp OUTPUT.bmp [options]
//
// INPUT is a binary 8-bit PGM (for example from `convert photo.jpg -colorspace Gray
// photo.pgm`). The picture is dithered to one bit per dot with a plain Floyd–Steinberg
// error diffusion (a stand-in for the program's own screen), or, with --gray, engraved as
// gray levels. Options:
//   --dpi N           image and machine resolution (default 300)
//   --power P         laser power percent (default 100)
//   --response K      base darkness factor of the material (default 200)
//   --mark R,G,B      coloured mark (mark model 2) of that colour instead of darkening
//   --polarity 1      fire the white dots instead of the black ones
//   --gray            engrave gray levels instead of dithered dots

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/bitmap_record.h"
#include "engine/simulation.h"

namespace {

using halvorn::BitmapRecord;

struct Options {
    std::string input;
    std::string material;
    std::string output;
    float dpi = 300.0f;
    float power = 100.0f;
    float response = 200.0f;
    bool colouredMark = false;
    int mark[3] = {0, 0, 0};
    int polarity = 0;
    bool gray = false;
};

/// The next header token of a PGM, skipping white space and "#" comments.
std::string Token(std::istream& in) {
    std::string token;
    int c = in.get();
    while (c != EOF) {
        if (c == '#') {
            while (c != EOF && c != '\n')
                c = in.get();
        } else if (std::isspace(c)) {
            if (!token.empty())
                break;
        } else {
            token += static_cast<char>(c);
        }
        c = in.get();
    }
    return token;
}

bool ReadPgm(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& pixels) {
    std::ifstream in(path, std::ios::binary);
    if (Token(in) != "P5")
        return false;
    width = std::atoi(Token(in).c_str());
    height = std::atoi(Token(in).c_str());
    if (std::atoi(Token(in).c_str()) != 255 || width <= 0 || height <= 0)
        return false;
    pixels.resize(static_cast<std::size_t>(width) * height);
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return in.gcount() == static_cast<std::streamsize>(pixels.size());
}

/// One bit per dot (set = white), rows bottom-up, by Floyd–Steinberg error diffusion.
BitmapRecord Dither(int width, int height, const std::vector<std::uint8_t>& gray, float dpi) {
    std::vector<float> work(gray.begin(), gray.end());
    BitmapRecord out;
    out.Init(width, height, 1, dpi, dpi);
    out.AllocatePixels();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.Row(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            const bool white = work[i] >= 128.0f;
            const float error = work[i] - (white ? 255.0f : 0.0f);
            if (white)
                row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
            if (x + 1 < width)
                work[i + 1] += error * 7 / 16;
            if (y + 1 < height) {
                if (x > 0)
                    work[i + width - 1] += error * 3 / 16;
                work[i + width] += error * 5 / 16;
                if (x + 1 < width)
                    work[i + width + 1] += error * 1 / 16;
            }
        }
    }
    return out;
}

BitmapRecord GrayLevels(int width, int height, const std::vector<std::uint8_t>& gray, float dpi) {
    BitmapRecord out;
    out.Init(width, height, 8, dpi, dpi);
    out.AllocatePixels();
    for (int y = 0; y < height; ++y)
        std::memcpy(out.Row(height - 1 - y), gray.data() + static_cast<std::size_t>(y) * width,
                    static_cast<std::size_t>(width));
    return out;
}

bool ParseOptions(int argc, char** argv, Options& o) {
    if (argc < 4)
        return false;
    o.input = argv[1];
    o.material = argv[2];
    o.output = argv[3];
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--gray") {
            o.gray = true;
        } else if (a == "--dpi" && hasValue) {
            o.dpi = std::strtof(argv[++i], nullptr);
        } else if (a == "--power" && hasValue) {
            o.power = std::strtof(argv[++i], nullptr);
        } else if (a == "--response" && hasValue) {
            o.response = std::strtof(argv[++i], nullptr);
        } else if (a == "--polarity" && hasValue) {
            o.polarity = std::atoi(argv[++i]);
        } else if (a == "--mark" && hasValue) {
            o.colouredMark =
                std::sscanf(argv[++i], "%d,%d,%d", &o.mark[0], &o.mark[1], &o.mark[2]) == 3;
            if (!o.colouredMark)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: %s INPUT.pgm MATERIAL.bmp OUTPUT.bmp [--dpi N] [--power P] "
                     "[--response K] [--mark R,G,B] [--polarity 1] [--gray]\n",
                     argv[0]);
        return 2;
    }
    int width = 0, height = 0;
    std::vector<std::uint8_t> gray;
    if (!ReadPgm(o.input, width, height, gray)) {
        std::fprintf(stderr, "could not read %s as an 8-bit binary PGM\n", o.input.c_str());
        return 1;
    }
    const BitmapRecord engraved =
        o.gray ? GrayLevels(width, height, gray, o.dpi) : Dither(width, height, gray, o.dpi);

    halvorn::ProcessParameters p;
    p.machineDpi = o.dpi;
    p.imageDpiX = o.dpi;
    p.imageDpiY = o.dpi;
    p.powerPercent = o.power;
    p.speedPercent = 100;
    p.responseCount = 1;
    p.responseTable[0] = o.response;
    p.spotTable[0] = 1;
    p.polarity = o.polarity;
    p.markModel = o.colouredMark ? 2 : 1;
    for (int c = 0; c < 3; ++c)
        p.markColours[0][static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(o.mark[c]);

    halvorn::SurfaceSources sources;
    sources.materialImagePath = o.material;
    BitmapRecord simulated;
    if (!halvorn::Simulate(engraved, p, sources, simulated) || !simulated.SaveFile(o.output)) {
        std::fprintf(stderr, "could not simulate into %s\n", o.output.c_str());
        return 1;
    }
    return 0;
}
