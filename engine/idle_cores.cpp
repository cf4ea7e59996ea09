#include "engine/idle_cores.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

namespace halvorn {

double IdleCores::Since(std::int64_t now) {
    if (taken_ != 0 && now - taken_ < kSpacing)
        return 0.0;
    std::vector<Sample> samples;
    if (!Read(samples))
        return -1.0;
    double idle = 0.0;
    if (taken_ != 0 && now - taken_ < kStale && samples.size() == last_.size()) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto total = static_cast<double>(samples[i].total - last_[i].total);
            if (total > 0.0)
                idle += static_cast<double>(samples[i].idle - last_[i].idle) / total;
        }
    }
    last_ = std::move(samples);
    taken_ = now;
    return idle;
}

bool IdleCores::Read(std::vector<Sample>& samples) {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return false;
    std::FILE* file = std::fopen("/proc/stat", "r");
    if (!file)
        return false;
    // Lines "cpuN user nice system idle iowait irq softirq steal ...", in hundredths of a
    // second, after the summary line "cpu ...".
    char line[512];
    while (std::fgets(line, sizeof(line), file)) {
        if (std::strncmp(line, "cpu", 3) != 0 ||
            std::isdigit(static_cast<unsigned char>(line[3])) == 0)
            continue;
        int cpu = -1;
        unsigned long long v[8] = {};
        if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1],
                        &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) != 9 ||
            cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed)) {
            continue;
        }
        Sample sample{v[3] + v[4], 0};
        for (const unsigned long long x : v)
            sample.total += x;
        samples.push_back(sample);
    }
    std::fclose(file);
    return !samples.empty();
#else
    (void)samples;
    return false;
#endif
}

}  // namespace halvorn
