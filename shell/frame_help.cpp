// The Help menu: the guide to getting started, the introduction video, the About box and the
// language list.
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "documents/localisation/text_by_number.h"
#include "session/window/ui_text.h"
#include "shell/dialogs/about_dialog.h"
#include "shell/dialogs/select_language_dialog.h"
#include "shell/frame_window.h"
#include "shell/shell_text.h"

namespace halvorn {

namespace {

constexpr int kTextGuideMissing = 41112;
constexpr int kTextGuideMissingCaption = 41113;
constexpr int kTextGuideNotOpened = 41114;

QFileInfo IntroVideo(const std::string& appFolder) {
    return QFileInfo(QString::fromStdString(appFolder) + QStringLiteral("Intro to Halvorn.mp4"));
}

}  // namespace

void FrameWindow::UpdateHelpMenu() {
    const QFileInfo video = IntroVideo(appFolder_);
    Action(CommandId::IntroVideo)->setVisible(video.exists() && !video.isDir());
}

void FrameWindow::OpenGettingStarted() {
    const std::vector<std::string> pages =
        GettingStartedPages(appFolder_, ProcessLocalisation().BaseName(false));
    for (const std::string& page : pages) {
        const QFileInfo file(QString::fromStdString(page));
        if (!file.isFile())
            continue;
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath())))
            QMessageBox::warning(this, UiText(kTextGuideMissingCaption),
                                 UiText(kTextGuideNotOpened) + file.absoluteFilePath());
        return;
    }
    QMessageBox::warning(this, UiText(kTextGuideMissingCaption),
                         UiText(kTextGuideMissing) + QString::fromStdString(pages.back()));
}

void FrameWindow::OpenIntroVideo() {
    const QFileInfo video = IntroVideo(appFolder_);
    if (video.exists() && !video.isDir()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(video.absoluteFilePath()));
        return;
    }
    QMessageBox::warning(this, UiText(40760), UiText(40759));
}

void FrameWindow::ShowAbout() {
    AboutDialog dialog(appFolder_, this);
    dialog.exec();
}

void FrameWindow::SelectLanguage() {
    const std::int32_t number =
        SelectLanguageDialog::Choose(ProcessLocalisation().Languages(), this);
    if (number != 0)
        SwitchLanguage(number);
}

}  // namespace halvorn
