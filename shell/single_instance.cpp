#include "shell/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <memory>

#include <unistd.h>

namespace halvorn {

namespace {

// A hand-over is the path in UTF-8, ended by the sender closing its side.
constexpr qint64 kMaxHandOverBytes = 64 * 1024;
/// The display's share of the name, so that a long one (a Wayland socket path) leaves room
/// within the 107 bytes a socket path may have.
constexpr qsizetype kMaxDisplayCharacters = 32;

}  // namespace

QString SingleInstance::ServerName(const std::string& dataFolder) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = QDir::isAbsolutePath(runtime) ? runtime : QDir::tempPath();
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    display.truncate(kMaxDisplayCharacters);
    for (QChar& c : display) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char(':') &&
            c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    const QByteArray data = QByteArray::fromStdString(dataFolder);
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(8));
    return QDir(folder).filePath(
        QStringLiteral("Halvorn32-%1-%2-%3").arg(QString::number(getuid()), display, hash));
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), name_(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::HandToRunningInstance(const QString& path, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!path.isEmpty()) {
        socket.write(path.toUtf8());
        socket.waitForBytesWritten(timeoutMs);
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

SingleInstance::ListenResult SingleInstance::Listen() {
    // A server that answers is a live first instance. Listening would not fail on its name:
    // with access options Qt binds elsewhere and renames the socket over the existing one.
    {
        QLocalSocket probe;
        probe.connectToServer(name_);
        if (probe.waitForConnected(1000)) {
            probe.disconnectFromServer();
            return ListenResult::OtherRunning;
        }
    }
    // What is left of the name belongs to a first instance that ended without closing it.
    QLocalServer::removeServer(name_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_))
        return ListenResult::Failed;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::ReadConnection);
    return ListenResult::Listening;
}

SingleInstance::StartResult SingleInstance::Start(const QString& path) {
    const QString lockPath = QDir::isAbsolutePath(name_)
                                 ? name_ + QStringLiteral(".lock")
                                 : QDir(QDir::tempPath()).filePath(name_ + QStringLiteral(".lock"));
    QLockFile lock(lockPath);
    lock.setStaleLockTime(10000);
    lock.tryLock(5000);  // without the lock the rule still holds, only not against a race
    if (HandToRunningInstance(path))
        return StartResult::HandedOver;
    switch (Listen()) {
        case ListenResult::Listening:
            return StartResult::First;
        case ListenResult::OtherRunning:
            return HandToRunningInstance(path) ? StartResult::HandedOver : StartResult::Alone;
        case ListenResult::Failed:
            break;
    }
    return StartResult::Alone;
}

void SingleInstance::ReadConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxHandOverBytes)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            if (!buffer->isEmpty() && buffer->size() <= kMaxHandOverBytes)
                emit fileHandedOver(QString::fromUtf8(*buffer));
        });
    }
}

}  // namespace halvorn
