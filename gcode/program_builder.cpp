#include "gcode/program_builder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace halvorn {

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
/// More than any move line needs: "G1X" + 23 + "S" + 23 + "F" + 21 + "\n", the numbers
/// copied with their whole buffers.
constexpr std::size_t kMoveRoom = 96;

char* AppendText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

/// The number's whole text buffer is copied (the room allows it), its length counted.
char* AppendNumber(char* out, const Number& number) {
    std::memcpy(out, number.text, sizeof number.text);
    return out + number.length;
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

Number Number::Of(Milli value) {
    Number number;
    number.value = value;
    number.length = static_cast<std::uint8_t>(AppendMilli(number.text, value) - number.text);
    return number;
}

TextBuffer::TextBuffer(GcodeSink* sink) : sink_(sink), buffer_(sink ? kBufferBytes : 4096) {}

char* TextBuffer::Begin(std::size_t bytes) {
    if (used_ + bytes > buffer_.size()) {
        if (sink_)
            Flush();
        if (used_ + bytes > buffer_.size())
            buffer_.resize(std::max(buffer_.size() * 2, used_ + bytes));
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

void TextBuffer::Append(std::string_view text, std::uint64_t lines) {
    while (!text.empty()) {
        const std::size_t piece = sink_ ? std::min(text.size(), kBufferBytes) : text.size();
        char* p = Begin(piece);
        std::memcpy(p, text.data(), piece);
        used_ += piece;
        bytes_ += piece;
        text.remove_prefix(piece);
    }
    lines_ += lines;
}

bool TextBuffer::Flush() {
    if (ok_ && used_ > 0 && sink_)
        ok_ = sink_->Write(std::string_view(buffer_.data(), used_));
    used_ = 0;
    return ok_;
}

void MilliBox::Add(Milli x, Milli y) {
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

void MilliBox::Add(const MilliBox& other) {
    if (!other.empty) {
        Add(other.minX, other.minY);
        Add(other.maxX, other.maxY);
    }
}

GcodeExtent MilliBox::Extent() const {
    GcodeExtent extent;
    extent.empty = empty;
    extent.minX = minX / 1000.0;
    extent.maxX = maxX / 1000.0;
    extent.minY = minY / 1000.0;
    extent.maxY = maxY / 1000.0;
    return extent;
}

void MoveMeasure::Add(const MoveMeasure& other) {
    feedLength += other.feedLength;
    burnLength += other.burnLength;
    rapidLength += other.rapidLength;
    burnMoves += other.burnMoves;
    head.Add(other.head);
    burn.Add(other.burn);
}

GcodeEstimate MoveMeasure::Estimate(Milli feed, double rapidRate) const {
    GcodeEstimate e;
    e.feedMm = feedLength / 1000.0;
    e.burnMm = burnLength / 1000.0;
    e.rapidMm = rapidLength;
    e.burnMoves = burnMoves;
    const double feedRate = feed / 1000.0;
    e.seconds = (feedRate > 0.0 ? e.feedMm / feedRate * 60.0 : 0.0) +
                (rapidRate > 0.0 ? e.rapidMm / rapidRate * 60.0 : 0.0);
    e.head = head.Extent();
    e.burn = burn.Extent();
    return e;
}

ProgramBuilder::ProgramBuilder(TextBuffer* text, Milli feed, const ProgramState& start)
    : text_(text), feed_(feed), state_(start) {}

void ProgramBuilder::Line(std::string_view line) {
    if (!text_)
        return;
    char* p = text_->Begin(line.size() + 1);
    p = AppendText(p, line);
    *p++ = '\n';
    text_->End(p);
}

void ProgramBuilder::Rapid(const Number& x, const Number& y, bool bothWords) {
    ProgramState& st = state_;
    const bool writeX = bothWords || !st.placed || x.value != st.x;
    const bool writeY = bothWords || !st.placed || y.value != st.y;
    if (!writeX && !writeY)
        return;
    if (text_) {
        char* p = text_->Begin(kMoveRoom);
        if (st.motion != ProgramState::Motion::Rapid)
            p = AppendText(p, "G0");
        if (writeX) {
            *p++ = 'X';
            p = AppendNumber(p, x);
        }
        if (writeY) {
            *p++ = 'Y';
            p = AppendNumber(p, y);
        }
        *p++ = '\n';
        text_->End(p);
    }
    CloseLine();
    // Where an unplaced head starts, the program's origin is taken.
    measure_.rapidLength +=
        std::hypot(static_cast<double>(x.value - st.x), static_cast<double>(y.value - st.y)) /
        1000.0;
    st.motion = ProgramState::Motion::Rapid;
    st.placed = true;
    st.x = x.value;
    st.y = y.value;
    measure_.head.Add(st.x, st.y);
}

void ProgramBuilder::Feed(const Number& x, const Number& s) {
    ProgramState& st = state_;
    assert(st.placed);
    if (x.value == st.x)
        return;
    if (text_) {
        char* p = text_->Begin(kMoveRoom);
        if (st.motion != ProgramState::Motion::Feed)
            p = AppendText(p, "G1");
        *p++ = 'X';
        p = AppendNumber(p, x);
        if (s.value != st.s) {
            *p++ = 'S';
            p = AppendNumber(p, s);
        }
        if (!st.feedWritten) {
            *p++ = 'F';
            p = AppendMilli(p, feed_);
        }
        *p++ = '\n';
        text_->End(p);
    }
    st.motion = ProgramState::Motion::Feed;
    st.feedWritten = true;
    st.s = s.value;
    const Milli from = std::min(st.x, x.value);
    const Milli to = std::max(st.x, x.value);
    measure_.feedLength += to - from;
    if (s.value > 0) {
        measure_.burnLength += to - from;
        ++measure_.burnMoves;
        burnFrom_ = burnedLine_ ? std::min(burnFrom_, from) : from;
        burnTo_ = burnedLine_ ? std::max(burnTo_, to) : to;
        burnedLine_ = true;
    }
    st.x = x.value;
}

void ProgramBuilder::CloseLine() {
    if (!state_.placed)
        return;
    measure_.head.Add(state_.x, state_.y);
    if (burnedLine_) {
        measure_.burn.Add(burnFrom_, state_.y);
        measure_.burn.Add(burnTo_, state_.y);
        burnedLine_ = false;
    }
}

const MoveMeasure& ProgramBuilder::Measure() {
    CloseLine();
    return measure_;
}

}  // namespace halvorn
