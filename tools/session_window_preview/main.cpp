// Shows one session window in a plain top-level window, for looking at it before the frame
// exists:
//   halvorn_session_window_preview PHOTO [--data FOLDER] [--final] [--zoom PERCENT]
//                                  [--no-warning] [--results] [--command N]...
//                                  [--grab FILE.png] [--quit MS]
// --data: the per-user data folder to use (default: a fresh temporary folder);
// --final: run "Final Process" after opening; --no-warning: no resolution warning;
// --results: show the engraved image on the left and the simulated one on the right;
// --command N: run session command N (repeatable, in order); --zoom: set
// both views to that zoom;
// --grab: save the window as the widgets draw it; --quit: close after that many ms.
// --open-session FILE: load a session file instead of opening a photo (Qt keeps
// "--session" for itself);
// --answer DIR: answer the dialogs the commands open and save a picture of each into DIR
// (the resize dialog asks for --resize PERCENT, the save-options dialog keeps its choice,
// each file dialog takes the next --file PATH, a message box is acknowledged).
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "documents/app_folders.h"
#include "documents/initialise_settings.h"
#include "documents/localisation/text_by_number.h"
#include "session/window/dialogs/file_dialogs.h"
#include "session/window/dialogs/resize_dialog.h"
#include "session/window/session_canvas.h"
#include "session/window/session_window.h"

using namespace halvorn;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString photo, data, grab, session, answer;
    QStringList files;
    QString resize = QStringLiteral("100");
    bool final = false;
    bool noWarning = false;
    bool results = false;
    QList<int> commands;
    double zoom = 0.0;
    int quitAfter = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == QLatin1String("--data") && more)
            data = args[++i];
        else if (a == QLatin1String("--open-session") && more)
            session = args[++i];
        else if (a == QLatin1String("--answer") && more)
            answer = args[++i];
        else if (a == QLatin1String("--file") && more)
            files << args[++i];
        else if (a == QLatin1String("--resize") && more)
            resize = args[++i];
        else if (a == QLatin1String("--final"))
            final = true;
        else if (a == QLatin1String("--command") && more)
            commands << args[++i].toInt();
        else if (a == QLatin1String("--results"))
            results = true;
        else if (a == QLatin1String("--no-warning"))
            noWarning = true;
        else if (a == QLatin1String("--zoom") && more)
            zoom = args[++i].toDouble();
        else if (a == QLatin1String("--grab") && more)
            grab = args[++i];
        else if (a == QLatin1String("--quit") && more)
            quitAfter = args[++i].toInt();
        else
            photo = a;
    }
    QTemporaryDir temporary;
    if (data.isEmpty())
        data = temporary.path();
    QDir().mkpath(data);

    SettingsFolders folders;
    folders.applicationFolder = GetAppFolder();
    folders.userDataFolder = QDir(data).absolutePath().toStdString() + "/";
    ProcessLocalisation().Start({folders.applicationFolder, folders.userDataFolder});
    AppSettings settings;
    const InitialiseResult started =
        InitialiseSettings(settings, ProcessLocalisation().BaseName(false), folders);
    if (!started.ok) {
        std::fprintf(stderr, "%s\n", started.message.c_str());
        return 1;
    }

    if (noWarning)
        settings.showDpiMismatch = false;
    SessionWindow window(settings, folders.applicationFolder, 1);
    window.resize(1400, 900);
    window.show();
    QObject::connect(&window, &SessionWindow::closeRequested, &app, &QApplication::quit);
    // Answers the dialogs as a user would, after a pause in which they are seen and pictured.
    int dialogCount = 0;
    QPointer<QWidget> answered;
    QTimer answering;
    if (!answer.isEmpty()) {
        UseNativeFileDialogs(false);
        QDir().mkpath(answer);
        answering.setInterval(400);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == answered.data())
                return;
            answered = modal;
            if (auto* resizing = qobject_cast<ResizeDialog*>(modal)) {
                resizing->WidthPercentEdit()->setText(resize);
                QApplication::processEvents();
            } else if (auto* files_ = qobject_cast<QFileDialog*>(modal)) {
                const QString next = files.isEmpty() ? QString() : files.takeFirst();
                if (next.isEmpty()) {
                    files_->reject();
                    return;
                }
                files_->setDirectory(QFileInfo(next).absolutePath());
                if (auto* edit = files_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    edit->setText(QFileInfo(next).fileName());
                QApplication::processEvents();
            }
            modal->grab().save(QDir(answer).filePath(
                QStringLiteral("dialog-%1.png").arg(++dialogCount, 2, 10, QLatin1Char('0'))));
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
                box->accept();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        });
        answering.start();
    }
    QTimer::singleShot(0, &window, [&] {
        if (!session.isEmpty()) {
            window.OpenSession(session);
            std::fprintf(stderr, "session: %s, image %s (%d x %d)\n", qPrintable(session),
                         window.GetSession().ImagePath().c_str(), window.GetSession().ImageWidth(),
                         window.GetSession().ImageHeight());
        }
        if (!photo.isEmpty())
            window.OpenImage(photo);
        if (final)
            window.RunCommand(CommandId::FinalProcess);
        if (results) {
            // The left bar's engraved button and the right bar's simulated one.
            emit window.Canvas()->slotClicked(false, 5);
            emit window.Canvas()->slotClicked(true, 3);
        }
        for (int command : commands)
            window.RunCommand(static_cast<CommandId>(command));
        if (zoom > 0.0) {
            for (QLineEdit* edit : {window.ZoomEdit(0), window.ZoomEdit(1)}) {
                edit->setText(QString::number(zoom));
                emit edit->returnPressed();
            }
        }
        if (!grab.isEmpty())
            window.grab().save(grab);
    });
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    return app.exec();
}
