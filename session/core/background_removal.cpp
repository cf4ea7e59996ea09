#include "session/core/background_removal.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <new>

#include "documents/app_folders.h"
#include "session/core/onnx_runtime.h"

namespace halvorn {

namespace {

/// How one axis is resampled: for target index i, the source indices
/// first[i] .. first[i] + count[i] − 1 with the weights from offset[i] on.
struct AxisTaps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::size_t> offset;
    // The weights of all targets stand one after another; those of one target add up to 1 apart
    // from rounding.
    std::vector<float> weights;
};

// For a non-empty target the source length must be at least 1, since the linear branch clamps to
// from − 1.
AxisTaps MakeAxisTaps(int from, int to) {
    AxisTaps taps;
    taps.first.resize(static_cast<std::size_t>(to));
    taps.count.resize(static_cast<std::size_t>(to));
    taps.offset.resize(static_cast<std::size_t>(to));
    const double scale = static_cast<double>(from) / static_cast<double>(to);
    for (int i = 0; i < to; ++i) {
        const auto at = static_cast<std::size_t>(i);
        taps.offset[at] = taps.weights.size();
        if (to < from) {
            // Area: the source pixels under [i, i + 1) × scale, by their covered length.
            const double start = i * scale;
            // From 5 pixels to 2 the scale is 2.5: target 0 takes pixels 0..2 with weights 0.4,
            // 0.4, 0.2, and target 1 takes pixels 2..4 with 0.2, 0.4, 0.4.
            const double end = (i + 1) * scale;
            const int j0 = static_cast<int>(std::floor(start));
            // Rounding can push end slightly past the source length; the limit keeps the last tap
            // inside.
            const int j1 = std::min(from, static_cast<int>(std::ceil(end)));
            taps.first[at] = j0;
            for (int j = j0; j < j1; ++j) {
                const double covered = std::min(end, j + 1.0) - std::max(start, double(j));
                taps.weights.push_back(static_cast<float>(covered / scale));
            }
            taps.count[at] = j1 - j0;
        } else {
            // Linear between the two nearest source pixel centres; the edges repeat.
            const double x = std::clamp((i + 0.5) * scale - 0.5, 0.0, from - 1.0);
            // From 2 pixels to 4, x takes the values 0, 0.25, 0.75 and 1; target 1 then mixes 0.75
            // of pixel 0 with 0.25 of pixel 1.
            const int j0 = static_cast<int>(std::floor(x));
            const double f = x - j0;
            taps.first[at] = j0;
            // The last source pixel has no right neighbour, and a position exactly on a centre
            // needs none. An axis that keeps its size therefore copies each pixel with weight 1.
            if (j0 + 1 < from && f > 0.0) {
                taps.weights.push_back(static_cast<float>(1.0 - f));
                taps.weights.push_back(static_cast<float>(f));
                taps.count[at] = 2;
            } else {
                taps.weights.push_back(1.0f);
                taps.count[at] = 1;
            }
        }
    }
    return taps;
}

std::uint8_t RoundToByte(float value) {
    // Written as a negation so that a not-a-number also gives 0.
    if (!(value > 0.0f))
        return 0;
    // Limited before 0.5 is added, so the sum is at most 255.5 and still truncates to 255.
    return static_cast<std::uint8_t>(std::min(value, 255.0f) + 0.5f);
}

/// The vertical pass: height rows of width pixels of `channels` bytes to targetHeight rows of
/// width × channels floats (every byte of a row, so that the loop runs over plain arrays).
std::vector<float> ResampleRows(std::span<const std::uint8_t> source, int width, int height,
                                int channels, int targetHeight) {
    const AxisTaps taps = MakeAxisTaps(height, targetHeight);
    const std::size_t rowValues = static_cast<std::size_t>(width) * channels;
    // Starts at 0 because the taps of a row are added up one source row at a time.
    std::vector<float> out(rowValues * static_cast<std::size_t>(targetHeight), 0.0f);
    for (int i = 0; i < targetHeight; ++i) {
        float* target = out.data() + rowValues * static_cast<std::size_t>(i);
        const auto at = static_cast<std::size_t>(i);
        for (int t = 0; t < taps.count[at]; ++t) {
            const float w = taps.weights[taps.offset[at] + static_cast<std::size_t>(t)];
            const std::uint8_t* row =
                source.data() + rowValues * static_cast<std::size_t>(taps.first[at] + t);
            for (std::size_t k = 0; k < rowValues; ++k)
                target[k] += w * static_cast<float>(row[k]);
        }
    }
    return out;
}

/// The horizontal pass of one row of width pixels of `stride` floats into targetWidth pixels
/// of the first `channels` of them as bytes.
void ResampleRow(const float* row, const AxisTaps& taps, int stride, int channels, int targetWidth,
                 std::uint8_t* out) {
    for (int i = 0; i < targetWidth; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const float* weights = taps.weights.data() + taps.offset[at];
        // The stride steps from one source pixel to the next while channels says how many values
        // of each are kept; 4 and 3 drop the fourth byte.
        const float* first = row + static_cast<std::size_t>(taps.first[at]) * stride;
        for (int c = 0; c < channels; ++c) {
            float sum = 0.0f;
            for (int t = 0; t < taps.count[at]; ++t)
                sum += weights[t] * first[static_cast<std::size_t>(t) * stride + c];
            out[at * channels + static_cast<std::size_t>(c)] = RoundToByte(sum);
        }
    }
}

/// The horizontal pass for one channel where no target pixel has more than two taps (an
/// axis that grows or keeps its size), with the same arithmetic as ResampleRow.
struct TwoTaps {
    std::vector<int> first;
    std::vector<float> w0;
    std::vector<float> w1;
};

// Fails at the first target with more than two taps, and out is then only partly filled and must
// not be used. A shrinking axis can pass as well: 4 pixels to 2 uses exactly two taps each.
bool MakeTwoTaps(const AxisTaps& taps, TwoTaps& out) {
    const std::size_t n = taps.first.size();
    out.first.resize(n);
    out.w0.resize(n);
    out.w1.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (taps.count[i] > 2)
            return false;
        out.first[i] = taps.first[i];
        out.w0[i] = taps.weights[taps.offset[i]];
        // A weight of 0 stands in for the absent second tap, so the inner loop needs no branch on
        // the count.
        out.w1[i] = taps.count[i] == 2 ? taps.weights[taps.offset[i] + 1] : 0.0f;
    }
    return true;
}

