// Shows a session's original and engraved previews above the parameter panel, wired as the
// session window wires it, for looking at the layout on a real display:
//   panel_preview PHOTO [SECONDS [SHOT.png [LANGUAGE-NUMBER]]]
// The window closes itself after SECONDS (default 3); with SHOT.png it is grabbed first.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "documents/localisation/text_by_number.h"
#include "session/core/session.h"
#include "session/window/parameter_panel.h"

namespace {

QImage Preview(const halvorn::Session& s, halvorn::ImageKind kind) {
    const halvorn::PixelView v = s.ImageView(kind);
    if (!v.Valid())
        return {};
    QImage::Format format = QImage::Format_Grayscale8;
    if (v.layout == halvorn::PixelLayout::Bgra32)
        format = QImage::Format_ARGB32;
    else if (v.layout == halvorn::PixelLayout::Bgr24)
        format = QImage::Format_BGR888;
    return QImage(v.data, v.width, v.height, static_cast<qsizetype>(v.stride), format).copy();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QTemporaryDir data;
    halvorn::ProcessLocalisation().Start({HALVORN_STAGE_DIR "/", data.path().toStdString() + "/"});
    if (argc > 4)  // a language number of languages.xml
        halvorn::ProcessLocalisation().SelectLanguage(std::atoi(argv[4]), nullptr);
    halvorn::AppSettings settings;
    settings.dataFolder = data.path().toStdString() + "/";
    settings.model.dpi = 300;
    settings.params.screenEnabled = 1;
    settings.params.thresholdEnabled = 1;
    auto session = std::make_unique<halvorn::Session>(settings, HALVORN_STAGE_DIR "/");
    session->SetSurfaceSeed(1);
    if (!session->OpenImage(argv[1], halvorn::OpenMode::Fresh).ok)
        return 1;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Parameter panel"));
    auto* column = new QVBoxLayout(&window);
    auto* views = new QHBoxLayout;
    auto* left = new QLabel;
    auto* right = new QLabel;
    for (QLabel* view : {left, right}) {
        view->setAlignment(Qt::AlignCenter);
        view->setMinimumSize(560, 420);
        view->setStyleSheet(QStringLiteral("background: #5a5a5a"));
        views->addWidget(view);
    }
    column->addLayout(views, 1);
    auto* panel = new halvorn::ParameterPanel;
    column->addWidget(panel, 0, Qt::AlignHCenter);

    const auto show = [&] {
        left->setPixmap(QPixmap::fromImage(Preview(*session, halvorn::ImageKind::Original))
                            .scaled(left->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        right->setPixmap(QPixmap::fromImage(Preview(*session, halvorn::ImageKind::Engraved))
                             .scaled(right->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    };
    QObject::connect(panel, &halvorn::ParameterPanel::parameterUpdate, panel,
                     [&](const halvorn::ParameterUpdate& u) {
                         session->RegeneratePreviews(&u);
                         show();
                     });
    panel->LoadFromSession(*session);
    window.resize(1300, 700);
    window.show();
    show();

    const int seconds = argc > 2 ? std::atoi(argv[2]) : 3;
    QTimer::singleShot(seconds * 1000, &window, [&] {
        if (argc > 3)
            window.grab().save(QString::fromLocal8Bit(argv[3]));
        app.quit();
    });
    return app.exec();
}
