// Not a test: "photographs" a test card burned into a material, as the calibration's tests do
// (the card engraved again from its layout file, its burn simulated with a shipped material
// whose mark colour, response and spot growth may be changed, then turned, tilted, lit
// unevenly, blurred, with noise and saved as a JPEG), for looking at the calibration dialog
// with a card it can find and a burn that differs from the material's simulation:
//   photograph_card CARD.json OUTPUT.jpg [MATERIAL [R,G,B RESPONSE-SCALE GROWTH
//                   [ROTATION-DEGREES TILT-DEGREES]]]
// MATERIAL is a shipped material's name (default: the card's own).

#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "calibration/calibration.h"
#include "calibration/card_layout_json.h"
#include "calibration/card_maker.h"
#include "card_fixture.h"
#include "synthetic_photo.h"

using namespace halvorn;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s CARD.json OUTPUT.jpg [MATERIAL [R,G,B SCALE GROWTH [ROTATION "
                     "TILT]]]\n",
                     argv[0]);
        return 2;
    }
    std::string why;
    const std::optional<CardLayout> layout = ReadLayoutFile(argv[1], &why);
    if (!layout) {
        std::fprintf(stderr, "%s: %s\n", argv[1], why.c_str());
        return 1;
    }
    const char* temp = std::getenv("TMPDIR");
    std::optional<BaseMaterial> shipped = halvorn::testing::FindShippedMaterial(
        argc > 3 ? argv[3] : layout->materialName, std::string(temp ? temp : "/tmp") + "/");
    if (!shipped) {
        std::fprintf(stderr, "no shipped material of that name\n");
        return 1;
    }
    BaseMaterial& material = *shipped;
    ProcessParameters& p = material.settings.params;
    if (argc > 6) {
        int r = 0, g = 0, b = 0;
        if (std::sscanf(argv[4], "%d,%d,%d", &r, &g, &b) == 3) {
            p.markModel = 2;
            p.markColours[0] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                static_cast<std::uint8_t>(b)};
        }
        for (int k = 2; k < p.responseCount; k += 2)
            p.responseTable[static_cast<std::size_t>(k)] *= static_cast<float>(std::atof(argv[5]));
        p.spotTable[0] = static_cast<float>(std::atof(argv[6]));
    }
    const std::optional<EngravedCard> engraved = EngraveLayout(*layout, material.settings);
    if (!engraved) {
        std::fprintf(stderr, "the layout engraves nothing\n");
        return 1;
    }
    const CardSimulator simulator(*engraved, BaseSurface(material));
    const BgrImage burned =
        SimulateCard(simulator, *layout, FitStart(layout->params, material.settings.params));
    halvorn::testing::PhotoShot shot;
    shot.width = 1600;
    shot.height = 1200;
    shot.rotationDeg = argc > 8 ? std::atof(argv[7]) : 12.0;
    shot.tiltXDeg = argc > 8 ? std::atof(argv[8]) : 15.0;
    shot.tiltYDeg = -6.0;
    shot.gradient = 0.2;
    shot.gradientDeg = 40.0;
    shot.vignette = 0.2;
    shot.light = {1.0, 0.96, 0.88};
    shot.jpegQuality = 0;  // written as JPEG below, once
    const BgrImage photo = halvorn::testing::Photograph(burned, shot);
    const cv::Mat out(photo.height, photo.width, CV_8UC3,
                      const_cast<std::uint8_t*>(photo.pixels.data()));
    if (!cv::imwrite(argv[2], out, {cv::IMWRITE_JPEG_QUALITY, 85})) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
        return 1;
    }
    std::printf("wrote %s (%d x %d)\n", argv[2], photo.width, photo.height);
    return 0;
}