bool FileReadable(const std::string& path) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream file(path, std::ios::binary);
    char first = 0;
    // Reading one byte shows that the file can be opened and is not empty, which the file type
    // alone does not tell.
    return file.read(&first, 1) && file.gcount() == 1;
}

BackgroundRemovalResult Unsupported(int detailText, std::string detail = {}) {
    return {BackgroundRemovalStatus::Unsupported, detailText, std::move(detail)};
}

BackgroundRemovalResult ModelUnusable(int detailText, std::string detail = {}) {
    return {BackgroundRemovalStatus::ModelUnusable, detailText, std::move(detail)};
}

/// A saliency map the mask can be made of: no infinite value (it would take the whole range)
/// and at least one finite one; single values that are not numbers count as background.
bool UsableMap(std::span<const float> map) {
    bool finite = false;
    for (const float value : map) {
        if (std::isinf(value))
            return false;
        finite = finite || std::isfinite(value);
    }
    return finite;
}

}  // namespace

std::string PrivateLibraryFolder() {
    return HALVORN_PRIVATE_LIBRARY_FOLDER;
}

BackgroundRemovalFiles BackgroundRemovalFilesFor(const std::string& appFolder,
                                                 const std::string& programFolder) {
    BackgroundRemovalFiles files;
    files.model = appFolder + kBackgroundModelFileName;
    files.runtime = programFolder + kRuntimeLibraryFileName;
    std::error_code error;
    if (!std::filesystem::exists(files.runtime, error)) {
        // Joined without separators, so both folders must end in a slash.
        const std::string installed =
            programFolder + "../" + PrivateLibraryFolder() + kRuntimeLibraryFileName;
        // The private folder is used only when the library is not beside the program; if it is in
        // neither place, the first path stands. Normalising turns "bin/../lib/" into "lib/" by
        // text alone.
        if (std::filesystem::exists(installed, error))
            files.runtime = std::filesystem::path(installed).lexically_normal().string();
    }
    return files;
}

BackgroundRemovalFiles DefaultBackgroundRemovalFiles(const std::string& appFolder) {
    const std::string program = ExecutablePath();
    const std::size_t slash = program.rfind('/');
    // The slash stays on the folder because file names are appended directly; a program path
    // without one gives an empty folder.
    const std::string folder =
        slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
    return BackgroundRemovalFilesFor(appFolder, folder);
}

