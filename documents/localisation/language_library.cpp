#include "documents/localisation/language_library.h"

#include "documents/localisation/utf8_text.h"

namespace halvorn {

bool LanguageLibrary::Load(const std::string& path) {
    Free();
    StringFileResult read = ReadStringFile(path);
    if (!read.ok)
        return false;
    table_ = std::move(read.table);
    path_ = path;
    return true;
}

void LanguageLibrary::Free() {
    table_.reset();
    path_.clear();
}

std::string LanguageLibrary::Text(std::uint32_t number) const {
    if (!table_)
        return {};
    const auto it = table_->find(number);
    if (it == table_->end() || it->second.empty())
        return std::string(kMissingString);
    return std::string(CutToUtf16Units(it->second, kMaxTextUnits));
}

std::string LanguageLibrary::MenuText(std::uint32_t number) const {
    if (!table_)
        return {};
    const auto it = table_->find(number);
    if (it == table_->end())
        return {};
    return std::string(CutToUtf16Units(it->second, kMaxMenuTextUnits));
}

}  // namespace halvorn
