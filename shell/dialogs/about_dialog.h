#pragma once

#include <QBasicTimer>
#include <QDialog>
#include <QPixmap>

#include <string>

#include "shell/dialogs/about_animation.h"

class QPlainTextEdit;

namespace halvorn {

/// The animated picture of the About box: a laser engraving the welcome artwork row by row.
/// A click pauses, resumes, or restarts a finished engraving.
class AboutPicture : public QWidget {
    Q_OBJECT

  public:
    explicit AboutPicture(QWidget* parent = nullptr);

    const AboutAnimation& Animation() const { return animation_; }
    bool Resting() const { return rest_.isActive(); }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void LoadPictures();

    AboutAnimation animation_;
    QBasicTimer tick_;
    QBasicTimer rest_;
    QPixmap base_;
    QPixmap engraved_;
    QPixmap head_;
};

/// The About box: program icon, name, version and copyright, the licences and third-party
/// notices the program ships, the animated picture and the Close button.
class AboutDialog : public QDialog {
    Q_OBJECT

  public:
    /// `appFolder` ends in "/"; the notices are read from its THIRD-PARTY-NOTICES.txt.
    explicit AboutDialog(const std::string& appFolder, QWidget* parent = nullptr);

    AboutPicture* Picture() const { return picture_; }
    /// The notices as shown: the file's text, or a line saying that it is missing.
    QString NoticesText() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    AboutPicture* picture_ = nullptr;
    QPlainTextEdit* notices_ = nullptr;
};

/// The name of the notices file in the application folder.
inline constexpr const char* kThirdPartyNoticesFile = "THIRD-PARTY-NOTICES.txt";

}  // namespace halvorn
