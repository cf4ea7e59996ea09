#include "gcode/program_builder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace halvorn {

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
/// More than any move line needs: "G1X" + 21 + "S" + 21 + "F" + 21 + "\n".
constexpr std::size_t kMoveRoom = 96;

char* AppendText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

Milli ToMilli(double value) {
    return static_cast<Milli>(std::llround(value * 1000.0));
}

char* AppendMilli(char* out, Milli value) {
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (value < 0)
        *out++ = '-';
    std::uint64_t whole = magnitude / 1000;
    const unsigned fraction = static_cast<unsigned>(magnitude % 1000);
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (count > 0)
        *out++ = digits[--count];
    if (fraction != 0) {
        *out++ = '.';
        *out++ = static_cast<char>('0' + fraction / 100);
        if (fraction % 100 != 0) {
            *out++ = static_cast<char>('0' + fraction / 10 % 10);
            if (fraction % 10 != 0)
                *out++ = static_cast<char>('0' + fraction % 10);
        }
    }
    return out;
}

TextBuffer::TextBuffer(GcodeSink& sink) : sink_(sink), buffer_(kBufferBytes) {}

char* TextBuffer::Begin(std::size_t bytes) {
    if (used_ + bytes > buffer_.size()) {
        Flush();
        if (bytes > buffer_.size())
            buffer_.resize(bytes);
    }
    return buffer_.data() + used_;
}

void TextBuffer::End(char* end) {
    const auto added = static_cast<std::size_t>(end - (buffer_.data() + used_));
    if (added > 0 && end[-1] == '\n')
        ++lines_;
    used_ += added;
    bytes_ += added;
}

bool TextBuffer::Flush() {
    if (ok_ && used_ > 0)
        ok_ = sink_.Write(std::string_view(buffer_.data(), used_));
    used_ = 0;
    return ok_;
}

void ProgramBuilder::Box::Add(Milli x, Milli y) {
    if (empty) {
        minX = maxX = x;
        minY = maxY = y;
        empty = false;
        return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
}

GcodeExtent ProgramBuilder::Box::Extent() const {
    GcodeExtent extent;
    extent.empty = empty;
    extent.minX = minX / 1000.0;
    extent.maxX = maxX / 1000.0;
    extent.minY = minY / 1000.0;
    extent.maxY = maxY / 1000.0;
    return extent;
}

ProgramBuilder::ProgramBuilder(TextBuffer* text, Milli feed, double rapidRate)
    : text_(text), feed_(feed), rapidRate_(rapidRate) {
    head_.Add(0, 0);  // the head is taken to start at the origin
}

void ProgramBuilder::Line(std::string_view line) {
    if (!text_)
        return;
    char* p = text_->Begin(line.size() + 1);
    p = AppendText(p, line);
    *p++ = '\n';
    text_->End(p);
}

void ProgramBuilder::Rapid(Milli x, Milli y, bool bothWords) {
    const bool writeX = bothWords || !placed_ || x != x_;
    const bool writeY = bothWords || !placed_ || y != y_;
    if (!writeX && !writeY)
        return;
    if (text_) {
        char* p = text_->Begin(kMoveRoom);
        if (motion_ != Motion::Rapid)
            p = AppendText(p, "G0");
        if (writeX) {
            *p++ = 'X';
            p = AppendMilli(p, x);
        }
        if (writeY) {
            *p++ = 'Y';
            p = AppendMilli(p, y);
        }
        *p++ = '\n';
        text_->End(p);
    }
    motion_ = Motion::Rapid;
    rapidLength_ += std::hypot(static_cast<double>(x - x_), static_cast<double>(y - y_)) / 1000.0;
    head_.Add(x, y);
    placed_ = true;
    x_ = x;
    y_ = y;
}

void ProgramBuilder::Feed(Milli x, Milli s) {
    assert(placed_);
    if (x == x_)
        return;
    if (text_) {
        char* p = text_->Begin(kMoveRoom);
        if (motion_ != Motion::Feed)
            p = AppendText(p, "G1");
        *p++ = 'X';
        p = AppendMilli(p, x);
        if (s != s_) {
            *p++ = 'S';
            p = AppendMilli(p, s);
        }
        if (!feedWritten_) {
            *p++ = 'F';
            p = AppendMilli(p, feed_);
        }
        *p++ = '\n';
        text_->End(p);
    }
    motion_ = Motion::Feed;
    feedWritten_ = true;
    s_ = s;
    const Milli length = x > x_ ? x - x_ : x_ - x;
    feedLength_ += length;
    if (s > 0) {
        burnLength_ += length;
        ++burnMoves_;
        burn_.Add(x_, y_);
        burn_.Add(x, y_);
    }
    head_.Add(x, y_);
    x_ = x;
}

const GcodeEstimate& ProgramBuilder::Estimate() {
    GcodeEstimate& e = estimate_;
    e.feedMm = feedLength_ / 1000.0;
    e.burnMm = burnLength_ / 1000.0;
    e.rapidMm = rapidLength_;
    e.burnMoves = burnMoves_;
    const double feedRate = feed_ / 1000.0;
    e.seconds = (feedRate > 0.0 ? e.feedMm / feedRate * 60.0 : 0.0) +
                (rapidRate_ > 0.0 ? e.rapidMm / rapidRate_ * 60.0 : 0.0);
    e.head = head_.Extent();
    e.burn = burn_.Extent();
    if (text_) {
        e.lines = text_->Lines();
        e.bytes = text_->Bytes();
    }
    return e;
}

}  // namespace halvorn
