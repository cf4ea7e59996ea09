#pragma once

// Helpers shared by the fuzz targets.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace halvorn::fuzz {

/// Writes the input into a file of this process's own scratch folder and returns its path.
/// The same name is reused for every input of one target and suffix.
std::string WriteInputFile(std::span<const std::uint8_t> data, std::string_view suffix);

/// This process's scratch folder, ending in "/"; created on first use, removed at exit.
const std::string& ScratchFolder();

inline std::string_view AsText(std::span<const std::uint8_t> data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

}  // namespace halvorn::fuzz

/// Every target defines the libFuzzer entry point.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
