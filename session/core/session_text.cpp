#include "session/core/session_text.h"

#include "documents/localisation/built_in_text.h"
#include "documents/localisation/text_by_number.h"
#include "session/core/session_result.h"

namespace halvorn {

std::string SessionText(int number) {
    const auto n = static_cast<std::uint32_t>(number);
    std::string text = TextByNumber(n);
    if (text.empty())
        text = std::string(BuiltInText(n));
    return text;
}

std::string PastedImageName() {
    return SessionText(texts::kPastedImageName);
}

}  // namespace halvorn
