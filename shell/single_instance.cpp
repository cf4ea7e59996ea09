#include "shell/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

#include <unistd.h>

namespace halvorn {

namespace {

// A hand-over is the path in UTF-8, ended by the sender closing its side.
constexpr qint64 kMaxHandOverBytes = 64 * 1024;

}  // namespace

QString SingleInstance::ServerName() {
    return QStringLiteral("Halvorn32_SingleInstance_") + QString::number(getuid());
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

bool SingleInstance::Listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // Nobody answered on the name (HandToRunningInstance came first), so what is left of it
        // belongs to a first instance that ended without closing it.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::ReadConnection);
    return true;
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
