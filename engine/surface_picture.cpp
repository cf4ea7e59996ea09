#include "engine/surface_picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "engine/bitmap_record.h"

namespace halvorn {

namespace {

constexpr int kPictureSize = 512;
constexpr std::int32_t kAdjustedPelsPerMeter = 9840;
constexpr int kNameAttempts = 8;

bool WriteAllBytes(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

/// The material picture, when it is one the recolouring accepts.
bool LoadSourcePicture(const std::string& path, BitmapRecord& picture) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    picture.path = path;
    if (!picture.LoadFile(std::uint64_t{kPictureSize} * kPictureSize))
        return false;
    const std::uint64_t needed =
        kBmpHeaderBytes + picture.PaletteBytes() + std::uint64_t{kPictureSize} * kPictureSize;
    return !ec && size >= needed && picture.Width() == kPictureSize &&
           picture.Height() == kPictureSize && picture.BitsPerPixel() == 8 &&
           picture.infoHeader.compression == 0 && picture.stride == kPictureSize &&
           picture.pixels.size() == std::size_t{kPictureSize} * kPictureSize;
}

}  // namespace

AdjustedPictureFile::AdjustedPictureFile(AdjustedPictureFile&& other) noexcept
    : path_(std::move(other.path_)) {
    other.path_.clear();
}

AdjustedPictureFile& AdjustedPictureFile::operator=(AdjustedPictureFile&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

void AdjustedPictureFile::Remove() {
    if (path_.empty())
        return;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    path_.clear();
}

std::string NewAdjustedPictureName() {
    std::random_device device;
    std::uint32_t words[4];
    for (auto& w : words)
        w = static_cast<std::uint32_t>(device());
    words[1] = (words[1] & 0xFFFF0FFFu) | 0x00004000u;  // version 4
    words[2] = (words[2] & 0x3FFFFFFFu) | 0x80000000u;  // variant 10
    char name[64];
    std::snprintf(name, sizeof name, "{%08X-%04X-%04X-%04X-%04X%08X}_mat.bmp", words[0],
                  words[1] >> 16, words[1] & 0xFFFFu, words[2] >> 16, words[2] & 0xFFFFu, words[3]);
    return name;
}

AdjustedPictureFile WriteAdjustedMaterialPicture(const std::string& sourcePath,
                                                 const MaterialColour& colour,
                                                 const std::string& folder) {
    BitmapRecord picture;
    if (!LoadSourcePicture(sourcePath, picture))
        return {};

    BitmapRecord adjusted;
    if (!adjusted.Init(kPictureSize, kPictureSize, 8, 96.0f, 96.0f))
        return {};
    adjusted.infoHeader.xPelsPerMeter = kAdjustedPelsPerMeter;
    adjusted.infoHeader.yPelsPerMeter = kAdjustedPelsPerMeter;
    adjusted.palette = picture.palette;
    for (PaletteEntry& entry : adjusted.palette)
        AdjustPictureColour(entry, colour);
    adjusted.pixels = std::move(picture.pixels);
    const std::vector<std::uint8_t> bytes = adjusted.Serialise();

    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string path = folder + NewAdjustedPictureName();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            ReportFileOpenError();
            return {};
        }
        AdjustedPictureFile file(path);
        const bool written = WriteAllBytes(fd, bytes);
        const bool closed = ::close(fd) == 0;
        if (!written || !closed)
            return {};  // `file` removes the partial copy
        return file;
    }
    return {};
}

AdjustedPictureFile PrepareAdjustedMaterialPicture(PipelineSettings& settings) {
    if (settings.params.surfaceSource == 1 || settings.materialImageType == 1 ||
        settings.materialImageType == 2) {
        return {};
    }
    const MaterialColour colour = ParseMaterialColour(settings.materialColour);
    if (!colour.AdjustsPicture())
        return {};
    AdjustedPictureFile file = WriteAdjustedMaterialPicture(settings.MaterialPicturePath(), colour,
                                                            settings.TempFolderPath());
    if (!file.Empty()) {
        const std::string name = std::filesystem::path(file.Path()).filename().string();
        if (name != settings.materialPicture)
            settings.adjustedPicture = name;
    }
    return file;
}

void ApplyGeneratedSurfaceAdjustment(PipelineSettings& settings) {
    if (settings.params.surfaceSource != 1)
        return;
    AdjustGeneratedSurfaceColour(settings.params, ParseMaterialColour(settings.materialColour));
}

}  // namespace halvorn
