// "Remove Simple Background" in the session window on the offscreen platform: the message the
// user sees and the state the window reports to the frame. Each window gets an application
// folder of its own, so that a marker never lands in the build tree.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "documents/base64.h"
#include "documents/localisation/text_by_number.h"
#include "session/window/session_window.h"
#include "session/window/ui_text.h"
#include "tests/session/window_test_support.h"

using namespace halvorn;
using halvorn::testing::Settled;

namespace {

/// Receives the state reports as the frame does.
class StateReceiver : public QObject {
  public:
    explicit StateReceiver(SessionWindow* window) {
        connect(window, &SessionWindow::stateChanged, this, [this](const SessionState& state) {
            last = state;
            ++count;
        });
    }
    SessionState last;
    int count = 0;
};

/// What the next message box said; it is closed at once. Gives up after 5 s.
class MessageCatcher {
  public:
    MessageCatcher() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                timer_.stop();
                caption = box->windowTitle();
                text = box->text();
                icon = box->icon();
                box->accept();
            } else if (++ticks_ > 250) {
                timer_.stop();
            }
        });
        timer_.start();
    }
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

  private:
    QTimer timer_;
    int ticks_ = 0;
};

}  // namespace

class BackgroundRemovalWindowTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    AppSettings settings_;
    QString photo_;

    std::unique_ptr<SessionWindow> NewWindow(const QString& appFolder) {
        auto window = std::make_unique<SessionWindow>(settings_, appFolder.toStdString(), 1);
        window->resize(1000, 700);
        window->show();
        window->OpenImage(photo_);
        Settled(*window);
        return window;
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        LocalisationFolders folders;
        folders.applicationFolder = HALVORN_STAGE_DIR "/";
        folders.userDataFolder = dir_.filePath(QStringLiteral("user/")).toStdString();
        QDir().mkpath(QString::fromStdString(folders.userDataFolder));
        ProcessLocalisation().Start(folders);
        settings_.dataFolder = dir_.filePath(QStringLiteral("data/")).toStdString();
        settings_.showDpiMismatch = false;

        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(qRgb(90, 120, 150));
        photo_ = dir_.filePath(QStringLiteral("photo.png"));
        QVERIFY(image.save(photo_));
    }

    void aMissingModelNamesItsPathAndKeepsTheCommand() {
        const QString app = dir_.filePath(QStringLiteral("no-model/"));
        QDir().mkpath(app);
        auto w = NewWindow(app);
        StateReceiver receiver(w.get());
        MessageCatcher message;
        w->RunCommand(CommandId::RemoveBackground);
        QVERIFY(Settled(*w));
        QCOMPARE(message.caption, UiText(40343));
        QCOMPARE(message.text, UiText(40830) + app + QStringLiteral("u2net.onnx"));
        QCOMPARE(message.icon, QMessageBox::Critical);
        QVERIFY(receiver.count > 0);
        QVERIFY(receiver.last.backgroundRemovalAvailable);
        QVERIFY(!QFile::exists(app + QString::fromStdString(settings_.markerName)));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void aRuntimeFailureWarnsWritesTheMarkerAndGreysTheCommand() {
        // The model is there; the runtime is not beside this test program.
        const QString app = dir_.filePath(QStringLiteral("no-runtime/"));
        QDir().mkpath(app);
        QVERIFY(QFile::copy(QStringLiteral(HALVORN_STAGE_DIR "/u2net.onnx"),
                            app + QStringLiteral("u2net.onnx")));
        auto w = NewWindow(app);
        StateReceiver receiver(w.get());
        MessageCatcher message;
        w->RunCommand(CommandId::RemoveBackground);
        QVERIFY(Settled(*w));
        QCOMPARE(message.caption, UiText(40488));
        QCOMPARE(message.text, UiText(40486) + UiText(40489) + UiText(40487));
        QCOMPARE(message.icon, QMessageBox::Warning);
        QVERIFY(QFile::exists(app + QString::fromStdString(settings_.markerName)));
        QVERIFY(receiver.count > 0);
        QVERIFY(!receiver.last.backgroundRemovalAvailable);
        QVERIFY(!w->State().backgroundRemovalAvailable);
    }
};

QTEST_MAIN(BackgroundRemovalWindowTest)
#include "background_removal_window_test.moc"
