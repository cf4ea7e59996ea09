#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace halvorn {

/// The rule that one frame runs at a time per user, desktop session and data folder. The first
/// start listens on a local server whose name says all three; a later start connects to it
/// and hands over its file argument. A start on another display, by another user or with
/// another data folder meets no server and opens its own frame.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    /// The server's name, the path of its socket: the runtime folder ($XDG_RUNTIME_DIR when
    /// it is an absolute path, else the temporary folder) + "/Halvorn32-" + the real user id +
    /// "-" + the display (WAYLAND_DISPLAY, else DISPLAY; empty without either; characters
    /// other than letters, digits, ".", ":" and "-" as "_", at most 32 of them) + "-" + the
    /// first 8 hexadecimal digits of the SHA-256 of `dataFolder`.
    static QString ServerName(const std::string& dataFolder);

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// A running first instance answers on the name: hands `path` to it when not empty and
    /// returns true (this start then ends). Waits at most `timeoutMs` for each step.
    bool HandToRunningInstance(const QString& path, int timeoutMs = 3000);

    enum class ListenResult {
        Listening,     ///< this start is the first instance
        OtherRunning,  ///< another first instance began listening meanwhile
        Failed,        ///< the name cannot be listened on: this start runs alone
    };

    /// Becomes the first instance: listens on the name, taking it over from a server that no
    /// longer answers (left behind by a first instance that crashed).
    ListenResult Listen();

    enum class StartResult {
        HandedOver,  ///< a first instance runs and has `path` (when not empty): end this start
        First,       ///< this start is the first instance and listens
        Alone,       ///< the name could not be listened on: this start runs without it
    };

    /// The whole rule for one start, under a lock file beside the server name so that two
    /// starts at the same moment cannot both become the first: hand `path` over to a running
    /// first instance, else listen.
    StartResult Start(const QString& path);

  signals:
    /// A later start handed over this path (absolute against its own working folder).
    void fileHandedOver(const QString& path);

  private:
    void ReadConnection();

    QString name_;
    QLocalServer* server_ = nullptr;
};

}  // namespace halvorn
