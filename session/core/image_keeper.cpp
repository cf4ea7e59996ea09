#include "session/core/image_keeper.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>

#include "engine/parallel.h"

namespace halvorn {

namespace {

std::size_t ChunkCount(std::size_t bytes) {
    return (bytes + ImageKeeper::kChunkBytes - 1) / ImageKeeper::kChunkBytes;
}

/// Runs job(i) for every chunk i < count on the engine's threads, each chunk once (claimed in
/// increasing order from a shared counter); true when every job said so.
bool ForEachChunk(std::size_t count, const std::function<bool(std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    RunWorkers(static_cast<int>(std::min<std::size_t>(count, 64)), [&](int) {
        for (std::size_t i = next++; i < count; i = next++) {
            if (!job(i))
                failed = true;
        }
    });
    return !failed;
}

/// Deflates chunk `i` of `pixels` (fastest level: these are kept for a while, not shipped).
bool DeflateChunk(const std::vector<std::uint8_t>& pixels, std::size_t i,
                  std::vector<std::uint8_t>& out) {
    const std::size_t begin = i * ImageKeeper::kChunkBytes;
    const std::size_t size = std::min(ImageKeeper::kChunkBytes, pixels.size() - begin);
    uLongf length = compressBound(static_cast<uLong>(size));
    out.resize(length);
    if (compress2(out.data(), &length, pixels.data() + begin, static_cast<uLong>(size),
                  Z_BEST_SPEED) != Z_OK)
        return false;
    out.resize(length);
    out.shrink_to_fit();
    return true;
}

bool InflateChunk(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out,
                  std::size_t outSize) {
    uLongf length = static_cast<uLongf>(outSize);
    return uncompress(out, &length, in, static_cast<uLong>(inSize)) == Z_OK && length == outSize;
}

}  // namespace

KeptImage::~KeptImage() {
    if (!file_.empty()) {
        std::error_code error;
        std::filesystem::remove(file_, error);
    }
}

ImageKeeper::ImageKeeper(std::size_t memoryBudget, std::string fileStem)
    : budget_(memoryBudget), fileStem_(std::move(fileStem)) {}

std::shared_ptr<const KeptImage> ImageKeeper::Keep(const std::vector<std::uint8_t>& pixels,
                                                   int width, int height, std::uint64_t version) {
    return Adopt(Pack(pixels, width, height, version));
}

std::shared_ptr<KeptImage> ImageKeeper::Pack(const std::vector<std::uint8_t>& pixels, int width,
                                             int height, std::uint64_t version) {
    std::shared_ptr<KeptImage> image(new KeptImage);
    image->width_ = width;
    image->height_ = height;
    image->version_ = version;
    image->rawBytes_ = pixels.size();
    try {
        const std::size_t count = ChunkCount(pixels.size());
        std::vector<std::vector<std::uint8_t>> chunks(count);
        const bool deflated = ForEachChunk(count, [&](std::size_t i) {
            try {
                return DeflateChunk(pixels, i, chunks[i]);
            } catch (const std::bad_alloc&) {
                return false;
            }
        });
        if (!deflated) {
            image->lost_ = true;
        } else {
            for (const std::vector<std::uint8_t>& chunk : chunks) {
                image->chunkSizes_.push_back(chunk.size());
                image->stored_ += chunk.size();
            }
            image->chunks_ = std::move(chunks);
        }
    } catch (const std::bad_alloc&) {
        image->lost_ = true;
        image->chunks_.clear();
        image->chunkSizes_.clear();
        image->stored_ = 0;
    }
    return image;
}

std::shared_ptr<const KeptImage> ImageKeeper::Adopt(std::shared_ptr<KeptImage> image) {
    kept_.push_back(image);
    KeepWithinBudget();
    return image;
}

bool ImageKeeper::Unpack(const KeptImage& image, std::vector<std::uint8_t>& pixels) const {
    if (image.lost_)
        return false;
    try {
        std::vector<std::uint8_t> out(image.rawBytes_);
        std::vector<std::vector<std::uint8_t>> fromFile;
        const std::vector<std::vector<std::uint8_t>>* chunks = &image.chunks_;
        if (!image.InMemory() && image.rawBytes_ > 0) {
            std::FILE* file = std::fopen(image.file_.c_str(), "rb");
            if (!file)
                return false;
            bool read = true;
            for (const std::size_t size : image.chunkSizes_) {
                fromFile.emplace_back(size);
                read = read && std::fread(fromFile.back().data(), 1, size, file) == size;
            }
            std::fclose(file);
            if (!read)
                return false;
            chunks = &fromFile;
        }
        const bool inflated = ForEachChunk(chunks->size(), [&](std::size_t i) {
            const std::size_t begin = i * kChunkBytes;
            const std::size_t size = std::min(kChunkBytes, out.size() - begin);
            return InflateChunk((*chunks)[i].data(), (*chunks)[i].size(), out.data() + begin, size);
        });
        if (!inflated)
            return false;
        pixels = std::move(out);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::size_t ImageKeeper::MemoryInUse() const {
    std::size_t bytes = 0;
    for (const std::weak_ptr<KeptImage>& weak : kept_) {
        if (const std::shared_ptr<KeptImage> image = weak.lock(); image && image->InMemory())
            bytes += image->stored_;
    }
    return bytes;
}

std::size_t ImageKeeper::FileBytesInUse() const {
    std::size_t bytes = 0;
    for (const std::weak_ptr<KeptImage>& weak : kept_) {
        if (const std::shared_ptr<KeptImage> image = weak.lock(); image && !image->file_.empty())
            bytes += image->stored_;
    }
    return bytes;
}

void ImageKeeper::KeepWithinBudget() {
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                               [](const std::weak_ptr<KeptImage>& w) { return w.expired(); }),
                kept_.end());
    std::size_t inMemory = MemoryInUse();
    // The oldest go first; the newest stays in memory even alone over the budget, as the
    // version the next steps most likely come back to.
    for (std::size_t i = 0; inMemory > budget_ && i + 1 < kept_.size(); ++i) {
        const std::shared_ptr<KeptImage> image = kept_[i].lock();
        if (!image || !image->InMemory())
            continue;
        inMemory -= image->stored_;
        Spill(*image);
    }
}

bool ImageKeeper::Spill(KeptImage& image) {
    image.file_ = fileStem_ + std::to_string(nextFile_++) + ".tmp";
    std::FILE* file = std::fopen(image.file_.c_str(), "wb");
    bool written = file != nullptr;
    for (const std::vector<std::uint8_t>& chunk : image.chunks_) {
        written = written && std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
    }
    if (file)
        written = std::fclose(file) == 0 && written;
    image.chunks_.clear();
    image.chunks_.shrink_to_fit();
    if (!written) {
        std::error_code error;
        std::filesystem::remove(image.file_, error);
        image.file_.clear();
        image.lost_ = true;
    }
    return written;
}

}  // namespace halvorn
