#include "shell/program.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>

#include <cstdlib>
#include <ctime>

#include "documents/app_folders.h"
#include "documents/initialise_settings.h"
#include "documents/localisation/text_by_number.h"
#include "documents/process_temp_folder.h"
#include "engine/memory_reuse.h"
#include "resources/icons/artwork.h"
#include "session/window/ui_text.h"
#include "shell/frame_window.h"
#include "shell/shell_text.h"
#include "shell/single_instance.h"
#include "shell/stop_signals.h"

namespace halvorn {

int RunProgram(int argc, char** argv) {
    KeepLargeBuffersForReuse();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halvorn"));
    QApplication::setDesktopFileName(QStringLiteral("halvorn"));
    QApplication::setWindowIcon(ArtworkIcon("halvorn"));
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    const QStringList arguments = QApplication::arguments();
    const QString file =
        arguments.size() > 1 ? QDir::current().absoluteFilePath(arguments[1]) : QString();

    SingleInstance instance;
    if (instance.Start(file) == SingleInstance::StartResult::HandedOver)
        return 0;

    const std::string appFolder = GetAppFolder();
    const SettingsFolders folders{appFolder, GetUserDataFolder(appFolder)};
    Localisation& localisation = ProcessLocalisation();
    localisation.Start({folders.applicationFolder, folders.userDataFolder});

    AppSettings settings;
    const InitialiseResult started =
        InitialiseSettings(settings, localisation.BaseName(false), folders);
    if (!started.ok) {
        QMessageBox::critical(nullptr, QString::fromStdString(started.caption),
                              QString::fromStdString(started.message));
        return 1;
    }
    // The pipeline and session files of this run go into a folder of its own, removed at exit
    // (after the frame, declared below); folders of programs that died are removed now.
    // Other windows and command-line runs never meet them.
    ProcessTempFolder tempFolder;
    if (!tempFolder.Start(settings)) {
        QMessageBox::critical(nullptr, UiText(40343),
                              UiText(40787) + QString::fromStdString(TempFolderPath(settings)));
        return 1;
    }

    FrameWindow frame(std::move(settings), appFolder);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        const ScreenRect r = FrameRectangle({work.left(), work.top(), work.width(), work.height()},
                                            frame.WidthForSessions());
        frame.setGeometry(r.left, r.top, r.width, r.height);
    }
    QObject::connect(&instance, &SingleInstance::fileHandedOver, &frame,
                     [&frame](const QString& path) {
                         frame.OpenInNewSession(path);
                         frame.BringToFront();
                     });
    StopSignals stop;
    // A termination signal (logout, kill) cannot wait for an answer: sessions close unasked.
    QObject::connect(&stop, &StopSignals::stopRequested, &frame, &FrameWindow::CloseWithoutAsking);
    frame.show();
    if (!file.isEmpty())
        frame.OpenInNewSession(file);
    return QApplication::exec();
}

}  // namespace halvorn
