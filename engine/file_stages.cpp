#include "engine/file_stages.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "engine/edges.h"
#include "engine/parallel.h"
#include "engine/row_stream.h"
#include "engine/threshold.h"

namespace halvorn {

namespace {

/// Opens the streams of a set of records and closes them all when it goes out of scope.
class OpenStreams {
  public:
    OpenStreams(std::initializer_list<BitmapRecord*> records) : records_(records) {
        for (BitmapRecord* r : records_) {
            if (!r->OpenStream()) {
                ok_ = false;
                break;
            }
        }
    }
    ~OpenStreams() { Close(); }
    OpenStreams(const OpenStreams&) = delete;
    OpenStreams& operator=(const OpenStreams&) = delete;
    bool Ok() const { return ok_; }
    void Close() {
        for (BitmapRecord* r : records_)
            r->CloseStream();
        records_.clear();
    }

  private:
    std::vector<BitmapRecord*> records_;
    bool ok_ = true;
};

bool SameSize(const BitmapRecord& a, const BitmapRecord& b) {
    return a.Width() == b.Width() && a.Height() == b.Height();
}

bool IsGray(const BitmapRecord& r) {
    return r.BitsPerPixel() == 8 && r.Width() > 0 && r.Height() > 0;
}

/// Closes the streams, then checks that every written file holds all its rows.
bool Finish(OpenStreams& streams, bool ok, std::initializer_list<const BitmapRecord*> written) {
    streams.Close();
    if (!ok)
        return false;
    for (const BitmapRecord* r : written) {
        if (!FileHoldsAllRows(*r))
            return false;
    }
    return true;
}

std::atomic<std::size_t> blockBytes{std::size_t{8} << 20};

/// Rows per block for rows of `stride` bytes: the budget's worth, at least `minimum`.
int BlockRows(std::uint32_t stride, int minimum, int height) {
    const auto byBudget = static_cast<int>(blockBytes.load() / std::max<std::uint32_t>(1, stride));
    return std::clamp(std::max(byBudget, minimum), 1, std::max(1, height));
}

/*
 * Row-wise stages over files: blocks of rows are read in one go, their rows computed in bands
 * on the engine's threads, and written in one go. Only two or three blocks are in memory.
 * `row(r, inputs…, output)` computes stored row r from the rows of the block buffers.
 */
template <typename RowFn>
bool RowBlocks(std::initializer_list<BitmapRecord*> inputs, BitmapRecord& output, RowFn row) {
    const int height = output.Height();
    std::uint32_t widest = output.stride;
    for (const BitmapRecord* in : inputs)
        widest = std::max(widest, in->stride);
    const int blockRows = BlockRows(widest, 1, height);
    std::vector<std::vector<std::uint8_t>> in(inputs.size());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(blockRows) * output.stride, 0);
    for (int first = 0; first < height; first += blockRows) {
        const int count = std::min(blockRows, height - first);
        std::size_t i = 0;
        for (BitmapRecord* record : inputs) {
            in[i].resize(static_cast<std::size_t>(count) * record->stride);
            if (!record->ReadRows(first, count, in[i].data()))
                return false;
            ++i;
        }
        ForEachBand(count, 1, [&](RowRange band) {
            for (int r = band.first; r < band.last; ++r)
                row(r, in, out.data() + static_cast<std::size_t>(r) * output.stride);
        });
        if (!output.WriteRows(first, count, out.data()))
            return false;
    }
    return true;
}

}  // namespace

void SetFileBlockBytes(std::size_t bytes) {
    blockBytes.store(std::max<std::size_t>(1, bytes));
}

bool FileHoldsAllRows(const BitmapRecord& image) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(image.path, ec);
    if (ec)
        return false;
    return size >= image.fileHeader.pixelOffset + image.ImageBytes();
}

