#include "documents/message_value.h"

namespace halvorn {

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string CutForMessage(std::string_view text, std::size_t most) {
    constexpr std::string_view kGap = "...";
    if (text.size() <= most)
        return std::string(text);
    if (most <= kGap.size())
        return std::string(kGap.substr(0, most));
    const std::size_t kept = most - kGap.size();
    const std::size_t tailLength = kept / 3;
    std::size_t head = kept - tailLength;
    while (head > 0 && IsContinuationByte(text[head]))
        --head;
    std::size_t tail = text.size() - tailLength;
    while (tail < text.size() && IsContinuationByte(text[tail]))
        ++tail;
    std::string cut(text.substr(0, head));
    cut += kGap;
    cut += text.substr(tail);
    return cut;
}

}  // namespace halvorn
