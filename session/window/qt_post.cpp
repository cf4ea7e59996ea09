#include "session/window/qt_post.h"

#include <QMetaObject>
#include <QObject>

namespace halvorn {

SideWork::Post QtPost(QObject* receiver) {
    return [receiver](std::function<void()> f) {
        QMetaObject::invokeMethod(receiver, std::move(f), Qt::QueuedConnection);
    };
}

}  // namespace halvorn
