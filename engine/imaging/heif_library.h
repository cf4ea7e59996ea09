#pragma once

// libheif, loaded when the first HEIF file is read, so that the programs start without it and
// its codec libraries (and run without them when they are missing).

#include <libheif/heif.h>

#include <string>

namespace halvorn {

// The functions of libheif the reader calls.
#define HALVORN_HEIF_FUNCTIONS(X)                       \
    X(heif_init)                                        \
    X(heif_context_alloc)                               \
    X(heif_context_free)                                \
    X(heif_context_read_from_memory_without_copy)       \
    X(heif_context_get_primary_image_handle)            \
    X(heif_image_handle_release)                        \
    X(heif_image_handle_get_width)                      \
    X(heif_image_handle_get_height)                     \
    X(heif_image_handle_has_alpha_channel)              \
    X(heif_image_handle_get_luma_bits_per_pixel)        \
    X(heif_image_handle_is_premultiplied_alpha)         \
    X(heif_image_handle_get_raw_color_profile_size)     \
    X(heif_image_handle_get_raw_color_profile)          \
    X(heif_image_handle_get_nclx_color_profile)         \
    X(heif_nclx_color_profile_free)                     \
    X(heif_image_handle_get_list_of_metadata_block_IDs) \
    X(heif_image_handle_get_metadata_size)              \
    X(heif_image_handle_get_metadata)                   \
    X(heif_decoding_options_alloc)                      \
    X(heif_decoding_options_free)                       \
    X(heif_decode_image)                                \
    X(heif_image_get_plane)                             \
    X(heif_image_get_width)                             \
    X(heif_image_get_height)                            \
    X(heif_image_release)

/// libheif's functions by their own names, resolved from libheif.so.1.
struct HeifLibrary {
#define HALVORN_HEIF_MEMBER(name) decltype(&::name) name = nullptr;
    HALVORN_HEIF_FUNCTIONS(HALVORN_HEIF_MEMBER)
#undef HALVORN_HEIF_MEMBER
};

/// The library, loaded and initialised (heif_init) on the first call, once for the process
/// (thread-safe); it stays loaded. Null when it cannot be loaded or lacks a function, with the
/// reason in `reason`.
const HeifLibrary* LoadHeifLibrary(std::string& reason);

}  // namespace halvorn
