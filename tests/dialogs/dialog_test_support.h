#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "documents/material_record.h"
#include "documents/parameter_block.h"
#include "engine/process_parameters.h"

namespace halvorn::testing {

/// A fresh folder below the system temporary folder, removed with the object. Its path ends
/// with "/".
class TempFolder {
  public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("halvorn-dialogs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path() const { return path_.string() + "/"; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A material picture as the simulation reads it: 8-bit, 512 x 512, palette entry i the colour
/// (i, 255 - i, i / 2) (blue, green, red) and index (x + y) mod 256 at column x of row y.
inline void WriteMaterialPicture(const std::string& path) {
    constexpr std::uint32_t kOffset = 1078;
    constexpr std::uint32_t kPixels = 512 * 512;
    std::vector<std::uint8_t> file(kOffset + kPixels, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, kOffset + kPixels);
    put32(10, kOffset);
    put32(14, 40);
    put32(18, 512);
    put32(22, 512);
    file[26] = 1;
    file[28] = 8;
    put32(34, kPixels);
    put32(38, 9840);
    put32(42, 9840);
    for (int i = 0; i < 256; ++i) {
        file[54 + 4 * i] = static_cast<std::uint8_t>(i);
        file[55 + 4 * i] = static_cast<std::uint8_t>(255 - i);
        file[56 + 4 * i] = static_cast<std::uint8_t>(i / 2);
    }
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            file[kOffset + static_cast<std::size_t>(y) * 512 + x] =
                static_cast<std::uint8_t>((x + y) % 256);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

/// One MATERIAL element of a library.
struct LibraryMaterial {
    std::string type;
    std::string name;
    bool isDefault = false;
    std::string image;
    int imageType = 0;
    std::string colour;
    std::string data;  ///< base64 parameters, may be empty
};

/// A material library holding `materials`, each under its own MATERIAL-TYPE element.
inline std::string MaterialLibraryText(const std::vector<LibraryMaterial>& materials) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LIBRARY>\n";
    for (const LibraryMaterial& m : materials) {
        xml += "<MATERIAL-TYPE NAME=\"" + m.type + "\"><MATERIAL NAME=\"" + m.name +
               "\" DEFAULT=\"" + (m.isDefault ? "1" : "0") + "\" IMAGE=\"" + m.image +
               "\" VERSION=\"1\" IMAGETYPE=\"" + std::to_string(m.imageType) + "\"><DATA>" +
               m.data + "</DATA><BMP>" + m.colour + "</BMP></MATERIAL></MATERIAL-TYPE>\n";
    }
    return xml + "</LIBRARY>\n";
}

inline MaterialRecord Material(std::string type, std::string name, bool isDefault = false) {
    MaterialRecord m;
    m.type = std::move(type);
    m.name = std::move(name);
    m.isDefault = isDefault;
    return m;
}

/// Parameters whose fields a test can tell apart.
inline ProcessParameters MarkedParameters(float gamma, float machineDpi, float imageDpi) {
    ProcessParameters p;
    p.gamma = gamma;
    p.machineDpi = machineDpi;
    p.imageDpiX = imageDpi;
    p.imageDpiY = imageDpi;
    return p;
}

inline std::string Encoded(const ProcessParameters& p) {
    return EncodeParameterBlock(p);
}

}  // namespace halvorn::testing
