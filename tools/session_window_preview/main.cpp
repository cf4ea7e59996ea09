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
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "documents/app_folders.h"
#include "documents/initialise_settings.h"
#include "documents/localisation/text_by_number.h"
#include "session/window/session_canvas.h"
#include "session/window/session_window.h"

using namespace halvorn;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString photo, data, grab;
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
    QTimer::singleShot(0, &window, [&] {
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
