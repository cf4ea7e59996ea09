#pragma once

#include <cstdint>
#include <vector>

#include "engine/bitmap_record.h"

namespace halvorn {

/// Output rows [first, last) of a row-range kernel, in stored order (0 = bottom row).
struct RowRange {
    int first = 0;
    int last = 0;
};

/// Stored rows of an image, fetched on demand and in any order. The stage kernels read their
/// input through this, so one kernel serves records held in memory and records streamed from
/// their files.
class RowSource {
  public:
    virtual ~RowSource() = default;
    /// Stored row r (at least the image's stride bytes). The pointer stays valid until the next
    /// Fetch on the same source. Null when the row cannot be had.
    virtual const std::uint8_t* Fetch(int r) = 0;
};

/// Stored rows of an output image: the kernel fills Buffer(r), then calls Commit(r).
class RowSink {
  public:
    virtual ~RowSink() = default;
    /// A writable row of the image's stride bytes; its padding bytes are zero on first use.
    virtual std::uint8_t* Buffer(int r) = 0;
    /// Stores the row handed out by the last Buffer(r). False when it cannot be written.
    virtual bool Commit(int r) = 0;
};

/// Rows of a record's pixel buffer; no copies. The record must have pixels.
class RecordRowSource final : public RowSource {
  public:
    explicit RecordRowSource(const BitmapRecord& record) : record_(record) {}
    const std::uint8_t* Fetch(int r) override;

  private:
    const BitmapRecord& record_;
};

/// Writes straight into a record's pixel buffer; Commit always succeeds.
class RecordRowSink final : public RowSink {
  public:
    explicit RecordRowSink(BitmapRecord& record) : record_(record) {}
    std::uint8_t* Buffer(int r) override { return record_.Row(r); }
    bool Commit(int) override { return true; }

  private:
    BitmapRecord& record_;
};

/// Rows read through a record's open attached stream (BitmapRecord::ReadRow) into one row
/// buffer. The stream is opened and closed by the caller.
class StreamRowSource final : public RowSource {
  public:
    explicit StreamRowSource(BitmapRecord& record) : record_(record), row_(record.stride, 0) {}
    const std::uint8_t* Fetch(int r) override;

  private:
    BitmapRecord& record_;
    std::vector<std::uint8_t> row_;
};

/// Rows written through a record's open attached stream (BitmapRecord::WriteRow).
class StreamRowSink final : public RowSink {
  public:
    explicit StreamRowSink(BitmapRecord& record) : record_(record), row_(record.stride, 0) {}
    std::uint8_t* Buffer(int) override { return row_.data(); }
    bool Commit(int r) override { return record_.WriteRow(r, row_.data()); }

  private:
    BitmapRecord& record_;
    std::vector<std::uint8_t> row_;
};

/// Rows [first, last) of an image held in a buffer, row r at base + (r − first) × stride.
class BlockRowSource final : public RowSource {
  public:
    BlockRowSource(const std::uint8_t* base, std::size_t stride, int first, int last)
        : base_(base), stride_(stride), first_(first), last_(last) {}
    const std::uint8_t* Fetch(int r) override {
        if (r < first_ || r >= last_)
            return nullptr;
        return base_ + static_cast<std::size_t>(r - first_) * stride_;
    }

  private:
    const std::uint8_t* base_;
    std::size_t stride_;
    int first_;
    int last_;
};

/// Output rows written straight into a buffer, row r at base + (r − first) × stride.
class BlockRowSink final : public RowSink {
  public:
    BlockRowSink(std::uint8_t* base, std::size_t stride, int first)
        : base_(base), stride_(stride), first_(first) {}
    std::uint8_t* Buffer(int r) override {
        return base_ + static_cast<std::size_t>(r - first_) * stride_;
    }
    bool Commit(int) override { return true; }

  private:
    std::uint8_t* base_;
    std::size_t stride_;
    int first_;
};

}  // namespace halvorn
