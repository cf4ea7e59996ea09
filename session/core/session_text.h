#pragma once

#include <string>

namespace halvorn {

/// A text by number from the program's language library, or from the program's own table when
/// no library is loaded (headless use).
std::string SessionText(int number);

/// The image path a pasted image gets: text 40571 "Pasted Image (Clipboard)".
std::string PastedImageName();

}  // namespace halvorn
