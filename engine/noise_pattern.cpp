#include "engine/noise_pattern.h"

#include <fstream>

#include "engine/bitmap_record.h"
#include "engine/byte_order.h"

namespace halvorn {

std::optional<NoisePattern> LoadNoisePattern(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ReportFileOpenError();
        return std::nullopt;
    }
    std::uint8_t head[kBmpHeaderBytes];
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() != static_cast<std::streamsize>(sizeof head))
        return std::nullopt;
    if (head[0] != 'B' || head[1] != 'M' || GetLe32(head + 10) != 1078 || GetLe16(head + 28) != 8) {
        return std::nullopt;
    }
    in.seekg(1078);
    NoisePattern pattern;
    in.read(reinterpret_cast<char*>(pattern.bytes.data()),
            static_cast<std::streamsize>(pattern.bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(pattern.bytes.size()))
        return std::nullopt;
    return pattern;
}

}  // namespace halvorn
