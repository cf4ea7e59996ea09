#include "tools/noise_pattern/void_and_cluster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

/*
 * Void-and-cluster threshold map, on a torus.
 *
 * The "energy" of a pixel is the sum, over all set pixels, of a Gaussian of their toroidal
 * distance (sigma 1.5, truncated at 8 pixels, scaled to integers so that every sum is exact
 * and the result does not depend on floating-point evaluation order). The tightest cluster is
 * the set pixel of highest energy, the largest void the clear pixel of lowest energy; ties go
 * to the lowest index.
 *
 * 1. Prototype: a seeded random 10 % of the pixels, relaxed by moving the tightest cluster
 *    into the largest void until the pixel removed is the one the void search picks again.
 * 2. Ranks below the prototype's count: remove tightest clusters from a copy of the prototype,
 *    counting down. Once few points are left, most of them lie farther apart than the kernel's
 *    reach and would tie at the same energy (the tie rule would then favour one part of the
 *    tile); from there on the energies are summed over the whole torus in double precision,
 *    with the same Gaussian, point against point.
 * 3. Ranks from the prototype's count up: insert into the largest void, counting up. Beyond
 *    half filling the method is usually described with the roles swapped, removing the
 *    tightest cluster of clear pixels; on a torus the clear pixels' energy is the constant kernel
 * total minus the set pixels' energy, so that is the same pixel as the largest void and one rule
 * serves both.
 *
 * Toggling a pixel updates the energies in its 17 × 17 window and the per-row extremes of the
 * 17 rows it touches, so each step costs about 17 rows of work instead of a full scan.
 */

namespace halvorn::tools {

namespace {

constexpr int kRadius = 8;
constexpr double kSigma = 1.5;
constexpr double kScale = 1 << 20;
/// Below this many set pixels the removal works on exact whole-torus energies.
constexpr int kSparsePoints = 2048;

class EnergyField {
  public:
    explicit EnergyField(int size)
        : size_(size),
          mask_(size - 1),
          set_(static_cast<std::size_t>(size) * size, 0),
          energy_(static_cast<std::size_t>(size) * size, 0),
          rowCluster_(size),
          rowVoid_(size) {
        const int side = 2 * kRadius + 1;
        kernel_.resize(static_cast<std::size_t>(side) * side);
        for (int dy = -kRadius; dy <= kRadius; ++dy) {
            for (int dx = -kRadius; dx <= kRadius; ++dx) {
                const double g = std::exp(-(dx * dx + dy * dy) / (2.0 * kSigma * kSigma));
                kernel_[static_cast<std::size_t>((dy + kRadius) * side + dx + kRadius)] =
                    static_cast<std::int32_t>(std::lround(g * kScale));
            }
        }
        for (int r = 0; r < size_; ++r)
            RefreshRow(r);
    }

    bool IsSet(int index) const { return set_[static_cast<std::size_t>(index)] != 0; }
    int Size() const { return size_; }
    int Count() const { return count_; }

    void Toggle(int index) {
        const int px = index & mask_;
        const int py = index / size_;
        const bool wasSet = IsSet(index);
        set_[static_cast<std::size_t>(index)] = wasSet ? 0 : 1;
        count_ += wasSet ? -1 : 1;
        const int sign = wasSet ? -1 : 1;
        const int side = 2 * kRadius + 1;
        for (int dy = -kRadius; dy <= kRadius; ++dy) {
            const int row = (py + dy) & mask_;
            std::int32_t* e = energy_.data() + static_cast<std::size_t>(row) * size_;
            const std::int32_t* k =
                kernel_.data() + static_cast<std::size_t>((dy + kRadius) * side + kRadius);
            for (int dx = -kRadius; dx <= kRadius; ++dx)
                e[(px + dx) & mask_] += sign * k[dx];
        }
        for (int dy = -kRadius; dy <= kRadius; ++dy)
            RefreshRow((py + dy) & mask_);
    }

    /// The set pixel of highest energy, or −1 when none is set.
    int TightestCluster() const {
        int best = -1;
        std::int32_t bestEnergy = std::numeric_limits<std::int32_t>::min();
        for (const Extreme& e : rowCluster_) {
            if (e.index >= 0 && (best < 0 || e.energy > bestEnergy)) {
                best = e.index;
                bestEnergy = e.energy;
            }
        }
        return best;
    }
    /// The clear pixel of lowest energy, or −1 when all are set.
    int LargestVoid() const {
        int best = -1;
        std::int32_t bestEnergy = std::numeric_limits<std::int32_t>::max();
        for (const Extreme& e : rowVoid_) {
            if (e.index >= 0 && (best < 0 || e.energy < bestEnergy)) {
                best = e.index;
                bestEnergy = e.energy;
            }
        }
        return best;
    }

