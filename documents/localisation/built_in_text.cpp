#include "documents/localisation/built_in_text.h"

#include <algorithm>

namespace halvorn {

std::string_view BuiltInText(std::uint32_t number) {
    const auto table = BuiltInTable();
    const auto it = std::lower_bound(
        table.begin(), table.end(), number,
        [](const BuiltInEntry& entry, std::uint32_t wanted) { return entry.number < wanted; });
    if (it == table.end() || it->number != number)
        return {};
    return it->text;
}

}  // namespace halvorn
