#include "documents/localisation/text_by_number.h"

#include "documents/localisation/built_in_text.h"
#include "documents/localisation/utf8_text.h"

namespace halvorn {

Localisation& ProcessLocalisation() {
    static Localisation localisation;
    return localisation;
}

std::string TextByNumber(std::uint32_t number) {
    const Localisation& localisation = ProcessLocalisation();
    if (localisation.Library().IsLoaded())
        return localisation.Text(number);
    return std::string(CutToUtf16Units(BuiltInText(number), kMaxTextUnits));
}

}  // namespace halvorn
