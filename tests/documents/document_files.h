#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include "engine/process_parameters.h"

#include "tests/engine/test_files.h"

namespace halvorn::testing {

/// A fresh folder below the system temporary folder, removed when the test ends. The process
/// id is part of its name: ctest runs this suite twice in parallel (once under a comma-decimal
/// locale), and the two runs of one case must not share a folder.
class DocumentDir {
  public:
    DocumentDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "halvorn-doc-" + std::to_string(::getpid()) + "-" +
                           (info ? info->test_suite_name() : "t") + "-" +
                           (info ? info->name() : "x");
        for (auto& c : name) {
            if (c == '/')
                c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~DocumentDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    DocumentDir(const DocumentDir&) = delete;
    DocumentDir& operator=(const DocumentDir&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline const std::string kDocumentData = std::string(HALVORN_TEST_DATA_DIR) + "/documents/";

/// UTF-16 little-endian code units of a UTF-8 text (tests only use valid UTF-8).
inline std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = b;
        std::size_t n = 1;
        if (b >= 0xF0)
            cp = b & 0x07, n = 4;
        else if (b >= 0xE0)
            cp = b & 0x0F, n = 3;
        else if (b >= 0xC0)
            cp = b & 0x1F, n = 2;
        for (std::size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (text[i + k] & 0x3F);
        i += n;
        auto put = [&](std::uint32_t unit) {
            out.push_back(static_cast<std::uint8_t>(unit));
            out.push_back(static_cast<std::uint8_t>(unit >> 8));
        };
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

/// The UTF-8 text of UTF-16 little-endian code units (no byte-order mark expected).
inline std::string Utf16LeToUtf8(const std::uint8_t* data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        std::uint32_t cp = data[i] | (data[i + 1] << 8);
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < size) {
            const std::uint32_t low = data[i + 2] | (data[i + 3] << 8);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

/// The text of a document file the program wrote: checks for the mark FF FE and decodes.
inline std::string ReadWrittenText(const std::string& path) {
    const auto bytes = ReadAll(path);
    EXPECT_GE(bytes.size(), 2u);
    if (bytes.size() < 2)
        return {};
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    return Utf16LeToUtf8(bytes.data() + 2, bytes.size() - 2);
}

inline std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

/// Writes a UTF-8 text as a UTF-16 little-endian file with its byte-order mark.
inline void WriteUtf16File(const std::string& path, std::string_view text) {
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    const auto units = Utf8ToUtf16Le(text);
    bytes.insert(bytes.end(), units.begin(), units.end());
    WriteAll(path, bytes);
}

/// A record whose every byte differs from its neighbours, reserved and unused bytes included;
/// the library fixtures hold PatternedRecord(n) for small n.
inline ProcessParameters PatternedRecord(std::uint8_t seed = 3) {
    ParameterBytes bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    }
    return *ProcessParameters::FromBytes(bytes);
}

/// Copies a file of tests/data/documents into the folder and returns the copy's path.
inline std::string CopyFixture(const DocumentDir& dir, const std::string& name) {
    const std::string target = dir.File(name);
    std::filesystem::copy_file(kDocumentData + name, target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}

/// Lowers the file size limit for the scope, so that a write stops part way as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        lowered.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    bool Active() const { return active_; }

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};

}  // namespace halvorn::testing
