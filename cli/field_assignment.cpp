#include "cli/field_assignment.h"

#include <array>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <variant>

#include "cli/number_text.h"

namespace halvorn::cli {

namespace {

using ScalarRef = std::variant<float*, std::int32_t*, std::uint8_t*>;

template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

/// Pointers to every number of `value` in stored order (arrays flattened).
template <class T>
void CollectScalars(T& value, std::vector<ScalarRef>& out) {
    if constexpr (IsArray<T>::value) {
        for (auto& element : value)
            CollectScalars(element, out);
    } else {
        static_assert(std::is_same_v<T, float> || std::is_same_v<T, std::int32_t> ||
                      std::is_same_v<T, std::uint8_t>);
        out.push_back(&value);
    }
}

// GCC 12 at -O3 reports a false -Wrestrict inside std::string for "text" + std::string&&
// (an overlapping copy that cannot happen); the concatenations here are plain and right.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
template <class T>
std::string TypeName() {
    if constexpr (IsArray<T>::value) {
        using Element = typename T::value_type;
        const std::string inner = TypeName<Element>();
        // Outer dimension first: uint8[10][3].
        const auto bracket = inner.find('[');
        const std::string dimension = "[" + std::to_string(std::tuple_size_v<T>) + "]";
        return bracket == std::string::npos
                   ? inner + dimension
                   : inner.substr(0, bracket) + dimension + inner.substr(bracket);
    } else if constexpr (std::is_same_v<T, float>) {
        return "float";
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return "int32";
    } else {
        return "uint8";
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::string ScalarTypeName(const ScalarRef& ref) {
    return std::visit([](auto* p) { return TypeName<std::remove_pointer_t<decltype(p)>>(); }, ref);
}

/// Parses `text` into the number `ref` points to; false when it does not fit.
bool StoreScalar(const ScalarRef& ref, std::string_view text) {
    return std::visit(
        [text](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, float>) {
                const auto v = ParseFloat(text);
                if (v)
                    *p = *v;
                return v.has_value();
            } else {
                const auto v = ParseInteger(text, std::numeric_limits<T>::min(),
                                            std::numeric_limits<T>::max());
                if (v)
                    *p = static_cast<T>(*v);
                return v.has_value();
            }
        },
        ref);
}

std::string FormatScalar(const ScalarRef& ref) {
    return std::visit(
        [](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, float>)
                return FormatFloat(*p);
            else
                return std::to_string(static_cast<long long>(*p));
        },
        ref);
}

std::vector<std::string_view> SplitList(std::string_view text) {
    std::vector<std::string_view> items;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        items.push_back(TrimSpaces(text.substr(start, comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return items;
}

/// Fills `targets` from the comma list in `value`; elements after the list become 0.
FieldResult StoreList(const std::vector<ScalarRef>& targets, std::string_view value,
                      const std::string& what, const std::string& type) {
    if (TrimSpaces(value).empty())
        return FieldResult::Failure(what + ": no value given (" + type + ")");
    const std::vector<std::string_view> items = SplitList(value);
    if (items.size() > targets.size()) {
        return FieldResult::Failure(what + " takes at most " + std::to_string(targets.size()) +
                                    " values (" + type + "), not " + std::to_string(items.size()));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].empty()) {
            return FieldResult::Failure(what + ": value " + std::to_string(i + 1) +
                                        " is missing (" + type + ")");
        }
        if (!StoreScalar(targets[i], items[i])) {
            const std::string scalar = ScalarTypeName(targets[i]);
            const char* kind = scalar == "float"   ? "a finite number"
                               : scalar == "uint8" ? "a whole number 0..255"
                                                   : "a whole number in the int32 range";
            return FieldResult::Failure(what + ": '" + std::string(items[i]) + "' is not " + kind +
                                        " (" + type + ")");
        }
    }
    for (std::size_t i = items.size(); i < targets.size(); ++i)
        StoreScalar(targets[i], "0");
    return FieldResult::Success();
}

}  // namespace

// GCC 12 at -O3 reports a false -Wrestrict inside std::string for "text" + std::string&&
// (an overlapping copy that cannot happen); the concatenations here are plain and right.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
FieldResult ParseAssignment(std::string_view text, FieldAssignment& out) {
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return FieldResult::Failure("'" + std::string(text) + "' is not of the form FIELD=VALUE");
    std::string_view name = text.substr(0, equals);
    FieldAssignment parsed;
    parsed.value = std::string(text.substr(equals + 1));
    const auto open = name.find('[');
    if (open != std::string_view::npos) {
        if (name.back() != ']')
            return FieldResult::Failure("'" + std::string(name) + "': an index is FIELD[N]");
        const std::string_view digits = name.substr(open + 1, name.size() - open - 2);
        const bool allDigits =
            !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
        const auto index = allDigits ? ParseInteger(digits, 0, 1 << 20) : std::nullopt;
        if (!index) {
            return FieldResult::Failure("'" + std::string(name) +
                                        "': the index is not a whole number from 0");
        }
        parsed.index = static_cast<std::size_t>(*index);
        name = name.substr(0, open);
    }
    if (name.empty())
        return FieldResult::Failure("'" + std::string(text) + "' names no field");
    parsed.field = std::string(name);
    out = std::move(parsed);
    return FieldResult::Success();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

FieldResult ApplyAssignment(const FieldAssignment& assignment, ProcessParameters& params) {
    ProcessParameters changed = params;
    bool found = false;
    FieldResult result;
    VisitFields([&](std::string_view name, std::size_t, auto member) {
        if (found || name != assignment.field)
            return;
        found = true;
        auto& value = changed.*member;
        using T = std::remove_reference_t<decltype(value)>;
        const std::string type = TypeName<T>();
        std::vector<ScalarRef> targets;
        std::string what = assignment.field;
        if (assignment.index) {
            if constexpr (IsArray<T>::value) {
                if (*assignment.index >= value.size()) {
                    result = FieldResult::Failure(
                        what + "[" + std::to_string(*assignment.index) + "]: the index is beyond " +
                        "the last element " + std::to_string(value.size() - 1) + " (" + type + ")");
                    return;
                }
                CollectScalars(value[*assignment.index], targets);
                what += "[" + std::to_string(*assignment.index) + "]";
            } else {
                result =
                    FieldResult::Failure(what + " is no array and takes no index (" + type + ")");
                return;
            }
        } else {
            CollectScalars(value, targets);
        }
        if (targets.size() == 1 && assignment.value.find(',') != std::string::npos) {
            result = FieldResult::Failure(what + " takes one number (" + type + "), not a list");
            return;
        }
        result = StoreList(targets, assignment.value, what, type);
    });
    if (!found) {
        return FieldResult::Failure("there is no field '" + assignment.field +
                                    "' (field names as `params show` prints them)");
    }
    if (result.ok)
        params = changed;
    return result;
}

std::vector<FieldDescription> DescribeFields() {
    std::vector<FieldDescription> fields;
    VisitFields([&](std::string_view name, std::size_t, auto member) {
        using T = std::remove_reference_t<decltype(ProcessParameters{}.*member)>;
        fields.push_back({std::string(name), TypeName<T>()});
    });
    return fields;
}

std::string FormatFieldValue(const ProcessParameters& params, std::string_view field) {
    std::string text;
    ProcessParameters copy = params;
    VisitFields([&](std::string_view name, std::size_t, auto member) {
        if (name != field)
            return;
        std::vector<ScalarRef> refs;
        CollectScalars(copy.*member, refs);
        for (std::size_t i = 0; i < refs.size(); ++i) {
            if (i > 0)
                text += ',';
            text += FormatScalar(refs[i]);
        }
    });
    return text;
}

}  // namespace halvorn::cli
