#include "shell/program.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "documents/app_folders.h"
#include "documents/initialise_settings.h"
#include "documents/localisation/text_by_number.h"
#include "documents/process_temp_folder.h"
#include "engine/memory_reuse.h"
#include "resources/icons/artwork.h"
#include "session/core/onnx_runtime.h"
#include "session/window/ui_text.h"
#include "shell/frame_window.h"
#include "shell/shell_text.h"
#include "shell/single_instance.h"
#include "shell/stop_signals.h"

namespace halvorn {

namespace {

/// The warning that the language library could not be loaded (text, caption).
constexpr int kLanguageLibraryMissingText = 41007;
constexpr int kLanguageLibraryMissingCaption = 41008;

constexpr const char* kUsage =
    "Usage: halvorn [PHOTO | SESSION.hvs]\n"
    "Turns photographs into bitmaps ready for laser engraving.\n"
    "\n"
    "Opens PHOTO, or the session file SESSION.hvs, in a new session. When a Halvorn window of\n"
    "the same user, desktop session and data folder runs, the file is handed to it instead.\n"
    "\n"
    "  -h, --help     show this text and end\n"
    "  --version      show the version and end\n"
    "\n"
    "halvorn-cli --help lists the commands of the engraver without a window.\n";

/// --help and --version are answered before anything else, so that they need no display and
/// open no window: true (with the exit status in `status`) when the first argument is one.
bool AnswerInformationOption(int argc, char** argv, int& status) {
    if (argc < 2)
        return false;
    const std::string_view option = argv[1];
    if (option == "--help" || option == "-h") {
        std::fputs(kUsage, stdout);
    } else if (option == "--version") {
        std::printf("halvorn %s\n", HALVORN_VERSION);
    } else {
        return false;
    }
    status = std::fflush(stdout) == 0 ? 0 : 1;
    return true;
}

}  // namespace

int RunProgram(int argc, char** argv) {
    if (int status = 0; AnswerInformationOption(argc, argv, status))
        return status;
    KeepLargeBuffersForReuse();
    onnx::KeepTelemetryOff();  // before any thread runs
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halvorn"));
    QApplication::setDesktopFileName(QStringLiteral("halvorn"));
    QApplication::setWindowIcon(ArtworkIcon("halvorn"));
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    const QStringList arguments = QApplication::arguments();
    const QString file =
        arguments.size() > 1 ? QDir::current().absoluteFilePath(arguments[1]) : QString();

    // One frame per user, desktop session and data folder.
    const std::string appFolder = GetAppFolder();
    const SettingsFolders folders{appFolder, GetUserDataFolder(appFolder)};
    SingleInstance instance(SingleInstance::ServerName(folders.userDataFolder));
    if (instance.Start(file) == SingleInstance::StartResult::HandedOver)
        return 0;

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
    // A termination signal (logout, kill) cannot wait for an answer, and it may come while a
    // dialog or a message box runs its own event loop inside a session's command. Every event
    // loop is ended first (a dialog then returns as if cancelled, and one opened afterwards
    // returns at once), so that each command finishes; only once the outermost loop has
    // returned, with no session code left running, do the sessions close unasked.
    StopSignals stop;
    bool stopped = false;
    QObject::connect(&stop, &StopSignals::stopRequested, [&stopped] {
        stopped = true;
        QCoreApplication::exit(0);
    });
    frame.show();
    std::vector<StartWarning> warnings;
    if (started.preferencesUnreadable) {
        warnings.push_back({UiText(static_cast<int>(kPreferencesUnreadableCaption)),
                            UiText(static_cast<int>(kPreferencesUnreadableText)) +
                                QStringLiteral("\n\n") +
                                QString::fromStdString(PreferencesPath(frame.Settings()))});
    }
    if (!localisation.Library().IsLoaded()) {
        warnings.push_back({UiText(kLanguageLibraryMissingCaption),
                            UiText(kLanguageLibraryMissingText) + QStringLiteral("\n\n") +
                                QString::fromStdString(localisation.BaseName(true)) +
                                QStringLiteral(".lng")});
    }
    frame.ShowStartWarnings(std::move(warnings));
    // Opened from within the loop, so that any message of the open runs inside it too.
    if (!file.isEmpty())
        QTimer::singleShot(0, &frame, [&frame, file] { frame.OpenInNewSession(file); });
    const int status = QApplication::exec();
    if (!stopped)
        return status;
    frame.CloseWithoutAsking();
    return 0;
}

}  // namespace halvorn
