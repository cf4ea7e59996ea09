#pragma once

// HEIF files (HEIC, AVIF: what phones write) through libheif. Qt has no reader for them; the
// decoder dispatches to this one by the file's brands.

#include <cstdint>
#include <span>

#include "engine/imaging/imaging_types.h"

class QImage;

namespace halvorn {

enum class HeifBrand {
    None,  ///< no HEIF file type box
    Heic,  ///< HEVC-coded (heic, heix, heim, heis, hevc, hevx, hevm, hevs)
    Avif,  ///< AV1-coded (avif, avis)
    Heif,  ///< a HEIF container of another or an unnamed coding (mif1, msf1 alone)
};

/// The brand of data that begins with a HEIF file type box ("ftyp"): the major brand, else
/// the first telling one of the compatible brands. Plain and bounds-checked: any bytes are safe
/// to sniff; fewer than 12 give None.
HeifBrand SniffHeif(std::span<const std::uint8_t> bytes);

/// Reads the primary image of HEIF data as the other readers read frame 0: with its stored
/// rotation, mirroring and crop applied (the HEIF transformations; an Exif orientation in a
/// HEIF file only repeats them and is not applied again), high bit depths reduced to 8 bits,
/// alpha kept (straight or premultiplied as stored), the embedded ICC profile (or the coded
/// primaries and transfer where Qt names them) as the image's colour space with the pixels as
/// stored. No resolution is read (a HEIF file has no density box; dpi 96, resolutionRead
/// false). The size rule (PixelBufferTooLarge) is checked on the header before decoding.
/// `image` null: the header only. `data` must stay alive during the call only.
ImagingResult ReadHeifFrame(std::span<const std::uint8_t> data, QImage* image, ImageInfo& info);

}  // namespace halvorn
