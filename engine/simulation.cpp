#include "engine/simulation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "engine/parallel.h"

namespace halvorn {

namespace {

/// c' = clamp(integer part of ((c × w + (128 − w) × m) ÷ 128), 0, 255).
inline std::uint8_t Mark(int c, int w, int m) {
    const int v = (c * w + (128 - w) * m) / 128;
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

static_assert((kTextureSize & (kTextureSize - 1)) == 0, "the texture side is a power of two");

/// The 256 results of Mark for each (weight, mark channel) pair in use, made once per run.
/// Tables never move once made, so taps keep pointers to them.
class MarkTables {
  public:
    const std::uint8_t* Get(int w, int m) {
        const auto [it, added] = index_.try_emplace({w, m}, tables_.size());
        if (added) {
            std::array<std::uint8_t, 256>& table = tables_.emplace_back();
            for (int c = 0; c < 256; ++c)
                table[static_cast<std::size_t>(c)] = Mark(c, w, m);
        }
        return tables_[it->second].data();
    }

  private:
    std::map<std::pair<int, int>, std::size_t> index_;
    std::deque<std::array<std::uint8_t, 256>> tables_;
};

/// One pixel a dot changes: its offset and the new value of each channel (blue, green, red)
/// for each old value. Offsets whose weight is 128 change nothing and are left out.
struct Tap {
    int dx = 0;
    int dy = 0;
    const std::uint8_t* table[3] = {nullptr, nullptr, nullptr};
};
using Taps = std::vector<Tap>;

Taps MakeTaps(const DotWeights& weights, int reach, int markModel, Bgr mark, MarkTables& tables) {
    Taps taps;
    if (markModel != 1 && markModel != 2)
        return taps;
    const int m[3] = {markModel == 2 ? mark.blue : 0, markModel == 2 ? mark.green : 0,
                      markModel == 2 ? mark.red : 0};
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const int w =
                weights[static_cast<std::size_t>(dy + 2)][static_cast<std::size_t>(dx + 2)];
            if (w == 128)
                continue;
            Tap tap;
            tap.dx = dx;
            tap.dy = dy;
            for (int c = 0; c < 3; ++c)
                tap.table[c] = tables.Get(w, m[c]);
            taps.push_back(tap);
        }
    }
    return taps;
}

/// The taps of every firing level: index 255 for a full dot, L for an 8-bit level L; level 0
/// has none.
std::vector<Taps> LevelTaps(const DotModel& model, const ProcessParameters& params, bool grayLevels,
                            Bgr mark, MarkTables& tables) {
    std::vector<Taps> levels(256);
    levels[255] = MakeTaps(model.weights, model.reach, params.markModel, mark, tables);
    if (grayLevels) {
        for (int level = 1; level < 255; ++level) {
            const DotWeights w = WeightsForDarkness(model, model.darkness * level / 255.0);
            levels[static_cast<std::size_t>(level)] =
                MakeTaps(w, model.reach, params.markModel, mark, tables);
        }
    }
    return levels;
}

/// What every band of one rendering shares: the colours, the mark and the taps of each level.
class RenderPlan {
  public:
    RenderPlan(const BitmapRecord& engraved, const SurfaceTexture& texture,
               const ProcessParameters& params, const DotModel& model)
        : engraved(engraved),
          texture(texture),
          width(engraved.Width()),
          height(engraved.Height()),
          reach(model.reach) {
        colours = TextureColours(texture, params);
        const auto& m = params.markColours[0];
        mark = Bgr{m[2], m[1], m[0]};
        fireOnSet = params.polarity == 1;
        grayLevels = engraved.BitsPerPixel() == 8;
        levels = LevelTaps(model, params, grayLevels, mark, tables_);
        if (!grayLevels)
            MakeRowTables();
    }

    /// How many firing patterns the 2R + 1 dots of one row around a pixel have: bit i of a
    /// pattern tells whether the dot i − R columns along fires.
    int PatternCount() const { return 1 << (2 * reach + 1); }

    /*
     * A pixel receives the dots of rows y − R .. y + R in that order and, within a row, those
     * of columns x − R .. x + R in that order; each dot maps each channel through the table of
     * its offset from the pixel. So what one dot row does to a pixel depends only on which of
     * its 2R + 1 dots fire: the composed table of each pattern, per row k and channel, applied
     * row after row, gives the bytes of the dots applied one by one.
     */
    const std::uint8_t* RowTable(int k, int pattern) const {
        return rowTables_.data() +
               (static_cast<std::size_t>(k) * static_cast<std::size_t>(PatternCount()) +
                static_cast<std::size_t>(pattern)) *
                   768;
    }

