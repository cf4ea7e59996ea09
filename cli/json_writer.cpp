#include "cli/json_writer.h"

#include <cassert>
#include <cmath>

#include "cli/number_text.h"
#include "documents/localisation/utf8_text.h"

namespace halvorn::cli {

std::string JsonQuote(std::string_view text) {
    static const char* kHex = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = Utf8SequenceLength(text, i);
            if (length == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0x0F];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    return out + "\"";
}

std::string JsonFloat(float value) {
    return std::isfinite(value) ? FormatFloat(value) : "null";
}

void JsonWriter::NewLine() {
    if (oneLine_) {
        if (!text_.empty() && text_.back() == ',')
            text_ += ' ';
        return;
    }
    text_ += '\n';
    text_.append(frames_.size() * 2, ' ');
}

void JsonWriter::BeforeValue() {
    if (frames_.empty()) {
        assert(text_.empty() && "one top-level value");
        return;
    }
    if (frames_.back() == Frame::Object) {
        assert(keyPending_ && "a value inside an object needs a key");
        keyPending_ = false;
        return;
    }
    const bool first = empty_.back();
    empty_.back() = false;
    if (frames_.back() == Frame::InlineArray) {
        if (!first)
            text_ += ", ";
        return;
    }
    if (!first)
        text_ += ',';
    NewLine();
}

void JsonWriter::Key(std::string_view name) {
    assert(!frames_.empty() && frames_.back() == Frame::Object && !keyPending_);
    if (!empty_.back())
        text_ += ',';
    empty_.back() = false;
    NewLine();
    text_ += JsonQuote(name);
    text_ += ": ";
    keyPending_ = true;
}

void JsonWriter::BeginObject() {
    BeforeValue();
    text_ += '{';
    frames_.push_back(Frame::Object);
    empty_.push_back(true);
}

void JsonWriter::BeginArray(bool inlineElements) {
    BeforeValue();
    text_ += '[';
    frames_.push_back(inlineElements ? Frame::InlineArray : Frame::Array);
    empty_.push_back(true);
}

void JsonWriter::Close(Frame frame, char bracket) {
    assert(!frames_.empty() && !keyPending_);
    const Frame open = frames_.back();
    assert(open == frame || (frame == Frame::Array && open == Frame::InlineArray));
    (void)frame;
    const bool wasEmpty = empty_.back();
    frames_.pop_back();
    empty_.pop_back();
    if (!wasEmpty && open != Frame::InlineArray)
        NewLine();
    text_ += bracket;
    AfterValue();
}

void JsonWriter::AfterValue() {
    if (frames_.empty())
        text_ += '\n';
}

void JsonWriter::EndObject() {
    Close(Frame::Object, '}');
}

void JsonWriter::EndArray() {
    Close(Frame::Array, ']');
}

void JsonWriter::String(std::string_view text) {
    BeforeValue();
    text_ += JsonQuote(text);
    AfterValue();
}

void JsonWriter::Float(float value) {
    BeforeValue();
    text_ += JsonFloat(value);
    AfterValue();
}

void JsonWriter::Int(std::int64_t value) {
    BeforeValue();
    text_ += std::to_string(value);
    AfterValue();
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    text_ += value ? "true" : "false";
    AfterValue();
}

void JsonWriter::Null() {
    BeforeValue();
    text_ += "null";
    AfterValue();
}

}  // namespace halvorn::cli
