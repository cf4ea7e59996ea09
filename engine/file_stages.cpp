#include "engine/file_stages.h"

#include <filesystem>
#include <initializer_list>
#include <vector>

#include "engine/edges.h"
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

}  // namespace

bool FileHoldsAllRows(const BitmapRecord& image) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(image.path, ec);
    if (ec)
        return false;
    return size >= image.fileHeader.pixelOffset + image.ImageBytes();
}

bool EnhanceEdgesFile(BitmapRecord& input, BitmapRecord& output, int n, float s) {
    if (!IsGray(input) || !IsGray(output) || !SameSize(input, output))
        return false;
    OpenStreams streams{&input, &output};
    bool ok = streams.Ok();
    if (ok) {
        StreamRowSource source(input);
        StreamRowSink sink(output);
        ok = EnhanceEdgesRows(source, sink, input.Width(), input.Height(), n, s,
                              RowRange{0, input.Height()});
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

bool ThresholdFile(BitmapRecord& gray, BitmapRecord& bits, int level) {
    if (!IsGray(gray) || bits.BitsPerPixel() != 1 || !SameSize(gray, bits))
        return false;
    OpenStreams streams{&gray, &bits};
    bool ok = streams.Ok();
    std::vector<std::uint8_t> in(gray.stride);
    std::vector<std::uint8_t> out(bits.stride, 0);
    for (int r = 0; ok && r < gray.Height(); ++r) {
        ok = gray.ReadRow(r, in.data());
        if (ok) {
            ThresholdRow(in.data(), gray.Width(), level, out.data());
            ok = bits.WriteRow(r, out.data());
        }
    }
    return Finish(streams, ok, {&bits});
}

bool MixThresholdFile(BitmapRecord& gray, BitmapRecord& screened, BitmapRecord& bits, int w,
                      int level) {
    if (!IsGray(gray) || !IsGray(screened) || bits.BitsPerPixel() != 1 ||
        !SameSize(gray, screened) || !SameSize(gray, bits)) {
        return false;
    }
    OpenStreams streams{&gray, &screened, &bits};
    bool ok = streams.Ok();
    std::vector<std::uint8_t> g(gray.stride);
    std::vector<std::uint8_t> sc(screened.stride);
    std::vector<std::uint8_t> out(bits.stride, 0);
    for (int r = 0; ok && r < gray.Height(); ++r) {
        ok = gray.ReadRow(r, g.data()) && screened.ReadRow(r, sc.data());
        if (ok) {
            MixThresholdRow(g.data(), sc.data(), gray.Width(), w, level, out.data());
            ok = bits.WriteRow(r, out.data());
        }
    }
    return Finish(streams, ok, {&bits});
}

bool MixFile(BitmapRecord& gray, BitmapRecord& screened, int w) {
    if (!IsGray(gray) || !IsGray(screened) || !SameSize(gray, screened))
        return false;
    OpenStreams streams{&gray, &screened};
    bool ok = streams.Ok();
    std::vector<std::uint8_t> g(gray.stride);
    std::vector<std::uint8_t> sc(screened.stride);
    for (int r = 0; ok && r < gray.Height(); ++r) {
        ok = gray.ReadRow(r, g.data()) && screened.ReadRow(r, sc.data());
        if (ok) {
            MixRow(g.data(), sc.data(), gray.Width(), w);
            ok = screened.WriteRow(r, sc.data());
        }
    }
    return Finish(streams, ok, {&screened});
}

bool InvertFile(BitmapRecord& image) {
    if (!image.ReadHeader())
        return false;
    const int bpp = image.BitsPerPixel();
    if (bpp != 1 && bpp != 8)
        return false;
    OpenStreams streams{&image};
    bool ok = streams.Ok();
    std::vector<std::uint8_t> row(image.stride);
    for (int r = 0; ok && r < image.Height(); ++r) {
        ok = image.ReadRow(r, row.data());
        if (!ok)
            break;
        if (bpp == 1) {
            InvertBits(row.data(), image.Width(), 1);
        } else {
            for (int x = 0; x < image.Width(); ++x)
                row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(255 - row[x]);
        }
        ok = image.WriteRow(r, row.data());
    }
    return Finish(streams, ok, {&image});
}

}  // namespace halvorn
