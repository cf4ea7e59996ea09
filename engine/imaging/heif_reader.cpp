#include "engine/imaging/heif_reader.h"

#include "engine/imaging/heif_library.h"

#include <QColorSpace>
#include <QImage>
#include <QTransform>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

namespace {

std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 |
           static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 3]);
}

HeifBrand BrandOf(std::string_view fourcc) {
    static constexpr std::array<std::string_view, 8> kHevc = {"heic", "heix", "heim", "heis",
                                                              "hevc", "hevx", "hevm", "hevs"};
    for (std::string_view brand : kHevc) {
        if (fourcc == brand)
            return HeifBrand::Heic;
    }
    if (fourcc == "avif" || fourcc == "avis")
        return HeifBrand::Avif;
    if (fourcc == "mif1" || fourcc == "msf1")
        return HeifBrand::Heif;
    return HeifBrand::None;
}

}  // namespace

HeifBrand SniffHeif(std::span<const std::uint8_t> bytes) {
    // ftyp box: size (32 bits), "ftyp", major brand, minor version, compatible brands.
    if (bytes.size() < 12 ||
        std::string_view(reinterpret_cast<const char*>(&bytes[4]), 4) != "ftyp")
        return HeifBrand::None;
    auto fourccAt = [&](std::size_t at) {
        return std::string_view(reinterpret_cast<const char*>(&bytes[at]), 4);
    };
    const HeifBrand major = BrandOf(fourccAt(8));
    if (major == HeifBrand::Heic || major == HeifBrand::Avif)
        return major;
    const std::size_t boxEnd =
        std::min<std::size_t>(bytes.size(), std::max<std::uint32_t>(BigEndian32(bytes, 0), 16));
    HeifBrand found = major;
    for (std::size_t at = 16; at + 4 <= boxEnd; at += 4) {
        const HeifBrand brand = BrandOf(fourccAt(at));
        if (brand == HeifBrand::Heic || brand == HeifBrand::Avif)
            return brand;
        if (brand == HeifBrand::Heif)
            found = brand;
    }
    return found;
}