    const BitmapRecord& engraved;
    const SurfaceTexture& texture;
    const int width;
    const int height;
    const int reach;
    std::array<Bgr, 256> colours{};
    Bgr mark{};
    bool fireOnSet = false;
    bool grayLevels = false;
    std::vector<Taps> levels;

  private:
    void MakeRowTables() {
        const int side = 2 * reach + 1;
        // The tap of each offset (dx, dy), or none where the dot leaves the pixel unchanged.
        std::array<const Tap*, 25> tapAt{};
        for (const Tap& tap : levels[255])
            tapAt[static_cast<std::size_t>((tap.dy + 2) * 5 + tap.dx + 2)] = &tap;
        rowTables_.resize(static_cast<std::size_t>(side) *
                          static_cast<std::size_t>(PatternCount()) * 768);
        for (int k = 0; k < side; ++k) {
            const int dy = reach - k;  // the pixel lies dy rows after the dots of row k
            for (int pattern = 0; pattern < PatternCount(); ++pattern) {
                std::uint8_t* table =
                    rowTables_.data() +
                    (static_cast<std::size_t>(k) * static_cast<std::size_t>(PatternCount()) +
                     static_cast<std::size_t>(pattern)) *
                        768;
                for (int c = 0; c < 3; ++c) {
                    for (int v = 0; v < 256; ++v) {
                        int value = v;
                        for (int i = 0; i < side; ++i) {
                            const Tap* tap =
                                (pattern >> i) & 1
                                    ? tapAt[static_cast<std::size_t>((dy + 2) * 5 + reach - i + 2)]
                                    : nullptr;
                            if (tap)
                                value = tap->table[c][value];
                        }
                        table[c * 256 + v] = static_cast<std::uint8_t>(value);
                    }
                }
            }
        }
    }

    MarkTables tables_;
    std::vector<std::uint8_t> rowTables_;
};

/// Where the rendered rows go: a record's rows (stored bottom row first) or a buffer of rows
/// top row first; Row(y) takes y from the top of the picture.
struct OutputRows {
    std::uint8_t* base = nullptr;
    std::size_t stride = 0;
    int height = 0;
    bool topDown = false;
    std::uint8_t* Row(int y) const {
        return base + static_cast<std::size_t>(topDown ? y : height - 1 - y) * stride;
    }
};

/// Renders one band of output rows with its own 2R + 1 working rows of surface colour.
class BandRenderer {
  public:
    BandRenderer(const RenderPlan& plan, const OutputRows& out)
        : plan_(plan),
          out_(out),
          rowCount_(2 * plan.reach + 1),
          rowBytes_(static_cast<std::size_t>(plan.width) * 3),
          rows_(rowBytes_ * static_cast<std::size_t>(rowCount_)) {}

    /*
     * Output rows [first, last). A pixel receives the dots of rows y − R .. y + R, so the band
     * applies dot rows first − R .. last − 1 + R in order, on surface rows from first − 2R on;
     * the rows above `first` it works on are never written out. Each pixel of the band thus
     * receives the same dots in the same order as in one pass over the whole image.
     */
    void Run(RowRange band) {
        if (!plan_.grayLevels) {
            if (plan_.reach == 1)
                RunBits<1>(band);
            else
                RunBits<2>(band);
            return;
        }
        const int r = plan_.reach;
        int loaded = std::max(0, band.first - 2 * r);
        for (int y = band.first - r; y < band.last + r; ++y) {
            for (; loaded < plan_.height && loaded <= y + r; ++loaded)
                LoadSurfaceRow(loaded);
            if (y >= 2 && y <= plan_.height - 3)
                ApplyDotRow(y);
            const int done = y - r;
            if (done >= band.first && done < band.last)
                Emit(done);
        }
    }