bool EnhanceEdgesFile(BitmapRecord& input, BitmapRecord& output, const EdgeArguments& args) {
    const int n = args.box;
    if (!IsGray(input) || !IsGray(output) || !SameSize(input, output))
        return false;
    if (n < 3 || n % 2 == 0)
        return false;
    OpenStreams streams{&input, &output};
    bool ok = streams.Ok();
    // Blocks of output rows with the n ÷ 2 rows above and below them that their band sums
    // need; inside a block, bands of at least n rows on the engine's threads.
    const int height = input.Height();
    const int c = n / 2;
    const int blockRows = BlockRows(input.stride, 4 * n, height);
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(blockRows) * output.stride, 0);
    for (int first = 0; ok && first < height; first += blockRows) {
        const int last = std::min(height, first + blockRows);
        const int lo = std::max(0, first - c);
        const int hi = std::min(height, last + c);
        in.resize(static_cast<std::size_t>(hi - lo) * input.stride);
        ok = input.ReadRows(lo, hi - lo, in.data());
        if (!ok)
            break;
        std::atomic<bool> bandsOk{true};
        ForEachBand(last - first, n, [&](RowRange band) {
            BlockRowSource source(in.data(), input.stride, lo, hi);
            BlockRowSink sink(out.data(), output.stride, first);
            if (!EnhanceEdgesRows(source, sink, input.Width(), height, args,
                                  RowRange{first + band.first, first + band.last})) {
                bandsOk.store(false);
            }
        });
        ok = bandsOk.load() && output.WriteRows(first, last - first, out.data());
    }
    return Finish(streams, ok, {&output});
}

bool ScreenFile(BitmapRecord& input, BitmapRecord& output, DiffusionFactors factors,
                const ScreenThresholds& thresholds) {
    if (!IsGray(input) || !IsGray(output) || !SameSize(input, output))
        return false;
    OpenStreams streams{&input, &output};
    bool ok = streams.Ok();
    if (ok) {
        StreamRowSource source(input);
        StreamRowSink sink(output);
        ok = ScreenRows(source, sink, input.Width(), input.Height(), factors, thresholds);
    }
    return Finish(streams, ok, {&output});
}

bool ThresholdFile(BitmapRecord& gray, BitmapRecord& bits, const ThresholdArguments& args) {
    if (!IsGray(gray) || bits.BitsPerPixel() != 1 || !SameSize(gray, bits))
        return false;
    OpenStreams streams{&gray, &bits};
    const int width = gray.Width();
    const std::size_t stride = gray.stride;
    const bool ok = streams.Ok() && RowBlocks({&gray}, bits, [&](int r, const auto& in, auto* out) {
                        ThresholdRow(in[0].data() + static_cast<std::size_t>(r) * stride, width,
                                     args.level, out);
                    });
    return Finish(streams, ok, {&bits});
}

bool MixThresholdFile(BitmapRecord& gray, BitmapRecord& screened, BitmapRecord& bits,
                      const ThresholdArguments& args) {
    if (!IsGray(gray) || !IsGray(screened) || bits.BitsPerPixel() != 1 ||
        !SameSize(gray, screened) || !SameSize(gray, bits)) {
        return false;
    }
    OpenStreams streams{&gray, &screened, &bits};
    const int width = gray.Width();
    const std::size_t g = gray.stride;
    const std::size_t sc = screened.stride;
    const bool ok =
        streams.Ok() && RowBlocks({&gray, &screened}, bits, [&](int r, const auto& in, auto* out) {
            MixThresholdRow(in[0].data() + static_cast<std::size_t>(r) * g,
                            in[1].data() + static_cast<std::size_t>(r) * sc, width, args.mixWeight,
                            args.level, out);
        });
    return Finish(streams, ok, {&bits});
}

bool MixFile(BitmapRecord& gray, BitmapRecord& screened, const ThresholdArguments& args) {
    if (!IsGray(gray) || !IsGray(screened) || !SameSize(gray, screened))
        return false;
    OpenStreams streams{&gray, &screened};
    const int width = gray.Width();
    const std::size_t g = gray.stride;
    const std::size_t sc = screened.stride;
    const bool ok =
        streams.Ok() &&
        RowBlocks({&gray, &screened}, screened, [&](int r, const auto& in, auto* out) {
            std::memcpy(out, in[1].data() + static_cast<std::size_t>(r) * sc, sc);
            MixRow(in[0].data() + static_cast<std::size_t>(r) * g, out, width, args.mixWeight);
        });
    return Finish(streams, ok, {&screened});
}

bool InvertFile(BitmapRecord& image) {
    if (!image.ReadHeader())
        return false;
    const int bpp = image.BitsPerPixel();
    if (bpp != 1 && bpp != 8)
        return false;
    OpenStreams streams{&image};
    const int width = image.Width();
    const std::size_t stride = image.stride;
    const bool ok =
        streams.Ok() && RowBlocks({&image}, image, [&](int r, const auto& in, auto* out) {
            std::memcpy(out, in[0].data() + static_cast<std::size_t>(r) * stride, stride);
            if (bpp == 1) {
                InvertBits(out, width, 1);
            } else {
                for (int x = 0; x < width; ++x)
                    out[x] = static_cast<std::uint8_t>(255 - out[x]);
            }
        });
    return Finish(streams, ok, {&image});
}

}  // namespace halvorn