namespace {

using Bytes = std::span<const std::uint8_t>;

/// libheif, which ReadHeifFrame has loaded before anything here calls it.
const HeifLibrary& Heif() {
    std::string unused;
    return *LoadHeifLibrary(unused);
}

std::string_view FourCc(Bytes bytes, std::size_t at) {
    return {reinterpret_cast<const char*>(&bytes[at]), 4};
}

/// The boxes inside `parent` (its payload), each as type and payload, while `visit` returns
/// true; a box that runs past the end ends the list.
template <typename Visit>
void ForEachBox(Bytes parent, Visit&& visit) {
    std::size_t at = 0;
    while (at + 8 <= parent.size()) {
        std::uint64_t size = BigEndian32(parent, at);
        std::size_t header = 8;
        if (size == 1) {
            if (at + 16 > parent.size())
                return;
            size = std::uint64_t{BigEndian32(parent, at + 8)} << 32 | BigEndian32(parent, at + 12);
            header = 16;
        } else if (size == 0) {
            size = parent.size() - at;
        }
        if (size < header || size > parent.size() - at)
            return;
        if (!visit(FourCc(parent, at + 4), parent.subspan(at + header, size - header)))
            return;
        at += size;
    }
}

/// The children of the first box of `type` inside `parent`; empty when there is none.
Bytes ChildBox(Bytes parent, std::string_view type) {
    Bytes found;
    ForEachBox(parent, [&](std::string_view t, Bytes payload) {
        if (t != type)
            return true;
        found = payload;
        return false;
    });
    return found;
}

/// Whether the item properties (meta > iprp > ipco) hold a rotation or a mirroring: then they,
/// not an Exif orientation, say how the image stands.
bool HasTransformProperty(Bytes file) {
    const Bytes meta = ChildBox(file, "meta");
    // meta is a full box: version and flags come before its children.
    const Bytes ipco =
        ChildBox(ChildBox(meta.size() >= 4 ? meta.subspan(4) : Bytes{}, "iprp"), "ipco");
    bool found = false;
    ForEachBox(ipco, [&](std::string_view property, Bytes) {
        found = property == "irot" || property == "imir";
        return !found;
    });
    return found;
}

/// The Orientation tag (1..8) of IFD0 of Exif data as HEIF stores it: four bytes giving the
/// offset of the TIFF header, then the TIFF structure. 1 when there is none or it is damaged.
int ExifOrientation(Bytes exif) {
    if (exif.size() < 4)
        return 1;
    const std::uint64_t offset = std::uint64_t{4} + BigEndian32(exif, 0);
    if (offset + 8 > exif.size())
        return 1;
    const Bytes tiff = exif.subspan(offset);
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    auto u16 = [&](std::uint64_t at) -> std::uint32_t {
        return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
    };
    auto u32 = [&](std::uint64_t at) -> std::uint32_t {
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    const std::uint64_t ifd = u32(4);
    if (ifd + 2 > tiff.size())
        return 1;
    const std::uint32_t entries = u16(ifd);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t entry = ifd + 2 + 12 * std::uint64_t{i};
        if (entry + 12 > tiff.size())
            return 1;
        // Orientation: SHORT, one value, held in the entry itself.
        if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
            const std::uint32_t value = u16(entry + 8);
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
    }
    return 1;
}

/// `image` standing as the Exif orientation says: mirrored first, then turned a quarter
/// clockwise, as the other readers apply it.
QImage Oriented(const QImage& image, int orientation) {
    struct Steps {
        bool mirror;  ///< left-right
        bool flip;    ///< top-bottom
        bool turn;    ///< 90 degrees clockwise, last
    };
    static constexpr std::array<Steps, 9> kSteps = {{{false, false, false},
                                                     {false, false, false},
                                                     {true, false, false},
                                                     {true, true, false},
                                                     {false, true, false},
                                                     {false, true, true},
                                                     {false, false, true},
                                                     {true, false, true},
                                                     {true, true, true}}};
    const Steps steps = kSteps[static_cast<std::size_t>(std::clamp(orientation, 1, 8))];
    QImage result = image;
    if (steps.mirror || steps.flip)
        result = result.mirrored(steps.mirror, steps.flip);
    if (steps.turn)
        result = result.transformed(QTransform().rotate(90));
    return result;
}

struct ContextFree {
    void operator()(heif_context* c) const { Heif().heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { Heif().heif_image_handle_release(h); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { Heif().heif_decoding_options_free(o); }
};

ImagingResult Failure(const heif_error& error, const std::string& what) {
    ImagingError kind = ImagingError::Corrupt;
    // libheif reports its own size limit as a failed allocation.
    if (error.subcode == heif_suberror_Security_limit_exceeded)
        kind = ImagingError::TooLarge;
    else if (error.code == heif_error_Memory_allocation_error)
        kind = ImagingError::OutOfMemory;
    else if (error.code == heif_error_Unsupported_filetype ||
             error.code == heif_error_Unsupported_feature)
        kind = ImagingError::NotAnImage;
    return ImagingResult::Failure(kind, what + ": " + (error.message ? error.message : ""));
}

/// The embedded ICC profile, else the coded primaries and transfer where Qt has a name for
/// them; an invalid colour space otherwise.
QColorSpace ColourSpaceOf(const heif_image_handle* handle) {
    const std::size_t iccSize = Heif().heif_image_handle_get_raw_color_profile_size(handle);
    if (iccSize > 0) {
        QByteArray icc(static_cast<qsizetype>(iccSize), '\0');
        if (Heif().heif_image_handle_get_raw_color_profile(handle, icc.data()).code ==
            heif_error_Ok)
            return QColorSpace::fromIccProfile(icc);
        return {};
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (Heif().heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok ||
        !nclx)
        return {};
    QColorSpace named;
    if (nclx->transfer_characteristics == heif_transfer_characteristic_IEC_61966_2_1) {
        if (nclx->color_primaries == heif_color_primaries_ITU_R_BT_709_5)
            named = QColorSpace(QColorSpace::SRgb);
        else if (nclx->color_primaries == heif_color_primaries_SMPTE_EG_432_1)
            named = QColorSpace(QColorSpace::DisplayP3);
    }
    Heif().heif_nclx_color_profile_free(nclx);
    return named;
}

std::vector<std::uint8_t> ExifBlock(const heif_image_handle* handle) {
    heif_item_id id = 0;
    if (Heif().heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1)
        return {};
    std::vector<std::uint8_t> exif(Heif().heif_image_handle_get_metadata_size(handle, id));
    if (exif.empty() ||
        Heif().heif_image_handle_get_metadata(handle, id, exif.data()).code != heif_error_Ok)
        return {};
    return exif;
}

void ReleaseHeifImage(void* image) {
    Heif().heif_image_release(static_cast<heif_image*>(image));
}

/// The decoded image as a QImage over libheif's pixels (freed with the QImage), or copied
/// where they are not aligned as QImage needs. Null (and `decoded` freed) on failure.
QImage WrapDecoded(heif_image* decoded, bool alpha, bool premultiplied) {
    int stride = 0;
    // Writable, so that setting the colour space does not copy the pixels.
    std::uint8_t* plane = Heif().heif_image_get_plane(decoded, heif_channel_interleaved, &stride);
    const int width = Heif().heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = Heif().heif_image_get_height(decoded, heif_channel_interleaved);
    const QImage::Format format = !alpha          ? QImage::Format_RGB888
                                  : premultiplied ? QImage::Format_RGBA8888_Premultiplied
                                                  : QImage::Format_RGBA8888;
    if (!plane || width <= 0 || height <= 0) {
        Heif().heif_image_release(decoded);
        return {};
    }
    if (stride % 4 == 0 && reinterpret_cast<std::uintptr_t>(plane) % 4 == 0) {
        QImage wrapped(plane, width, height, stride, format, ReleaseHeifImage, decoded);
        if (wrapped.isNull())
            Heif().heif_image_release(decoded);
        return wrapped;
    }
    const QImage copy = QImage(plane, width, height, stride, format).copy();
    Heif().heif_image_release(decoded);
    return copy;
}

}  // namespace

ImagingResult ReadHeifFrame(std::span<const std::uint8_t> data, QImage* image, ImageInfo& info) {
    std::string missing;
    if (LoadHeifLibrary(missing) == nullptr)
        return ImagingResult::Failure(ImagingError::NotAnImage, missing);
    const std::unique_ptr<heif_context, ContextFree> context(Heif().heif_context_alloc());
    if (!context)
        return ImagingResult::Failure(ImagingError::OutOfMemory, "cannot allocate a HEIF reader");
    heif_error error = Heif().heif_context_read_from_memory_without_copy(context.get(), data.data(),
                                                                         data.size(), nullptr);
    if (error.code != heif_error_Ok)
        return Failure(error, "the HEIF structure is damaged");
    heif_image_handle* primary = nullptr;
    error = Heif().heif_context_get_primary_image_handle(context.get(), &primary);
    if (error.code != heif_error_Ok)
        return Failure(error, "the HEIF file has no readable primary image");
    const std::unique_ptr<heif_image_handle, HandleFree> handle(primary);

    // The handle's size has the HEIF transformations applied; an Exif orientation is applied
    // only where the file has none of them.
    const int orientation =
        HasTransformProperty(data) ? 1 : ExifOrientation(ExifBlock(handle.get()));
    const bool quarterTurn = orientation >= 5;
    const int storedWidth = Heif().heif_image_handle_get_width(handle.get());
    const int storedHeight = Heif().heif_image_handle_get_height(handle.get());
    if (storedWidth <= 0 || storedHeight <= 0)
        return ImagingResult::Failure(ImagingError::Corrupt, "the image size cannot be read");
    if (PixelBufferTooLarge(storedWidth, storedHeight)) {
        return ImagingResult::Failure(ImagingError::TooLarge,
                                      "an image of " + std::to_string(storedWidth) + " x " +
                                          std::to_string(storedHeight) +
                                          " pixels is too large to hold in memory");
    }
    const bool alpha = Heif().heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const int lumaBits = Heif().heif_image_handle_get_luma_bits_per_pixel(handle.get());
    ImageInfo result;
    result.width = quarterTurn ? storedHeight : storedWidth;
    result.height = quarterTurn ? storedWidth : storedHeight;
    result.bitsPerPixel = (lumaBits > 0 ? lumaBits : 8) * (alpha ? 4 : 3);
    if (image == nullptr) {
        info = result;
        return ImagingResult::Success();
    }

    const std::unique_ptr<heif_decoding_options, OptionsFree> options(
        Heif().heif_decoding_options_alloc());
    if (!options)
        return ImagingResult::Failure(ImagingError::OutOfMemory, "cannot allocate a HEIF decoder");
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    error = Heif().heif_decode_image(
        handle.get(), &decoded, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    if (error.code != heif_error_Ok)
        return Failure(error, "the image cannot be decoded");
    QImage frame = WrapDecoded(
        decoded, alpha, alpha && Heif().heif_image_handle_is_premultiplied_alpha(handle.get()));
    if (frame.isNull())
        return ImagingResult::Failure(ImagingError::OutOfMemory, "cannot hold the decoded image");
    if (frame.width() != storedWidth || frame.height() != storedHeight) {
        return ImagingResult::Failure(ImagingError::Corrupt,
                                      "the coded image is not of the size the header gives");
    }
    if (orientation != 1)
        frame = Oriented(frame, orientation);
    if (frame.isNull())
        return ImagingResult::Failure(ImagingError::OutOfMemory, "cannot turn the decoded image");
    if (const QColorSpace space = ColourSpaceOf(handle.get()); space.isValid())
        frame.setColorSpace(space);
    result.width = frame.width();
    result.height = frame.height();
    *image = std::move(frame);
    info = result;
    return ImagingResult::Success();
}

}  // namespace halvorn
