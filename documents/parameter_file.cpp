#include "documents/parameter_file.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "documents/file_bytes.h"
#include "documents/parameter_block.h"
#include "documents/xml_document.h"
#include "documents/xml_file.h"

namespace halvorn {

namespace {

constexpr std::string_view kRootElement = "HALVORN-PARAMS";
constexpr std::size_t kMarkerBytes = 9;
constexpr std::array<std::string_view, 4> kLegacyMarkers = {"HVP3.02XX", "HVP3.01XX", "HVP3.10XX",
                                                            "HVS3.01XX"};

constexpr std::size_t kLegacyFileBytes = kMarkerBytes + kProcessParametersBytes;

/// True when the file starts with a marker of the binary form (compared byte for byte).
bool HasLegacyMarker(const std::vector<std::uint8_t>& prefix) {
    std::array<char, kMarkerBytes> marker{};
    for (std::size_t i = 0; i < marker.size() && i < prefix.size(); ++i) {
        marker[i] = static_cast<char>(prefix[i]);
    }
    const std::string_view text(marker.data(), marker.size());
    for (const std::string_view legacy : kLegacyMarkers) {
        if (text == legacy)
            return true;
    }
    return false;
}

}  // namespace

bool WriteParameterFile(const std::string& path, const ProcessParameters& params,
                        WriteFailure* failure) {
    pugi::xml_document doc = NewXmlDocument();
    pugi::xml_node root = AddElement(doc, doc, kRootElement);
    SetAttribute(root, "VERSION", kDocumentVersion);
    AddTextElement(doc, root, kParametersElement, EncodeParameterBlock(params));
    return WriteXmlFile(doc, path, failure);
}

bool ReadParameterFile(const std::string& path, ProcessParameters& params) {
    const auto prefix = ReadFilePrefix(path, kLegacyFileBytes);
    if (!prefix)
        return false;
    if (HasLegacyMarker(*prefix)) {
        // The record follows the marker; later bytes are not looked at, no XML is tried.
        if (prefix->size() < kLegacyFileBytes)
            return false;
        const auto record = ProcessParameters::FromBytes(
            std::span<const std::uint8_t>(*prefix).subspan(kMarkerBytes));
        if (!record)
            return false;
        params = *record;
        return true;
    }

    const auto doc = LoadXmlFile(path);
    if (!doc)
        return false;
    const pugi::xml_node block = FindDescendant(*doc, kParametersElement);
    if (!block)
        return false;
    const std::string text = TextContent(block);
    if (text.empty())
        return false;
    return DecodeParameterBlock(text, params);
}

}  // namespace halvorn
