#include "engine/process_parameters.h"

#include <cmath>
#include <type_traits>

#include "engine/byte_order.h"

namespace halvorn {

namespace {

template <class T>
void Store(std::uint8_t* at, const T& v) {
    if constexpr (std::is_same_v<T, float>) {
        PutLeF32(at, v);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        PutLe32(at, static_cast<std::uint32_t>(v));
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        *at = v;
    } else {
        for (const auto& e : v) {
            Store(at, e);
            at += StoredWidth(e);
        }
    }
}

template <class T>
void Load(const std::uint8_t* at, T& v) {
    if constexpr (std::is_same_v<T, float>) {
        v = GetLeF32(at);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        v = static_cast<std::int32_t>(GetLe32(at));
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        v = *at;
    } else {
        for (auto& e : v) {
            Load(at, e);
            at += StoredWidth(e);
        }
    }
}

template <class T>
bool Equal(const T& a, const T& b) {
    if constexpr (std::is_arithmetic_v<T>) {
        return a == b;  // floats as numbers: NaN never equal, -0 == 0
    } else {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!Equal(a[i], b[i]))
                return false;
        }
        return true;
    }
}

bool TakesNoPartInComparison(std::string_view name) {
    return name == "machineDpi" || name == "imageDpiX" || name == "imageDpiY" ||
           name.starts_with("unused");
}

struct Pair {
    float energy;
    float value;
};

}  // namespace

ParameterBytes ProcessParameters::ToBytes() const {
    ParameterBytes bytes{};
    VisitFields([&](std::string_view, std::size_t offset, auto member) {
        Store(bytes.data() + offset, this->*member);
    });
    return bytes;
}

std::optional<ProcessParameters> ProcessParameters::FromBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kProcessParametersBytes)
        return std::nullopt;
    ProcessParameters p;
    VisitFields([&](std::string_view, std::size_t offset, auto member) {
        Load(bytes.data() + offset, p.*member);
    });
    return p;
}

float Energy(float powerPercent, float watts, float maxSpeed, float speedPercent) {
    return powerPercent * watts / (maxSpeed * 500.0f * speedPercent);
}

ResponseResult MaterialResponse(const ProcessParameters& p, float energy) {
    const auto& table = p.responseTable;
    const float base = table[0];
    ResponseResult result{base, p.spotTable[0]};
    if (p.responseCount <= 1)
        return result;
    const int pairCount = std::min((p.responseCount - 1) / 2, 5);

    Pair pairs[5];
    int n = 0;
    for (int k = 0; k < pairCount; ++k) {
        const float power = table[static_cast<std::size_t>(1 + 2 * k)];
        const float dark = table[static_cast<std::size_t>(2 + 2 * k)];
        if (!(power > 0.0f))
            continue;
        const float e = power * p.refWatts / (p.refMaxSpeed * 500.0f * p.refSpeedPercent);
        pairs[n++] = Pair{e, dark / power * base};
    }
    if (n == 0)
        return result;

    if (energy <= pairs[0].energy) {
        result.darkness = pairs[0].value;
    } else if (energy >= pairs[n - 1].energy) {
        result.darkness = pairs[n - 1].value;
    } else {
        int i = 1;
        while (i < n - 1 && !(energy <= pairs[i].energy))
            ++i;
        const Pair& lo = pairs[i - 1];
        const Pair& hi = pairs[i];
        const float m = (hi.value - lo.value) / (hi.energy - lo.energy);
        result.darkness = lo.value - m * lo.energy + m * energy;
    }
    return result;
}

std::int32_t MidtoneOnCommit(std::int32_t black, std::int32_t white, float gamma) {
    const double g = gamma > 0.0f ? gamma : 1.0;
    const double mid = std::trunc((double(black) + double(white)) * 0.5 + 0.5);
    return static_cast<std::int32_t>(
        std::round(mid + std::log(g) * (mid - black) / std::log(10.0)));
}

std::int32_t MidtoneAfterDefaults(std::int32_t black, std::int32_t white, float gamma) {
    const float g = gamma > 0.0f ? gamma : 1.0f;
    const float mid = std::trunc((float(black) + float(white)) * 0.5f + 0.5f);
    const float ln10 = std::log(10.0f);
    return static_cast<std::int32_t>(mid + std::log(g) * (mid - float(black)) / ln10);
}

std::int32_t MidtoneAfterAutoLevels(std::int32_t black, std::int32_t white, float gamma) {
    const double g = gamma > 0.0f ? gamma : 1.0;
    return static_cast<std::int32_t>(std::pow(0.5, 1.0 / g) * (white - black) + black);
}

bool SameProcessing(const ProcessParameters& a, const ProcessParameters& b) {
    bool same = true;
    VisitFields([&](std::string_view name, std::size_t, auto member) {
        if (!TakesNoPartInComparison(name) && !Equal(a.*member, b.*member))
            same = false;
    });
    return same;
}

}  // namespace halvorn
