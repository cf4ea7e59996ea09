/*
 * Writes and reads whole files byte for byte, back-dates a file's last write and builds long
 * strings for the tests that include it.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/engine/test_files.h"

namespace halvorn::testing {

inline void WriteText(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A fatal assertion leaves only this function, so after a failed write the calling test
    // carries on, though it is marked as failed.
    ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened gives an empty string, as an empty file does.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Sets the file's last-write time `age` before now.
inline void SetAge(const std::string& path, std::chrono::seconds age) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
}

/// `count` copies of `piece`.
inline std::string Repeat(const std::string& piece, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

}  // namespace halvorn::testing
