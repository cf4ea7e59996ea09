/*
 * Turns parsed blocks into materials and, in a second step, swaps their names for translated ones.
 * An entry is either one of the material's own keys, stored by hand-written branches, or a field
 * of ProcessParameters, found by name through VisitFields and filled by templates that suit
 * scalars and nested arrays alike. The block's own entries are applied first, the defaults fill
 * the gaps, and the finished record is then encoded into the material's data. The first fault ends
 * the work and is passed back in a TableError.
 */
#include "tools/libraries/material_table.h"

#include <cstdint>
#include <limits>
#include <set>
#include <string_view>

#include "documents/parameter_block.h"

namespace halvorn::tools {

namespace {

// Each material block must give all of these itself; the defaults are read as record fields only.
// A key added here also needs a branch in SetMaterialKey, which otherwise accepts it without
// storing anything.
constexpr std::string_view kMaterialKeys[] = {"type",      "name",   "version",         "image",
                                              "imageType", "colour", "referenceMachine"};
// Upper limit for responseCount and spotCount. The error text in ReadMaterialBlock spells the
// number out and has to change with it.
constexpr int kMaxTableValues = 11;

// The overloads share one name so that SetValue picks the parser from the field's element type.
bool ParseScalar(const std::string& text, float& out) {
    const auto value = ParseTableReal(text);
    // Tested before the conversion, because a value beyond the float range has no defined result.
    if (!value || std::abs(*value) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(*value);
    return true;
}

bool ParseScalar(const std::string& text, std::int32_t& out) {
    const auto value = ParseTableInteger(text);
    if (!value)
        return false;
    out = static_cast<std::int32_t>(*value);
    return true;
}

bool ParseScalar(const std::string& text, std::uint8_t& out) {
    const auto value = ParseTableInteger(text);
    // The range is checked before narrowing, as 256 would otherwise wrap to 0.
    if (!value || *value < 0 || *value > 255)
        return false;
    out = static_cast<std::uint8_t>(*value);
    return true;
}

/// Number of scalar values a field holds.
template <class T>
constexpr std::size_t ValueCount(const T*) {
    return 1;
}
template <class T, std::size_t N>
constexpr std::size_t ValueCount(const std::array<T, N>*) {
    return N * ValueCount(static_cast<const T*>(nullptr));
}

/// Sets scalar number `index` of a field (arrays flattened in order).
template <class T>
bool SetValue(T& field, std::size_t, const std::string& text) {
    return ParseScalar(text, field);
}
template <class T, std::size_t N>
bool SetValue(std::array<T, N>& field, std::size_t index, const std::string& text) {
    const std::size_t per = ValueCount(static_cast<const T*>(nullptr));
    return SetValue(field[index / per], index % per, text);
}

/// Sets the record field named `key` from a value; false with `problem` when the key names no
/// field (problem empty) or the value does not fit it.
bool SetParameterField(ProcessParameters& params, const std::string& key, const std::string& value,
                       bool& known, std::string& problem) {
    known = false;
    bool ok = true;
    // The visitor cannot break off the walk, so once a field has matched, the remaining ones
    // return at once.
    VisitFields([&](std::string_view name, std::size_t, auto member) {
        if (known || name != key)
            return;
        known = true;
        auto& field = params.*member;
        using Field = std::remove_reference_t<decltype(field)>;
        const std::vector<std::string> items = SplitList(value);
        const std::size_t capacity = ValueCount(static_cast<const Field*>(nullptr));
        if (items.empty() || items.size() > capacity) {
            problem = "\"" + key + "\" takes 1 to " + std::to_string(capacity) + " values";
            ok = false;
            return;
        }
        // Resetting first makes a short list well defined: two values for a field of three leave
        // the third at zero.
        field = Field{};
        for (std::size_t i = 0; i < items.size() && ok; ++i) {
            if (!SetValue(field, i, items[i])) {
                problem = "\"" + items[i] + "\" is no value for \"" + key + "\"";
                ok = false;
            }
        }
    });
    return known && ok;
}

bool IsMaterialKey(std::string_view key) {
    for (const std::string_view known : kMaterialKeys) {
        if (key == known)
            return true;
    }
    return false;
}

bool SetMaterialKey(ShippedMaterial& material, const TableEntry& entry, TableError& error) {
    MaterialRecord& record = material.entry;
    if (entry.key == "type") {
        record.type = entry.value;
    } else if (entry.key == "name") {
        record.name = entry.value;
    } else if (entry.key == "version") {
        record.version = entry.value;
    } else if (entry.key == "image") {
        record.image = entry.value;
    } else if (entry.key == "imageType") {
        const auto value = ParseTableInteger(entry.value);
        if (!value) {
            error = {entry.line, "imageType is a whole number"};
            return false;
        }
        record.imageType = static_cast<std::int32_t>(*value);
    } else if (entry.key == "colour") {
        // Parsing and formatting again must give back the same text, so a colour component written
        // as 0.5 instead of 0.500 is refused. The text itself is then stored.
        if (FormatMaterialColour(ParseMaterialColour(entry.value)) != entry.value) {
            error = {entry.line,
                     "the colour is not in its written form "
                     "\"B:%.3f,C:%.3f,R:%.3f,G:%.3f,BL:%.3f\""};
            return false;
        }
        record.colour = entry.value;
    } else if (entry.key == "referenceMachine") {
        const std::size_t bar = entry.value.find(" | ");
        // Neither side may be empty. In "A | B" the bar is found at 1, so the make is the first
        // character and the model starts at 1 + 3 = 4; "A | " has size 4 and is refused.
        if (bar == std::string::npos || bar == 0 || bar + 3 >= entry.value.size()) {
            error = {entry.line, "referenceMachine is \"make | model\""};
            return false;
        }
        material.referenceMake = entry.value.substr(0, bar);
        material.referenceModel = entry.value.substr(bar + 3);
    }
    return true;
}

bool SetRecordEntry(ShippedMaterial& material, const TableEntry& entry, TableError& error) {
    bool known = false;
    std::string problem;
    if (SetParameterField(material.params, entry.key, entry.value, known, problem))
        return true;
    // `known` tells a bad value, which comes with its own message, from a name that matches no
    // field.
    error = {entry.line, known ? problem : "unknown key \"" + entry.key + "\""};
    return false;
}

// `defaults` may be null. `given` collects the keys from both sources and is what the completeness
// checks rely on, since the record alone cannot show which fields were set.
bool ReadMaterialBlock(const TableBlock& block, const TableBlock* defaults,
                       ShippedMaterial& material, TableError& error) {
    material.line = block.line;
    std::set<std::string> given;
    for (const TableEntry& entry : block.entries) {
        const bool ok = IsMaterialKey(entry.key) ? SetMaterialKey(material, entry, error)
                                                 : SetRecordEntry(material, entry, error);
        if (!ok)
            return false;
        given.insert(entry.key);
    }
    if (defaults != nullptr) {
        for (const TableEntry& entry : defaults->entries) {
            // The insertion succeeds only for a key the block has not given, so the block's value
            // wins and its default is skipped.
            if (given.insert(entry.key).second && !SetRecordEntry(material, entry, error))
                return false;
        }
    }
    for (const std::string_view key : kMaterialKeys) {
        if (!given.contains(std::string(key))) {
            error = {block.line, "the material has no \"" + std::string(key) + "\""};
            return false;
        }
    }
    bool complete = true;
    // Asks for every field that VisitFields reports, so a field added to the record becomes
    // mandatory in the tables as well. `complete` keeps the first missing one in the message.
    VisitFields([&](std::string_view name, std::size_t, auto) {
        if (complete && !given.contains(std::string(name))) {
            error = {block.line, "the record field \"" + std::string(name) + "\" is not given"};
            complete = false;
        }
    });
    if (!complete)
        return false;
    const ProcessParameters& p = material.params;
    if (p.responseCount < 1 || p.responseCount > kMaxTableValues || p.spotCount < 1 ||
        p.spotCount > kMaxTableValues) {
        error = {block.line, "responseCount and spotCount are 1 to 11"};
        return false;
    }
    // Encoded last, because later changes to params would not reach the data.
    material.entry.data = EncodeParameterBlock(p);
    return true;
}

bool ReadNameMap(const TableBlock& block, std::map<std::string, std::string>& names,
                 TableError& error) {
    for (const TableEntry& entry : block.entries) {
        if (entry.value.empty()) {
            error = {entry.line, "no translation for \"" + entry.key + "\""};
            return false;
        }
        // Blocks of the same kind add to one map, and a key that comes again replaces its earlier
        // translation.
        names[entry.key] = entry.value;
    }
    return true;
}

}  // namespace

bool ReadMaterialTable(const Table& table, std::vector<ShippedMaterial>& materials,
                       TableError& error) {
    materials.clear();
    const TableBlock* defaults = nullptr;
    std::set<std::string> names;
    for (const TableBlock& block : table.blocks) {
        if (block.name == "defaults") {
            // A later defaults block is refused because the materials before it would already have
            // been completed without it.
            if (defaults != nullptr || !materials.empty()) {
                error = {block.line, "one [defaults] block, before the materials"};
                return false;
            }
            // The defaults are applied to a throwaway material so that a fault in them is reported
            // even if every material overrides that key. The values themselves are applied anew
            // for each material.
            ShippedMaterial probe;
            for (const TableEntry& entry : block.entries) {
                if (!SetRecordEntry(probe, entry, error))
                    return false;
            }
            // Points into `table`, which is constant and outlives the loop.
            defaults = &block;
            continue;
        }
        if (block.name != "material") {
            error = {block.line, "unknown block [" + block.name + "]"};
            return false;
        }
        ShippedMaterial material;
        if (!ReadMaterialBlock(block, defaults, material, error))
            return false;
        // Done before the move below, which may leave the name empty.
        if (!names.insert(material.entry.name).second) {
            error = {block.line, "the material \"" + material.entry.name + "\" is given twice"};
            return false;
        }
        materials.push_back(std::move(material));
    }
    if (materials.empty()) {
        error = {0, "the table holds no material"};
        return false;
    }
    return true;
}

bool ReadTranslations(const Table& table, Translations& translations, TableError& error) {
    translations = {};
    for (const TableBlock& block : table.blocks) {
        std::map<std::string, std::string>* names = block.name == "types" ? &translations.types
                                                    : block.name == "materials"
                                                        ? &translations.materials
                                                        : nullptr;
        if (names == nullptr) {
            error = {block.line, "unknown block [" + block.name + "]"};
            return false;
        }
        if (!ReadNameMap(block, *names, error))
            return false;
    }
    return true;
}

bool TranslateMaterials(std::vector<ShippedMaterial>& materials, const Translations& translations,
                        TableError& error) {
    std::set<std::string> names;
    for (ShippedMaterial& material : materials) {
        const auto type = translations.types.find(material.entry.type);
        if (type == translations.types.end()) {
            error = {0, "no translation for the type \"" + material.entry.type + "\""};
            return false;
        }
        const auto name = translations.materials.find(material.entry.name);
        if (name == translations.materials.end()) {
            error = {0, "no translation for the material \"" + material.entry.name + "\""};
            return false;
        }
        // Uniqueness is checked on the translated names, since two different names may map to the
        // same one.
        if (!names.insert(name->second).second) {
            error = {0, "two materials translate to \"" + name->second + "\""};
            return false;
        }
        // Assigned only after both lookups, which need the original type and name as keys.
        material.entry.type = type->second;
        material.entry.name = name->second;
    }
    return true;
}

}  // namespace halvorn::tools
