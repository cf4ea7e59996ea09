#pragma once

#include <cstdint>
#include <vector>

namespace halvorn {

/// Idle time of the cores this program may run on (its affinity), from the system's counters.
/// Linux reads them from /proc/stat; elsewhere the system does not tell.
class IdleCores {
  public:
    /// Cores idle on average since the reading before, if that one is between 20 ms and 1 s
    /// old; 0 when it is younger (and it is kept for later) and 0 with a new reading to
    /// compare with next time when there is none or it is older. Negative when the system does
    /// not tell. `now` is a steady-clock time in nanoseconds.
    double Since(std::int64_t now);

  private:
    struct Sample {
        unsigned long long idle = 0;   ///< idle and waiting for input or output
        unsigned long long total = 0;  ///< all the core's time
    };
    // The counters advance in hundredths of a second: 20 ms holds two of them per core.
    static constexpr std::int64_t kSpacing = 20'000'000;
    static constexpr std::int64_t kStale = 1'000'000'000;

    static bool Read(std::vector<Sample>& samples);

    std::vector<Sample> last_;
    std::int64_t taken_ = 0;
};

}  // namespace halvorn