  private:
    struct Extreme {
        int index = -1;
        std::int32_t energy = 0;
    };

    void RefreshRow(int row) {
        Extreme cluster;
        Extreme hole;
        const int base = row * size_;
        for (int x = 0; x < size_; ++x) {
            const int i = base + x;
            const std::int32_t e = energy_[static_cast<std::size_t>(i)];
            if (IsSet(i)) {
                if (cluster.index < 0 || e > cluster.energy)
                    cluster = Extreme{i, e};
            } else if (hole.index < 0 || e < hole.energy) {
                hole = Extreme{i, e};
            }
        }
        rowCluster_[static_cast<std::size_t>(row)] = cluster;
        rowVoid_[static_cast<std::size_t>(row)] = hole;
    }

    int size_;
    int mask_;
    int count_ = 0;
    std::vector<std::uint8_t> set_;
    std::vector<std::int32_t> energy_;
    std::vector<std::int32_t> kernel_;
    std::vector<Extreme> rowCluster_;
    std::vector<Extreme> rowVoid_;
};

/// Ranks count − 1 down to 0 for the set pixels of `field`, removing the tightest cluster
/// each time, with energies summed over all pairs on the torus.
void RankSparse(const EnergyField& field, int count, std::vector<std::uint32_t>& ranks) {
    const int size = field.Size();
    std::vector<int> points;
    for (int i = 0; i < size * size; ++i) {
        if (field.IsSet(i))
            points.push_back(i);
    }
    auto weight = [size](int a, int b) {
        int dx = std::abs(a % size - b % size);
        int dy = std::abs(a / size - b / size);
        dx = std::min(dx, size - dx);
        dy = std::min(dy, size - dy);
        return std::exp(-(dx * dx + dy * dy) / (2.0 * kSigma * kSigma));
    };
    std::vector<double> energy(points.size(), 0.0);
    for (std::size_t a = 0; a < points.size(); ++a) {
        for (std::size_t b = 0; b < points.size(); ++b) {
            if (a != b)
                energy[a] += weight(points[a], points[b]);
        }
    }
    std::vector<bool> alive(points.size(), true);
    for (int rank = count - 1; rank >= 0; --rank) {
        std::size_t best = points.size();
        for (std::size_t a = 0; a < points.size(); ++a) {
            if (alive[a] && (best == points.size() || energy[a] > energy[best]))
                best = a;
        }
        alive[best] = false;
        ranks[static_cast<std::size_t>(points[best])] = static_cast<std::uint32_t>(rank);
        for (std::size_t a = 0; a < points.size(); ++a) {
            if (alive[a])
                energy[a] -= weight(points[a], points[best]);
        }
    }
}

}  // namespace

std::vector<std::uint32_t> VoidAndClusterRanks(int size, std::uint32_t seed) {
    const int total = size * size;
    EnergyField field(size);

    // 1. Seeded random prototype, then relaxation.
    std::mt19937 random(seed);
    const int initial = total / 10;
    while (field.Count() < initial) {
        const int index = static_cast<int>(random() % static_cast<std::uint32_t>(total));
        if (!field.IsSet(index))
            field.Toggle(index);
    }
    for (int guard = 0; guard < 4 * total; ++guard) {
        const int cluster = field.TightestCluster();
        field.Toggle(cluster);
        const int hole = field.LargestVoid();
        field.Toggle(hole);
        if (hole == cluster)
            break;
    }

    std::vector<std::uint32_t> ranks(static_cast<std::size_t>(total), 0);
    const EnergyField prototype = field;

    // 2. Ranks below the prototype's count.
    const int sparse = std::min(kSparsePoints, total / 32);
    while (field.Count() > sparse) {
        const int cluster = field.TightestCluster();
        field.Toggle(cluster);
        ranks[static_cast<std::size_t>(cluster)] = static_cast<std::uint32_t>(field.Count());
    }
    RankSparse(field, field.Count(), ranks);

    // 3. Ranks from the prototype's count up.
    field = prototype;
    for (int rank = field.Count(); rank < total; ++rank) {
        const int hole = field.LargestVoid();
        field.Toggle(hole);
        ranks[static_cast<std::size_t>(hole)] = static_cast<std::uint32_t>(rank);
    }
    return ranks;
}

std::vector<std::uint8_t> RanksToBytes(const std::vector<std::uint32_t>& ranks) {
    std::vector<std::uint8_t> bytes(ranks.size());
    const std::uint64_t total = ranks.size();
    for (std::size_t i = 0; i < ranks.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(std::uint64_t{ranks[i]} * 256 / total);
    return bytes;
}

}  // namespace halvorn::tools
