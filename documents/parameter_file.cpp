#include "documents/parameter_file.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string_view>

#include "documents/parameter_block.h"
#include "documents/xml_document.h"
#include "documents/xml_file.h"

namespace halvorn {

namespace {

constexpr std::string_view kRootElement = "HALVORN-PARAMS";
constexpr std::size_t kMarkerBytes = 9;
constexpr std::array<std::string_view, 4> kLegacyMarkers = {"HVP3.02XX", "HVP3.01XX", "HVP3.10XX",
                                                            "HVS3.01XX"};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

/// The first nine bytes of the file, zero-filled when it is shorter or cannot be read.
std::array<char, kMarkerBytes> ReadMarker(const std::string& path) {
    std::array<char, kMarkerBytes> marker{};
    if (File file{std::fopen(path.c_str(), "rb")}) {
        const std::size_t got = std::fread(marker.data(), 1, marker.size(), file.get());
        for (std::size_t i = got; i < marker.size(); ++i)
            marker[i] = 0;
    }
    return marker;
}

bool IsLegacyMarker(const std::array<char, kMarkerBytes>& marker) {
    const std::string_view text(marker.data(), marker.size());
    for (const std::string_view legacy : kLegacyMarkers) {
        if (text == legacy)
            return true;
    }
    return false;
}

bool ReadLegacyRecord(const std::string& path, ProcessParameters& params) {
    File file{std::fopen(path.c_str(), "rb")};
    if (!file || std::fseek(file.get(), static_cast<long>(kMarkerBytes), SEEK_SET) != 0) {
        return false;
    }
    ParameterBytes bytes{};
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return false;
    const auto record = ProcessParameters::FromBytes(bytes);
    if (!record)
        return false;
    params = *record;
    return true;
}

}  // namespace

bool WriteParameterFile(const std::string& path, const ProcessParameters& params) {
    pugi::xml_document doc = NewXmlDocument();
    pugi::xml_node root = AddElement(doc, doc, kRootElement);
    SetAttribute(root, "VERSION", kDocumentVersion);
    AddTextElement(doc, root, kParametersElement, EncodeParameterBlock(params));
    return WriteXmlFile(doc, path);
}

bool ReadParameterFile(const std::string& path, ProcessParameters& params) {
    if (IsLegacyMarker(ReadMarker(path)))
        return ReadLegacyRecord(path, params);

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