// The source must hold width × height × sourceChannels bytes, and channels may not exceed
// sourceChannels. ComputeBackgroundMask checks the size before it calls this.
std::vector<std::uint8_t> ResampleChannels(std::span<const std::uint8_t> source, int width,
                                           int height, int sourceChannels, int channels,
                                           int targetWidth, int targetHeight) {
    // The vertical pass stays in floats, so values are rounded once, at the end of the horizontal
    // pass.
    const std::vector<float> rows =
        ResampleRows(source, width, height, sourceChannels, targetHeight);
    const AxisTaps taps = MakeAxisTaps(width, targetWidth);
    const std::size_t rowValues = static_cast<std::size_t>(width) * sourceChannels;
    const std::size_t targetRow = static_cast<std::size_t>(targetWidth) * channels;
    std::vector<std::uint8_t> out(targetRow * static_cast<std::size_t>(targetHeight));
    for (int y = 0; y < targetHeight; ++y) {
        ResampleRow(rows.data() + rowValues * static_cast<std::size_t>(y), taps, sourceChannels,
                    channels, targetWidth, out.data() + targetRow * static_cast<std::size_t>(y));
    }
    return out;
}

std::vector<float> ModelInputTensor(std::span<const std::uint8_t> bgr) {
    constexpr float kMean[3] = {0.485f, 0.456f, 0.406f};
    constexpr float kDeviation[3] = {0.229f, 0.224f, 0.225f};
    std::vector<float> tensor(3 * kModelPixels, 0.0f);
    // Both limits apply: surplus pixels are ignored, and positions without a source pixel keep the
    // value 0.
    for (std::size_t k = 0; k < kModelPixels && 3 * k + 2 < bgr.size(); ++k) {
        const std::uint8_t rgb[3] = {bgr[3 * k + 2], bgr[3 * k + 1], bgr[3 * k]};
        for (std::size_t plane = 0; plane < 3; ++plane) {
            // The tensor holds three whole planes, red first, instead of interleaved pixels. A red
            // byte of 255 becomes (1 − 0.485) ÷ 0.229, about 2.25.
            tensor[plane * kModelPixels + k] =
                (static_cast<float>(rgb[plane]) / 255.0f - kMean[plane]) / kDeviation[plane];
        }
    }
    return tensor;
}

std::vector<std::uint8_t> SaliencyMask(std::span<const float> saliency) {
    std::vector<std::uint8_t> mask(saliency.size(), 0);
    if (saliency.empty())
        return mask;
    float minimum = saliency[0];
    float maximum = saliency[0];
    for (const float value : saliency) {
        minimum = std::min(minimum, value);
        maximum = std::max(maximum, value);
    }
    float range = maximum - minimum;
    // Keeps an almost flat map from being stretched to full contrast: a spread of 0.0001 scales to
    // 0.0255 at most, so the whole mask becomes background. A range that is not a number also ends
    // up here.
    if (!(range > 0.0001f))
        range = 1.0f;
    for (std::size_t k = 0; k < saliency.size(); ++k) {
        // With minimum 0 and maximum 0.5, a value of 0.25 gives 127.5 and is stored as 127, just
        // under the limit of 128 that ApplyMask uses.
        const float scaled = (saliency[k] - minimum) / range * 255.0f;
        // Truncated toward zero; a value the runtime made not a number counts as background.
        mask[k] = scaled >= 1.0f ? static_cast<std::uint8_t>(std::min(scaled, 255.0f)) : 0;
    }
    return mask;
}

