#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace halvorn {

/// The rule that one user runs one frame at a time. The first start listens on a local server
/// named after the program and the user's id (two users on one machine never meet); a later
/// start connects to it and hands over its file argument.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    /// "Halvorn32_SingleInstance_" + the real user id.
    static QString ServerName();

    explicit SingleInstance(QString serverName = ServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    /// A running first instance answers on the name: hands `path` to it when not empty and
    /// returns true (this start then ends). Waits at most `timeoutMs` for each step.
    bool HandToRunningInstance(const QString& path, int timeoutMs = 3000);

    /// Becomes the first instance: listens on the name, taking it over from a server that no
    /// longer answers (left behind by a first instance that crashed). False when it cannot.
    bool Listen();

  signals:
    /// A later start handed over this path (absolute against its own working folder).
    void fileHandedOver(const QString& path);

  private:
    void ReadConnection();

    QString name_;
    QLocalServer* server_ = nullptr;
};

}  // namespace halvorn
