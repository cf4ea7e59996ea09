#pragma once

#include <QBasicTimer>
#include <QDialog>
#include <QPixmap>

#include "shell/dialogs/about_animation.h"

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

/// The About box: program icon, name and version, the animated picture and the EXIT button.
class AboutDialog : public QDialog {
    Q_OBJECT

  public:
    explicit AboutDialog(QWidget* parent = nullptr);

    AboutPicture* Picture() const { return picture_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    AboutPicture* picture_ = nullptr;
};

}  // namespace halvorn