void ApplyMask(std::span<const std::uint8_t> mask, std::span<std::uint8_t> pixels, int width,
               int height) {
    // Unsuitable sizes end the call without a message and leave the pixels unchanged. The product
    // is formed in size_t, as width × height × 4 could overflow an int.
    if (width <= 0 || height <= 0 || mask.size() < kModelPixels ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return;
    }
    // Every working buffer first, so that a shortage of memory leaves the pixels unchanged.
    const std::vector<float> rows = ResampleRows(mask, kModelSide, kModelSide, 1, height);
    const AxisTaps taps = MakeAxisTaps(kModelSide, width);
    TwoTaps two;
    // The two-tap form applies whenever the image is at least as wide as the mask; otherwise the
    // general pass may be needed.
    const bool fast = MakeTwoTaps(taps, two);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const float* values = rows.data() + static_cast<std::size_t>(kModelSide) * y;
        if (fast) {
            for (std::size_t x = 0; x < row.size(); ++x) {
                const float* v = values + two.first[x];
                // The second tap of a one-tap pixel has weight 0; it may lie past the row's
                // end only in the last column, where it reads the row's own last value.
                const float next = two.first[x] + 1 < kModelSide ? v[1] : v[0];
                // Adds in the same order as ResampleRow, starting from 0, so both branches give
                // the same bytes.
                row[x] = RoundToByte(0.0f + two.w0[x] * v[0] + two.w1[x] * next);
            }
        } else {
            ResampleRow(values, taps, 1, 1, width, row.data());
        }
        // Points at the fourth byte of the row's first pixel; steps of 4 then reach each alpha
        // value.
        std::uint8_t* alpha = pixels.data() + static_cast<std::size_t>(y) * width * 4 + 3;
        for (int x = 0; x < width; ++x) {
            // Alpha is only ever lowered to 0, so kept pixels retain any transparency they had,
            // and colour bytes stay as they are.
            if (row[static_cast<std::size_t>(x)] < 128)
                alpha[static_cast<std::size_t>(x) * 4] = 0;
        }
    }
}

BackgroundRemovalResult ComputeBackgroundMask(std::span<const std::uint8_t> pixels,
                                              std::uint32_t width, std::uint32_t height,
                                              const BackgroundRemovalFiles& files,
                                              std::vector<std::uint8_t>& mask) {
    const std::uint64_t bytes = std::uint64_t{width} * height * 4;
    if (pixels.empty() || width == 0 || height == 0 || pixels.size() < bytes ||
        width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        return {};
    }
    // A model that is not there is no fault of this computer: installing it brings the
    // feature back.
    if (!FileReadable(files.model))
        return {BackgroundRemovalStatus::ModelMissing, 0, files.model};
    const onnx::Api* api = onnx::LoadRuntime(files.runtime);
    if (!api)
        return Unsupported(texts::kRuntimeUnusable);

    std::vector<float> input;
    try {
        input = ModelInputTensor(ResampleChannels(pixels, static_cast<int>(width),
                                                  static_cast<int>(height), 4, 3, kModelSide,
                                                  kModelSide));
    } catch (const std::bad_alloc&) {
        return {BackgroundRemovalStatus::Failed, 0, {}};
    }

    onnx::ModelOutput output;
    try {
        onnx::ModelRun run;
        run.modelPath = files.model;
        run.inputName = kModelInputName;
        run.inputShape = {1, 3, kModelSide, kModelSide};
        run.input = input;
        run.outputName = kModelOutputName;
        output = onnx::RunModel(*api, run);
    } catch (const onnx::ModelError& error) {
        return ModelUnusable(0, error.what());
    } catch (const std::exception& error) {
        return Unsupported(0, error.what());
    } catch (...) {
        return Unsupported(texts::kUnknownFailure);
    }
    // A run that gives nothing back is the runtime's failure; an output of another kind or
    // size, or one without a usable value, is the model's.
    if (!output.present)
        return Unsupported(texts::kInvalidOutput);
    if (!output.isTensor || !output.isFloat || output.data.size() < kModelPixels ||
        !UsableMap(std::span<const float>(output.data).first(kModelPixels))) {
        return ModelUnusable(texts::kInvalidOutput);
    }
    try {
        mask = SaliencyMask(std::span<const float>(output.data).first(kModelPixels));
    } catch (const std::bad_alloc&) {
        return {BackgroundRemovalStatus::Failed, 0, {}};
    }
    return {BackgroundRemovalStatus::Removed, 0, {}};
}

BackgroundRemovalResult RemoveBackground(std::span<std::uint8_t> pixels, std::uint32_t width,
                                         std::uint32_t height,
                                         const BackgroundRemovalFiles& files) {
    std::vector<std::uint8_t> mask;
    BackgroundRemovalResult result = ComputeBackgroundMask(pixels, width, height, files, mask);
    // Anything but Removed goes back to the caller as it is, before a pixel has been touched.
    if (!result.Removed())
        return result;
    try {
        // A failed allocation in here happens before the first write, so Failed also means
        // unchanged pixels.
        ApplyMask(mask, pixels, static_cast<int>(width), static_cast<int>(height));
    } catch (const std::bad_alloc&) {
        return {BackgroundRemovalStatus::Failed, 0, {}};
    }
    return result;
}

}  // namespace halvorn
