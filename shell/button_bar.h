#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>

#include <vector>

#include "session/core/command_id.h"

class QAction;

namespace halvorn {

/// The colours of a button-bar button in one state.
struct BarButtonColours {
    QColor top;
    QColor bottom;
    QColor text;
};

/// The gradient and text colours of button `id`: disabled, up, or down (pressed or checked).
BarButtonColours ButtonBarColours(CommandId id, bool disabled, bool down);

/// One button of the button bar: a large push button (or push-like check box) painted with a
/// vertical two-colour gradient, its 24 x 24 icon and a two-line centred caption. It shows and
/// triggers the frame's action of its command, so it is enabled and checked with it.
class BarButton : public QAbstractButton {
    Q_OBJECT

  public:
    BarButton(QAction* action, CommandId id, QIcon icon, QIcon checkedIcon,
              QWidget* parent = nullptr);

    CommandId Command() const { return id_; }
    QAction* Action() const { return action_; }
    /// Whether the action is checked (the button itself never toggles).
    bool IsOn() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void SyncFromAction();

    QAction* action_;
    CommandId id_;
    QIcon icon_;
    QIcon checkedIcon_;
};

/// The strip of nine buttons under the toolbar, with the divider between Save and Display
/// Info. Captions are set with SetCaption (shaped from the menu texts by the frame).
class ButtonBar : public QWidget {
    Q_OBJECT

  public:
    explicit ButtonBar(QWidget* parent = nullptr);

    void AddButton(BarButton* button);
    void AddDivider();
    BarButton* Button(CommandId id) const;
    const std::vector<BarButton*>& Buttons() const { return buttons_; }

  private:
    std::vector<BarButton*> buttons_;
};

}  // namespace halvorn
