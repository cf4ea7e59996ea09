#include "documents/xml_file.h"

#include <string_view>

#include "documents/atomic_file.h"
#include "documents/file_bytes.h"

namespace halvorn {

namespace {

constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment;

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>\n";

/// One root element and no text beside it: what parsing as a fragment lets through otherwise.
bool HasSingleRoot(const pugi::xml_document& doc) {
    int elements = 0;
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        switch (child.type()) {
            case pugi::node_element:
                ++elements;
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                return false;
            default:
                break;
        }
    }
    return elements == 1;
}

class ByteWriter : public pugi::xml_writer {
  public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void write(const void* data, size_t size) override {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), bytes, bytes + size);
    }

  private:
    std::vector<std::uint8_t>& out_;
};

}  // namespace

std::optional<pugi::xml_document> ParseXml(std::span<const std::uint8_t> bytes) {
    std::optional<pugi::xml_document> doc(std::in_place);
    const pugi::xml_parse_result result =
        doc->load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
    if (!result || !HasSingleRoot(*doc))
        return std::nullopt;
    return doc;
}

std::optional<pugi::xml_document> LoadXmlFile(const std::string& path) {
    const auto bytes = ReadFilePrefix(path, kMaxDocumentBytes + 1);
    if (!bytes || bytes->size() > kMaxDocumentBytes)
        return std::nullopt;
    return ParseXml(*bytes);
}

std::vector<std::uint8_t> SerialiseXml(const pugi::xml_document& doc) {
    std::vector<std::uint8_t> out = {0xFF, 0xFE};
    for (const char c : kDeclaration) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    ByteWriter writer(out);
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_declaration || child.type() == pugi::node_doctype)
            continue;
        child.print(writer, "\t", pugi::format_indent, pugi::encoding_utf16_le);
    }
    return out;
}

bool WriteXmlFile(const pugi::xml_document& doc, const std::string& path, WriteFailure* failure) {
    // A document read from a damaged file (a name of invalid UTF-8, say) can serialise to
    // text that no longer parses; such a document is never written over a readable file.
    const std::vector<std::uint8_t> bytes = SerialiseXml(doc);
    if (!ParseXml(bytes)) {
        if (failure != nullptr)
            *failure = {};
        return false;
    }
    return WriteFileAtomically(path, bytes, failure);
}

}  // namespace halvorn
