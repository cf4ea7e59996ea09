#pragma once

#include <QPushButton>

#include <initializer_list>

namespace halvorn {

/// Buttons that act inside a dialog (open another dialog, reset, use, add, delete) leave Return
/// to the dialog's default button: the focus stays on such a button after it was used, and
/// Return must still press OK. Space still presses the focused button.
inline void LeaveReturnToDefault(std::initializer_list<QPushButton*> buttons) {
    for (QPushButton* button : buttons)
        button->setAutoDefault(false);
}

}  // namespace halvorn