  private:
    /// Output rows [first, last) of a 1-bit engraving, each pixel on its own from the surface
    /// and the patterns of the dots around it (RenderPlan::RowTable).
    template <int r>
    void RunBits(RowRange band) {
        const int width = plan_.width;
        constexpr int side = 2 * r + 1;
        const auto w = static_cast<std::size_t>(width);
        // patterns_[row mod side][x]: which dots of that row fire around column x, as the
        // offset of that pattern's table within a row's tables.
        patterns_.assign(static_cast<std::size_t>(side + 1) * w, 0);
        const std::uint16_t* none = patterns_.data() + static_cast<std::size_t>(side) * w;
        const bool anyTaps = !plan_.levels[255].empty();
        // Dot rows first − R .. last − 1 + R, each loaded once, R rows ahead of its output row.
        for (int row = band.first - 2 * r; row < band.last; ++row) {
            const int ahead = row + r;
            if (ahead >= 0 && ahead < plan_.height)
                LoadPatterns(ahead);
            if (row < band.first)
                continue;
            std::uint8_t* out = out_.Row(row);
            const std::uint8_t* indices = plan_.texture.Row(row % kTextureSize);
            const std::uint16_t* p[side] = {};
            const std::uint8_t* tables[side] = {};
            for (int k = 0; k < side; ++k) {
                const int dotRow = row - r + k;
                p[k] = dotRow >= 0 && dotRow < plan_.height && anyTaps ? Patterns(dotRow) : none;
                tables[k] = plan_.RowTable(k, 0);
            }
            for (int x = 0; x < width; ++x, out += 3) {
                const Bgr& c = plan_.colours[indices[x & (kTextureSize - 1)]];
                unsigned any = 0;
                for (int k = 0; k < side; ++k)
                    any |= p[k][x];
                if (any == 0) {
                    out[0] = c.blue;
                    out[1] = c.green;
                    out[2] = c.red;
                    continue;
                }
                unsigned b = c.blue, g = c.green, red = c.red;
                for (int k = 0; k < side; ++k) {
                    const std::uint8_t* t = tables[k] + p[k][x];
                    b = t[b];
                    g = t[256 + g];
                    red = t[512 + red];
                }
                out[0] = static_cast<std::uint8_t>(b);
                out[1] = static_cast<std::uint8_t>(g);
                out[2] = static_cast<std::uint8_t>(red);
            }
        }
    }

    std::uint16_t* Patterns(int y) {
        const int side = 2 * plan_.reach + 1;
        return patterns_.data() +
               static_cast<std::size_t>(y % side) * static_cast<std::size_t>(plan_.width);
    }

    /// The firing patterns of dot row y: bit i of the pattern of column x tells whether the
    /// dot at column x − R + i fires; stored as the offset of the pattern's table. Dots fire
    /// on rows 2 .. height − 3 and columns R .. width − 1 − R only.
    void LoadPatterns(int y) {
        const int r = plan_.reach;
        const int width = plan_.width;
        std::uint16_t* pattern = Patterns(y);
        if (y < 2 || y > plan_.height - 3) {
            std::fill(pattern, pattern + width, std::uint16_t{0});
            return;
        }
        const std::uint8_t* row = plan_.engraved.Row(plan_.height - 1 - y);
        const auto fires = [&](int x) -> unsigned {
            if (x < r || x > width - 1 - r)
                return 0;
            const bool set = (row[x >> 3] >> (7 - (x & 7))) & 1;
            return set == plan_.fireOnSet ? 1u : 0u;
        };
        unsigned bits = 0;  // bit i: the dot at x − R + i
        for (int i = 0; i < 2 * r; ++i)
            bits |= fires(i - r) << (i + 1);
        for (int x = 0; x < width; ++x) {
            bits = (bits >> 1) | (fires(x + r) << (2 * r));
            pattern[x] = static_cast<std::uint16_t>(bits * 768);
        }
    }

    std::uint8_t* Working(int y) {
        return rows_.data() + static_cast<std::size_t>(y % rowCount_) * rowBytes_;
    }

    void LoadSurfaceRow(int y) {
        const std::uint8_t* indices = plan_.texture.Row(y % kTextureSize);
        std::uint8_t* p = Working(y);
        for (int x = 0; x < plan_.width; ++x, p += 3) {
            const Bgr& c = plan_.colours[indices[x % kTextureSize]];
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
        }
    }

    /// Firing level of engraved pixel x in a stored row: 0 (none) .. 255 (full dot).
    int Level(const std::uint8_t* row, int x) const {
        if (plan_.grayLevels)
            return plan_.fireOnSet ? row[x] : 255 - row[x];
        const bool set = (row[x >> 3] >> (7 - (x & 7))) & 1;
        return set == plan_.fireOnSet ? 255 : 0;
    }

