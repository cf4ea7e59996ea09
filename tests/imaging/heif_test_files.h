#pragma once

// HEIF files made in the test with libheif's encoder.

#include <libheif/heif.h>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "heif_reference.h"

namespace halvorn::testing {

/// An Exif block (a TIFF structure, big-endian) with one tag: Orientation = `orientation`.
inline std::vector<std::uint8_t> ExifWithOrientation(int orientation) {
    return {'M',  'M',  0, 42, 0, 0, 0, 8,  // header, IFD0 at 8
            0,    1,                        // one entry
            0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, static_cast<std::uint8_t>(orientation), 0, 0,  //
            0,    0,    0, 0};  // no next IFD
}

/// Writes `image` as a HEVC-coded HEIF file, nearly losslessly (4:4:4, RGB kept as GBR: at
/// most one step off per channel). `transform` (Exif numbering, 1 none) is stored as the
/// HEIF rotation and mirroring properties; `exifOrientation` > 0 adds an Exif block with that
/// orientation. Empty text on success, else what failed.
inline std::string WriteHeic(const std::string& path, const QImage& source, int transform,
                             int exifOrientation) {
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    heif_image_handle* handle = nullptr;
    std::string failed;
    auto check = [&](heif_error e, const char* what) {
        if (e.code != heif_error_Ok && failed.empty())
            failed = std::string(what) + ": " + e.message;
        return failed.empty();
    };
    if (check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder),
              "encoder") &&
        check(heif_encoder_set_lossless(encoder, 1), "lossless") &&
        check(heif_encoder_set_parameter(encoder, "chroma", "444"), "chroma") &&
        check(heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                                heif_chroma_interleaved_RGB, &image),
              "image") &&
        check(heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8),
              "plane")) {
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            std::copy_n(rgb.constScanLine(y), rgb.width() * 3, plane + y * stride);
        heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
        nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        options->output_nclx_profile = nclx;
        options->image_orientation = static_cast<heif_orientation>(transform);
        // A crop as a property, not a grid around the image: the size is then in "ispe".
        options->macOS_compatibility_workaround = 0;
        if (check(heif_image_set_nclx_color_profile(image, nclx), "nclx") &&
            check(heif_context_encode_image(context, image, encoder, options, &handle), "encode") &&
            exifOrientation > 0) {
            const std::vector<std::uint8_t> exif = ExifWithOrientation(exifOrientation);
            check(heif_context_add_exif_metadata(context, handle, exif.data(),
                                                 static_cast<int>(exif.size())),
                  "exif");
        }
        if (failed.empty())
            check(heif_context_write_to_file(context, path.c_str()), "write");
        heif_nclx_color_profile_free(nclx);
    }
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return failed;
}

}  // namespace halvorn::testing
