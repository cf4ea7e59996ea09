#include "session/window/dialogs/centre_dialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace halvorn {

ScreenPoint CentreDialogPosition(const ScreenRect& reference, int width, int height,
                                 const std::optional<ScreenRect>& workArea) {
    ScreenPoint p{reference.left + (reference.width - width) / 2,
                  reference.top + (reference.height - height) / 2};
    if (!workArea)
        return p;
    p.x = std::max(p.x, workArea->left);
    p.y = std::max(p.y, workArea->top);
    if (p.x + width > workArea->Right())
        p.x = workArea->Right() - width;
    if (p.y + height > workArea->Bottom())
        p.y = workArea->Bottom() - height;
    return p;
}

namespace {

ScreenRect ToRect(const QRect& r) {
    return {r.left(), r.top(), r.width(), r.height()};
}

}  // namespace

void CentreDialog(QWidget* dialog) {
    if (!dialog)
        return;
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QScreen* screen = nullptr;
    QRect reference;
    if (owner && owner != dialog) {
        reference = owner->frameGeometry();
        screen = QGuiApplication::screenAt(reference.center());
        if (!screen)
            screen = owner->screen();
    }
    if (!screen)
        screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (reference.isNull() && screen)
        reference = screen->geometry();
    std::optional<ScreenRect> work;
    if (screen)
        work = ToRect(screen->availableGeometry());
    const QSize size = dialog->frameGeometry().size();
    const ScreenPoint p =
        CentreDialogPosition(ToRect(reference), size.width(), size.height(), work);
    dialog->move(p.x, p.y);
}

}  // namespace halvorn
