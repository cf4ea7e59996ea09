// Shows a session window in interactive mode with the parameter panel in its lower panel area,
// for looking at the layout on a real display:
//   panel_preview PHOTO [SECONDS [SHOT.png [LANGUAGE-NUMBER]]]
// The window closes itself after SECONDS (default 3); with SHOT.png it is grabbed first.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "documents/app_folders.h"
#include "documents/initialise_settings.h"
#include "documents/localisation/text_by_number.h"
#include "session/window/parameter_panel.h"
#include "session/window/session_window.h"

using namespace halvorn;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QTemporaryDir data;
    SettingsFolders folders;
    folders.applicationFolder = HALVORN_STAGE_DIR "/";
    folders.userDataFolder = QDir(data.path()).absolutePath().toStdString() + "/";
    ProcessLocalisation().Start({folders.applicationFolder, folders.userDataFolder});
    if (argc > 4)  // a language number of languages.xml
        ProcessLocalisation().SelectLanguage(std::atoi(argv[4]), nullptr);
    AppSettings settings;
    const InitialiseResult started =
        InitialiseSettings(settings, ProcessLocalisation().BaseName(false), folders);
    if (!started.ok) {
        std::fprintf(stderr, "%s\n", started.message.c_str());
        return 1;
    }

    SessionWindow window(settings, folders.applicationFolder, 1);
    ParameterPanel* panel = window.Panel();
    window.resize(1500, 900);
    window.show();
    QTimer::singleShot(0, &window, [&] {
        window.OpenImage(QString::fromLocal8Bit(argv[1]));
        panel->LoadFromSession(window.GetSession());
        window.RunCommand(CommandId::InteractiveMode);
    });
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 3;
    QTimer::singleShot(seconds * 1000, &window, [&] {
        if (argc > 3)
            window.grab().save(QString::fromLocal8Bit(argv[3]));
        app.quit();
    });
    return app.exec();
}
