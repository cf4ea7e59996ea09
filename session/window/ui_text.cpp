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

QString FillText(QString text, const QStringList& values) {
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(QStringLiteral("%s"), from);
        if (at < 0)
            break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

}  // namespace halvorn
