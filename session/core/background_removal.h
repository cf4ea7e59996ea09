#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// Background removal: a salient-object segmentation network, run through the neural-network
// runtime on a 320 × 320 copy of the photograph, gives a saliency map; stretched to a mask and
// scaled back to the photograph's size, it makes every background pixel fully transparent.

/// The side of the square the network sees.
inline constexpr int kModelSide = 320;
inline constexpr std::size_t kModelPixels = static_cast<std::size_t>(kModelSide) * kModelSide;
/// The model's input and the output read as the saliency map.
inline constexpr const char* kModelInputName = "input.1";
inline constexpr const char* kModelOutputName = "1959";
/// The model file in the application folder and the runtime library beside the program.
inline constexpr const char* kBackgroundModelFileName = "u2net.onnx";
inline constexpr const char* kRuntimeLibraryFileName = "libonnxruntime.so.1";

/// Text numbers of the feature.
namespace texts {
inline constexpr int kMarkerText = 40485;
inline constexpr int kUnsupportedText = 40486;
inline constexpr int kUnsupportedTrailer = 40487;
inline constexpr int kUnsupportedCaption = 40488;
inline constexpr int kRuntimeUnusable = 40489;
inline constexpr int kInvalidOutput = 40494;
inline constexpr int kUnknownFailure = 40495;
inline constexpr int kModelUnreadable = 40830;
inline constexpr int kModelUnusable = 41002;
inline constexpr int kModelDetails = 41003;
}  // namespace texts

/// Where the model and the runtime are.
struct BackgroundRemovalFiles {
    std::string model;
    std::string runtime;
};

/// Where an installed program keeps its private libraries, relative to the installation
/// prefix and ending in "/": the library folder of the build's installation settings +
/// "halvorn/", e.g. "lib/halvorn/".
std::string PrivateLibraryFolder();

/// The files for a program whose application folder is `appFolder` (ending in "/") and whose
/// program file lies in `programFolder`: appFolder + "u2net.onnx", and the runtime beside the
/// program (the build tree), or when it is not there in programFolder + "../" +
/// PrivateLibraryFolder() (the installed layout, PREFIX/bin/ beside PREFIX/lib/...).
BackgroundRemovalFiles BackgroundRemovalFilesFor(const std::string& appFolder,
                                                 const std::string& programFolder);
/// BackgroundRemovalFilesFor(appFolder, the running program's folder).
BackgroundRemovalFiles DefaultBackgroundRemovalFiles(const std::string& appFolder);

enum class BackgroundRemovalStatus {
    Removed,        ///< the alpha of the pixels was updated
    NothingToDo,    ///< no pixels: nothing done, nothing to report
    ModelMissing,   ///< the model file cannot be read: the user is told its path
    ModelUnusable,  ///< the model is damaged or does not fit: the user is told why; replacing
                    ///< the file helps, so the feature stays on
    Unsupported,    ///< the runtime failed: the feature is to be turned off on this computer
    Failed,         ///< the mask could not be made; nothing to report, the feature stays on
};

struct [[nodiscard]] BackgroundRemovalResult {
    BackgroundRemovalStatus status = BackgroundRemovalStatus::NothingToDo;
    /// Unsupported: the detail as a text number (40489, 40494, 40495), or 0 when `detail`
    /// holds the runtime's own message. ModelMissing: `detail` is the model's path.
    /// ModelUnusable: the runtime's message in `detail`, or the text number 40494 (an output of
    /// another kind or size, or one without finite values).
    int detailText = 0;
    std::string detail;

    bool Removed() const { return status == BackgroundRemovalStatus::Removed; }
};

/// Removes the background of 32-bit blue, green, red, alpha pixels (rows top-down, stride
/// width × 4) in place: only alpha bytes are written, and only to 0; on any failure the pixels
/// are unchanged. The runtime library is loaded at the first call; the environment and the
/// model's session live only for this call.
BackgroundRemovalResult RemoveBackground(std::span<std::uint8_t> pixels, std::uint32_t width,
                                         std::uint32_t height, const BackgroundRemovalFiles& files);

// The steps, for tests and measurements.

/// Everything but the last step: the 320 × 320 mask of the photograph (255 foreground, 0
/// background), made as RemoveBackground makes it; the pixels are only read. Removed means
/// `mask` holds the mask; otherwise it is unchanged.
BackgroundRemovalResult ComputeBackgroundMask(std::span<const std::uint8_t> pixels,
                                              std::uint32_t width, std::uint32_t height,
                                              const BackgroundRemovalFiles& files,
                                              std::vector<std::uint8_t>& mask);

/// Resamples interleaved 8-bit channels (`channels` per pixel, `sourceChannels` bytes per
/// source pixel, the first `channels` of them read) from width × height to
/// targetWidth × targetHeight, Fant style and separably: where an axis shrinks, each target
/// pixel is the mean of the source pixels it covers weighted by their covered length; where
/// it grows, target pixels interpolate linearly between the two nearest source pixel centres
/// (the edges repeat). Results are rounded to the nearest byte.
std::vector<std::uint8_t> ResampleChannels(std::span<const std::uint8_t> source, int width,
                                           int height, int sourceChannels, int channels,
                                           int targetWidth, int targetHeight);

/// The network's input: 3 planes of 320 × 320 floats (red, green, blue) of (byte / 255 −
/// mean) / deviation, from 320 × 320 blue, green, red pixels (3 bytes each).
std::vector<float> ModelInputTensor(std::span<const std::uint8_t> bgr);

/// The mask of a saliency map: (value − minimum) / range × 255 truncated, with range the
/// maximum − minimum, or 1 when that is not above 0.0001.
std::vector<std::uint8_t> SaliencyMask(std::span<const float> saliency);

/// Scales the 320 × 320 mask to width × height and sets alpha 0 on every pixel whose mask
/// byte is below 128. Throws std::bad_alloc when the working rows cannot be had (the pixels
/// are then unchanged).
void ApplyMask(std::span<const std::uint8_t> mask, std::span<std::uint8_t> pixels, int width,
               int height);

}  // namespace halvorn
