// The demo engraver: photo → base gray → automatic levels → tone → in-memory pipeline, writing
// the grayscale and engraved images. Usage: halvorn-demo PHOTO OUTPUT_FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/auto_levels.h"
#include "engine/grayscale.h"
#include "engine/imaging/imaging.h"
#include "engine/memory_pipeline.h"
#include "engine/tone.h"

using namespace halvorn;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PHOTO OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string photo = argv[1];
    const std::filesystem::path out = argv[2];

    DecodedImage image;
    if (const ImagingResult r = DecodeImageFile(photo, PixelLayout::Bgra32, image); !r) {
        std::fprintf(stderr, "%s: %s\n", photo.c_str(), r.reason.c_str());
        return 1;
    }
    ProcessParameters params;
    params.imageDpiX = params.imageDpiY = static_cast<float>(image.dpiX);
    params.edgesEnabled = 1;
    params.edgeExtent = 3;
    params.edgeStrength = 20;
    params.screenEnabled = 1;
    params.thresholdEnabled = 1;
    params.simulationEnabled = 0;

    std::vector<std::uint8_t> base, adjusted;
    Histogram histogram;
    MakeGrayscale(image.pixels, image.width, image.height, params.polarity, base, histogram);
    const Levels levels =
        AutoLevels(AutoLevelsHistogram(histogram, image.pixels, params.polarity), 0.01f, 0.99f);
    params.black = levels.black;
    params.white = levels.white;
    ApplyTone(base, params, adjusted);

    PipelineSettings settings;
    settings.params = params;
    MemoryPipelineOutput result;
    RunMemoryPipeline(settings, ResolutionSource{image.width, image.height, params.imageDpiX},
                      adjusted, result,
                      [](int percent) { std::fprintf(stderr, "%d%%\n", percent); });

    const std::string stem = std::filesystem::path(photo).stem().string();
    SaveOptions options;
    options.dpiX = options.dpiY = params.imageDpiX;
    PixelView gray{adjusted.data(), image.width, image.height, image.width, PixelLayout::Gray8};
    const std::string grayPath = (out / (stem + " (GRAY).png")).string();
    const std::string engravedPath = (out / (stem + " (ENGR).png")).string();
    PixelView engraved{result.engraved.data(), image.width, image.height, (image.width + 3) & ~3,
                       PixelLayout::Gray8};
    options.engraved = false;
    if (!SaveImageFile(grayPath, gray, options))
        return 1;
    options.engraved = true;
    if (!SaveImageFile(engravedPath, engraved, options))
        return 1;
    std::printf("wrote %s\nwrote %s\n", grayPath.c_str(), engravedPath.c_str());
    return 0;
}
