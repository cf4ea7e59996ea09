#pragma once

#include <QString>
#include <QStringList>

namespace halvorn {

/// A text by number from the current language library, as the widgets show it.
QString UiText(int number);

/// A text by number from the program's own built-in table (the few texts that must show even
/// when no language library could be loaded).
QString BuiltInUiText(int number);

/// `text` with each "%s" replaced by the next of `values`, in order.
QString FillText(QString text, const QStringList& values);

}  // namespace halvorn