    void ApplyDotRow(int y) {
        const int reach = plan_.reach;
        const int width = plan_.width;
        const std::uint8_t* row = plan_.engraved.Row(plan_.height - 1 - y);
        std::uint8_t* around[5] = {};
        for (int dy = -reach; dy <= reach; ++dy)
            around[dy + 2] = Working(y + dy);
        const std::uint8_t silent = plan_.fireOnSet ? 0x00 : 0xFF;
        for (int x = reach; x <= width - 1 - reach; ++x) {
            if (!plan_.grayLevels && (x & 7) == 0 && x + 8 <= width - reach) {
                // Eight bits that are all off: nothing fires in this byte.
                if (row[x >> 3] == silent) {
                    x += 7;
                    continue;
                }
            }
            const Taps& taps = plan_.levels[static_cast<std::size_t>(Level(row, x))];
            for (const Tap& tap : taps) {
                std::uint8_t* p = around[tap.dy + 2] + static_cast<std::size_t>(x + tap.dx) * 3;
                p[0] = tap.table[0][p[0]];
                p[1] = tap.table[1][p[1]];
                p[2] = tap.table[2][p[2]];
            }
        }
    }

    /// Every row is written as it stands, the last ones included: a surface where no dot
    /// reaches, and the marks of the dots that do.
    void Emit(int y) { std::memcpy(out_.Row(y), Working(y), rowBytes_); }

    const RenderPlan& plan_;
    const OutputRows& out_;
    const int rowCount_;
    const std::size_t rowBytes_;
    std::vector<std::uint8_t> rows_;
    std::vector<std::uint16_t> patterns_;
};

bool UsableEngraved(const BitmapRecord& engraved) {
    const int bpp = engraved.BitsPerPixel();
    return (bpp == 1 || bpp == 8) && engraved.Width() > 0 && engraved.Height() > 0 &&
           engraved.stride >= BmpStride(static_cast<std::uint32_t>(engraved.Width()),
                                        static_cast<std::uint32_t>(bpp)) &&
           engraved.pixels.size() >= engraved.ImageBytes();
}

void RenderRows(const BitmapRecord& engraved, const SurfaceTexture& texture,
                const ProcessParameters& params, const DotModel& model, const OutputRows& rows) {
    const RenderPlan plan(engraved, texture, params, model);
    // Bands overlap by 2R rows of surface work; each writes only its own output rows.
    ForEachBand(engraved.Height(), 16, [&](RowRange band) { BandRenderer(plan, rows).Run(band); });
}

}  // namespace

bool RenderSimulation(const BitmapRecord& engraved, const SurfaceTexture& texture,
                      const ProcessParameters& params, const DotModel& model, BitmapRecord& out) {
    if (!UsableEngraved(engraved) || (model.reach != 1 && model.reach != 2))
        return false;
    BitmapRecord result;
    const float dpi = static_cast<float>(engraved.DpiX());
    if (!result.Init(engraved.Width(), engraved.Height(), 24, dpi, dpi) || !result.AllocatePixels())
        return false;
    RenderRows(engraved, texture, params, model,
               OutputRows{result.pixels.data(), result.stride, engraved.Height(), false});
    out = std::move(result);
    return true;
}

bool Simulate(const BitmapRecord& engraved, const ProcessParameters& params,
              const SurfaceSources& sources, BitmapRecord& out) {
    if (!UsableEngraved(engraved))
        return false;
    const SurfaceTexture texture = MakeSurface(params, sources);
    const DotModel model = ComputeDotModel(params, AverageSurfaceColour(texture));
    return RenderSimulation(engraved, texture, params, model, out);
}

bool SimulateTopDown(const BitmapRecord& engraved, const ProcessParameters& params,
                     const SurfaceSources& sources, std::vector<std::uint8_t>& out) {
    if (!UsableEngraved(engraved))
        return false;
    const SurfaceTexture texture = MakeSurface(params, sources);
    const DotModel model = ComputeDotModel(params, AverageSurfaceColour(texture));
    if (model.reach != 1 && model.reach != 2)
        return false;
    BitmapRecord layout;
    const float dpi = static_cast<float>(engraved.DpiX());
    if (!layout.Init(engraved.Width(), engraved.Height(), 24, dpi, dpi))
        return false;
    // Rendering writes every pixel of every row: a buffer of the right size is not cleared
    // first, only its row padding is set to zero.
    const auto bytes = static_cast<std::size_t>(layout.ImageBytes());
    if (out.size() != bytes)
        out.assign(bytes, 0);
    RenderRows(engraved, texture, params, model,
               OutputRows{out.data(), layout.stride, engraved.Height(), true});
    const std::size_t used = static_cast<std::size_t>(engraved.Width()) * 3;
    for (int y = 0; y < engraved.Height(); ++y) {
        std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * layout.stride;
        std::fill(row + used, row + layout.stride, std::uint8_t{0});
    }
    return true;
}

}  // namespace halvorn
