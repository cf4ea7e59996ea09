#include "cli/option_values.h"

#include <algorithm>
#include <cctype>

#include "cli/field_ranges.h"
#include "cli/number_text.h"
#include "engine/imaging/imaging_types.h"
#include "engine/process_parameters.h"

namespace halvorn::cli {

namespace {

/// The extensions the image writer knows by their type (ContainerForPath); anything else would
/// silently become a BMP.
bool WritableImageExtension(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return false;
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* known : {"png", "bmp", "tif", "tiff", "jpg", "jpeg"}) {
        if (extension == known)
            return true;
    }
    return false;
}

}  // namespace

std::string SetImagePath(CliOptions& o, ImageKind kind, std::string_view value) {
    auto& slot = o.imagePaths[static_cast<std::size_t>(kind)];
    const std::string option = std::string("--") + ImageKindName(kind);
    if (value.empty())
        return option + " needs a file name";
    if (value != "-" && !WritableImageExtension(value)) {
        return option + ": '" + std::string(value) +
               "' names no image type that can be written; end it in .png, .bmp, .tif, .tiff, " +
               ".jpg or .jpeg";
    }
    if (kind == ImageKind::Engraved && ContainerForPath(value) == ImageContainer::Jpeg)
        return "--engraved: a JPEG file cannot hold the 1-bit engraved image (use .png, .bmp "
               "or .tif)";
    return SetOnce(slot, std::string(value), option);
}

namespace {

std::optional<ImageKind> KindByName(std::string_view name) {
    for (int i = 0; i < kImageKindCount; ++i) {
        const auto kind = static_cast<ImageKind>(i);
        if (name == ImageKindName(kind))
            return kind;
    }
    return std::nullopt;
}

}  // namespace

std::string ParseFormats(CliOptions& o, std::string_view value) {
    if (!o.formats.empty())
        return "--formats is given twice";
    if (TrimSpaces(value).empty())
        return "--formats needs a list such as engraved=png,simulated=jpg";
    std::vector<FormatRequest> formats;
    std::size_t start = 0;
    while (start <= value.size()) {
        const auto comma = value.find(',', start);
        const std::string_view item = TrimSpaces(value.substr(start, comma - start));
        const auto equals = item.find('=');
        const std::string_view name = TrimSpaces(item.substr(0, equals));
        std::string extension;
        if (equals != std::string_view::npos) {
            extension = std::string(TrimSpaces(item.substr(equals + 1)));
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        }
        const auto kind = KindByName(name);
        if (!kind) {
            return "--formats: '" + std::string(name) +
                   "' is no image (engraved, grayscale, simulated or original)";
        }
        for (const FormatRequest& f : formats) {
            if (f.kind == *kind)
                return "--formats names " + std::string(name) + " twice";
        }
        static constexpr std::string_view kExtensions[] = {"bmp", "jpg",  "jpeg",
                                                           "png", "tiff", "tif"};
        const bool known = std::find(std::begin(kExtensions), std::end(kExtensions), extension) !=
                           std::end(kExtensions);
        if (equals != std::string_view::npos && !known) {
            return "--formats: '" + extension + "' is no image type (bmp, jpg, jpeg, png, tif " +
                   "or tiff)";
        }
        if (*kind == ImageKind::Engraved && (extension == "jpg" || extension == "jpeg"))
            return "--formats: a JPEG file cannot hold the 1-bit engraved image";
        formats.push_back({*kind, extension});
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    o.formats = std::move(formats);
    return {};
}

std::string ParseSize(CliOptions& o, std::string_view value) {
    ImageSize size;
    const auto x = value.find_first_of("xX");
    bool ok = false;
    if (!value.empty() && value.back() == '%') {
        const auto percent = ParseInteger(value.substr(0, value.size() - 1), 1, 10000);
        ok = percent.has_value();
        size.percent = percent.value_or(0);
    } else if (x == std::string_view::npos) {
        const auto width = ParseInteger(value, 1, 1 << 30);
        ok = width.has_value();
        size.width = width.value_or(0);
    } else {
        const std::string_view w = value.substr(0, x);
        const auto width = w.empty() ? std::optional<std::int64_t>(0) : ParseInteger(w, 1, 1 << 30);
        const auto height = ParseInteger(value.substr(x + 1), 1, 1 << 30);
        ok = width && height;
        size.width = static_cast<int>(width.value_or(0));
        size.height = static_cast<int>(height.value_or(0));
    }
    if (!ok)
        return "--resize: '" + std::string(value) +
               "' is not WIDTHxHEIGHT, WIDTH, xHEIGHT or N% (e.g. 800x600, 800, x600, 50%)";
    return SetOnce(o.resize, size, "--resize");
}

std::string ParseSet(CliOptions& o, std::string_view value) {
    FieldAssignment assignment;
    FieldResult parsed = ParseAssignment(value, assignment);
    if (parsed.ok) {
        ProcessParameters scratch;
        parsed = ApplyAssignment(assignment, scratch);
        // The fields the parameter panel edits take what the panel can set.
        if (parsed.ok && !assignment.index) {
            if (std::string outside = CheckPanelRange(scratch, assignment.field); !outside.empty())
                parsed = FieldResult::Failure(std::move(outside));
        }
    }
    if (!parsed.ok)
        return "--set " + std::string(value) + ": " + parsed.error;
    o.assignments.push_back(std::move(assignment));
    return {};
}

}  // namespace halvorn::cli
