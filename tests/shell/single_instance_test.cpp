// The single-instance rule in one process: two objects on one server name.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "shell/single_instance.h"

using namespace halvorn;

class SingleInstanceTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QString Name(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

  private slots:
    void nameBelongsToTheUserTheDisplayAndTheDataFolder() {
        struct Row {
            const char* runtime;
            const char* wayland;
            const char* display;
            const char* data;
            QString expected;
        };
        const QString uid = QString::number(getuid());
        // SHA-256 of "/home/u/.local/share/Halvorn32/" and of ".../other/Halvorn32/".
        const QString home = QStringLiteral("386610a2");
        const QString other = QStringLiteral("5fd90ec9");
        const QString temp = QDir::tempPath();
        const Row rows[] = {
            {"/run/user/7", nullptr, ":0", "/home/u/.local/share/Halvorn32/",
             QStringLiteral("/run/user/7/Halvorn32-%1-:0-%2").arg(uid, home)},
            {"/run/user/7", nullptr, ":1", "/home/u/.local/share/Halvorn32/",
             QStringLiteral("/run/user/7/Halvorn32-%1-:1-%2").arg(uid, home)},
            {"/run/user/7", "wayland-0", ":0", "/home/u/other/Halvorn32/",
             QStringLiteral("/run/user/7/Halvorn32-%1-wayland-0-%2").arg(uid, other)},
            {"/run/user/7", "/run/user/7/wayland-1", nullptr, "/home/u/other/Halvorn32/",
             QStringLiteral("/run/user/7/Halvorn32-%1-_run_user_7_wayland-1-%2").arg(uid, other)},
            {nullptr, nullptr, nullptr, "/home/u/.local/share/Halvorn32/",
             QStringLiteral("%1/Halvorn32-%2--%3").arg(temp, uid, home)},
            {"relative/run", nullptr, ":0", "/home/u/.local/share/Halvorn32/",
             QStringLiteral("%1/Halvorn32-%2-:0-%3").arg(temp, uid, home)},
        };
        for (const Row& r : rows) {
            const auto set = [](const char* name, const char* value) {
                if (value)
                    qputenv(name, value);
                else
                    qunsetenv(name);
            };
            set("XDG_RUNTIME_DIR", r.runtime);
            set("WAYLAND_DISPLAY", r.wayland);
            set("DISPLAY", r.display);
            QCOMPARE(SingleInstance::ServerName(r.data), r.expected);
        }
        qunsetenv("WAYLAND_DISPLAY");
    }

    void laterStartHandsOverItsFile() {
        SingleInstance first(Name("a"));
        QVERIFY(!first.HandToRunningInstance({}, 500));
        QCOMPARE(first.Listen(), SingleInstance::ListenResult::Listening);
        QSignalSpy handed(&first, &SingleInstance::fileHandedOver);

        SingleInstance second(Name("a"));
        const QString path = QStringLiteral("/photos/ä b/photo.jpg");
        QVERIFY(second.HandToRunningInstance(path, 2000));
        QTRY_COMPARE(handed.count(), 1);
        QCOMPARE(handed.at(0).at(0).toString(), path);

        // Without a file nothing is handed over.
        SingleInstance third(Name("a"));
        QVERIFY(third.HandToRunningInstance({}, 2000));
        QTest::qWait(100);
        QCOMPARE(handed.count(), 1);

        // A start that comes in between finds the name taken by a live server.
        SingleInstance racing(Name("a"));
        QCOMPARE(racing.Listen(), SingleInstance::ListenResult::OtherRunning);
    }

    void startFollowsTheRule() {
        SingleInstance first(Name("start"));
        QCOMPARE(first.Start({}), SingleInstance::StartResult::First);
        QSignalSpy handed(&first, &SingleInstance::fileHandedOver);
        SingleInstance second(Name("start"));
        QCOMPARE(second.Start(QStringLiteral("/a.hvs")), SingleInstance::StartResult::HandedOver);
        QTRY_COMPARE(handed.count(), 1);
        QVERIFY(!QFileInfo::exists(Name("start.lock")));
    }

    void staleNameIsTakenOver() {
        // What a crashed first instance leaves: a socket file nobody listens on.
        const QByteArray path = Name("stale").toLocal8Bit();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(Name("stale")));

        SingleInstance next(Name("stale"));
        QVERIFY(!next.HandToRunningInstance(QStringLiteral("/x.jpg"), 500));
        QCOMPARE(next.Listen(), SingleInstance::ListenResult::Listening);
        QSignalSpy handed(&next, &SingleInstance::fileHandedOver);
        SingleInstance later(Name("stale"));
        QVERIFY(later.HandToRunningInstance(QStringLiteral("/y.jpg"), 2000));
        QTRY_COMPARE(handed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
