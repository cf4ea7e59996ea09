#include "documents/localisation/text_by_number.h"

namespace halvorn {

Localisation& ProcessLocalisation() {
    static Localisation localisation;
    return localisation;
}

std::string TextByNumber(std::uint32_t number) {
    return ProcessLocalisation().Text(number);
}

}  // namespace halvorn
