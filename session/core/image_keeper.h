#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halvorn {

/// One version of a session's working image as its history keeps it: the BGRA pixels
/// deflated in chunks, in memory or, once the keeper's memory budget is spent, in a file of
/// the session's temporary folder (removed with the image). Made by an ImageKeeper only.
class KeptImage {
  public:
    ~KeptImage();
    KeptImage(const KeptImage&) = delete;
    KeptImage& operator=(const KeptImage&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    /// The session's number for this version of its image (Session::ImageVersion).
    std::uint64_t Version() const { return version_; }
    /// Bytes the deflated pixels take, in memory or in the file.
    std::size_t StoredBytes() const { return stored_; }
    bool InMemory() const { return !chunks_.empty(); }
    /// The pixels could not be kept (memory or the file failed): this version cannot come
    /// back.
    bool Lost() const { return lost_; }

  private:
    friend class ImageKeeper;
    KeptImage() = default;

    int width_ = 0;
    int height_ = 0;
    std::uint64_t version_ = 0;
    std::size_t rawBytes_ = 0;
    std::size_t stored_ = 0;
    /// The deflated chunks while in memory; their sizes stay for reading the file back.
    std::vector<std::vector<std::uint8_t>> chunks_;
    std::vector<std::size_t> chunkSizes_;
    std::string file_;
    bool lost_ = false;
};

/// Keeps image versions for a session's history within a memory budget: each is deflated in
/// chunks of kChunkBytes on the engine's threads (identical bytes for any thread count). When
/// the deflated versions in memory pass the budget, the oldest still kept go to files named
/// `fileStem` + number + ".tmp"; memory then holds at most the budget, plus the newest
/// version when that alone is larger. Single-threaded use, but Pack.
class ImageKeeper {
  public:
    static constexpr std::size_t kChunkBytes = std::size_t{4} << 20;

    ImageKeeper(std::size_t memoryBudget, std::string fileStem);

    /// Keeps a copy of `pixels` (BGRA, width × height) as version `version`. Never fails:
    /// what cannot be kept comes back Lost(). Pack, then Adopt.
    std::shared_ptr<const KeptImage> Keep(const std::vector<std::uint8_t>& pixels, int width,
                                          int height, std::uint64_t version);
    /// The deflated copy Keep makes, without the keeper: any thread, while the keeper goes on.
    static std::shared_ptr<KeptImage> Pack(const std::vector<std::uint8_t>& pixels, int width,
                                           int height, std::uint64_t version);
    /// Keeps an image Pack made, within the budget.
    std::shared_ptr<const KeptImage> Adopt(std::shared_ptr<KeptImage> image);
    /// The pixels of `image`, exactly as kept; false when it is lost or its file cannot be
    /// read back (`pixels` is then left alone).
    bool Unpack(const KeptImage& image, std::vector<std::uint8_t>& pixels) const;

    /// Deflated bytes of the versions still kept in memory, and in files.
    std::size_t MemoryInUse() const;
    std::size_t FileBytesInUse() const;

  private:
    void KeepWithinBudget();
    /// Moves an image's chunks into a file; false (and the image lost) when writing fails.
    bool Spill(KeptImage& image);

    std::size_t budget_;
    std::string fileStem_;
    int nextFile_ = 1;
    /// Every version handed out, oldest first; those gone are dropped as they are met.
    std::vector<std::weak_ptr<KeptImage>> kept_;
};

}  // namespace halvorn
