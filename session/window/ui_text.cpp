#include "session/window/ui_text.h"

#include "documents/localisation/built_in_text.h"
#include "documents/localisation/text_by_number.h"

namespace halvorn {

QString UiText(int number) {
    return QString::fromStdString(TextByNumber(static_cast<std::uint32_t>(number)));
}

QString BuiltInUiText(int number) {
    const std::string_view text = BuiltInText(static_cast<std::uint32_t>(number));
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace halvorn
