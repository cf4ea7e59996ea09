#include "dialogs/library/select_material_logic.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <utility>

#include "documents/localisation/utf8_text.h"
#include "documents/material_library.h"

namespace halvorn {

namespace {

/// The UTF-16 code units of a UTF-8 text; a byte that starts no valid sequence counts as one
/// unit of its own value.
std::u16string Utf16Units(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i);
        const auto lead = static_cast<unsigned char>(text[i]);
        if (length <= 1) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        char32_t cp = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += length;
    }
    return out;
}

}  // namespace

bool MaterialTextLess(const std::string& a, const std::string& b) {
    return Utf16Units(a) < Utf16Units(b);
}

SelectMaterialLogic::SelectMaterialLogic(std::vector<MaterialRecord> workingEntries,
                                         const MaterialRecord& current)
    : materials_(std::move(workingEntries)) {
    std::vector<int> order(materials_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int x, int y) {
        const MaterialRecord& a = materials_[static_cast<std::size_t>(x)];
        const MaterialRecord& b = materials_[static_cast<std::size_t>(y)];
        if (a.type != b.type)
            return MaterialTextLess(a.type, b.type);
        return MaterialTextLess(a.name, b.name);
    });
    const std::string* groupType = nullptr;
    for (const int index : order) {
        const MaterialRecord& m = materials_[static_cast<std::size_t>(index)];
        if (!groupType || *groupType != m.type) {
            if (groupType)
                rows_.push_back({"", -1});
            rows_.push_back({" --- " + m.type + " ---", -1});
            groupType = &m.type;
        }
        if (m.name == current.name && m.type == current.type)
            initialRow_ = static_cast<int>(rows_.size());
        rows_.push_back({"    " + m.name, index});
    }
}

SelectMaterialLogic SelectMaterialLogic::FromLibrary(const std::string& libraryPath,
                                                     const MaterialRecord& current) {
    return SelectMaterialLogic(ListMaterials(libraryPath, MaterialFilter::Working), current);
}

const MaterialRecord* SelectMaterialLogic::MaterialAt(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return nullptr;
    const int index = rows_[static_cast<std::size_t>(row)].material;
    return index < 0 ? nullptr : &materials_[static_cast<std::size_t>(index)];
}

MaterialRecord* SelectMaterialLogic::MutableMaterialAt(int row) {
    return const_cast<MaterialRecord*>(std::as_const(*this).MaterialAt(row));
}

int SelectMaterialLogic::SelectionFor(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return row;
    for (int r = row; r < static_cast<int>(rows_.size()); ++r) {
        if (MaterialAt(r))
            return r;
    }
    return row;
}

int SelectMaterialLogic::SelectionUpwardsFor(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return row;
    for (int r = row; r >= 0; --r) {
        if (MaterialAt(r))
            return r;
    }
    return SelectionFor(row);
}

bool SelectMaterialLogic::Accept(int selectedRow, MaterialRecord& out) const {
    const MaterialRecord* m = MaterialAt(selectedRow);
    if (!m)
        return false;
    out = *m;
    return true;
}

MaterialDetails SelectMaterialLogic::Details(const MaterialRecord& material,
                                             const AppSettings& settings) {
    // With no application folder the rule gives the application's picture as the material
    // folder and the file name, the form the field shows; the user's own picture by its path.
    return {material.name, material.type, MaterialPicturePath({}, settings, material.image),
            settings.appVersion};
}

}  // namespace halvorn
