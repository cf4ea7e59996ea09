#include "documents/material_library.h"

#include "documents/library_elements.h"
#include "documents/parameter_block.h"
#include "documents/text_values.h"
#include "documents/xml_document.h"
#include "documents/xml_file.h"

namespace halvorn {

namespace {

constexpr std::string_view kTypeElement = "MATERIAL-TYPE";
constexpr std::string_view kMaterialElement = "MATERIAL";
constexpr std::string_view kDataElement = "DATA";
constexpr std::string_view kColourElement = "BMP";

/// The attributes and children of one MATERIAL element; type is the caller's.
void ReadMaterialElement(pugi::xml_node element, MaterialRecord& record) {
    record.name = GetAttribute(element, "NAME");
    record.isDefault = ReadBoolean(GetAttribute(element, "DEFAULT"));
    record.version = GetAttribute(element, "VERSION");
    record.image = GetAttribute(element, "IMAGE");
    record.imageType = ReadLeadingInteger(GetAttribute(element, "IMAGETYPE"));
    if (const pugi::xml_node data = FindChild(element, kDataElement)) {
        record.data = TextContent(data);
    }
    if (const pugi::xml_node colour = FindChild(element, kColourElement)) {
        record.colour = TextContent(colour);
    }
}

pugi::xml_node FindMaterialElement(const pugi::xml_document& doc, const std::string& name,
                                   bool isDefault) {
    const std::string flag = FormatBoolean(isDefault);
    return FindDescendant(doc, kMaterialElement, {{"NAME", name}, {"DEFAULT", flag}});
}

bool Passes(MaterialFilter filter, bool isDefault) {
    switch (filter) {
        case MaterialFilter::All:
            return true;
        case MaterialFilter::Defaults:
            return isDefault;
        case MaterialFilter::Working:
            return !isDefault;
    }
    return false;
}

}  // namespace

std::vector<MaterialRecord> ListMaterials(const std::string& libraryPath, MaterialFilter filter) {
    std::vector<MaterialRecord> materials;
    const auto doc = LoadXmlFile(libraryPath);
    if (!doc)
        return materials;
    for (const pugi::xml_node type : DescendantsNamed(*doc, kTypeElement)) {
        const std::string typeName = GetAttribute(type, "NAME");
        for (const pugi::xml_node element : ChildrenNamed(type, kMaterialElement)) {
            if (!Passes(filter, ReadBoolean(GetAttribute(element, "DEFAULT"))))
                continue;
            MaterialRecord record;
            record.type = typeName;
            ReadMaterialElement(element, record);
            materials.push_back(std::move(record));
        }
    }
    return materials;
}

bool FindMaterial(const std::string& libraryPath, const std::string& name, bool isDefault,
                  MaterialRecord& record) {
    const auto doc = LoadXmlFile(libraryPath);
    if (!doc)
        return false;
    const pugi::xml_node element = FindMaterialElement(*doc, name, isDefault);
    if (!element)
        return false;
    ReadMaterialElement(element, record);
    record.type = GetAttribute(element.parent(), "NAME");
    return true;
}

bool UpdateMaterial(const std::string& libraryPath, const MaterialRecord& record) {
    auto doc = LoadXmlFile(libraryPath);
    if (!doc)
        return false;
    const pugi::xml_node stored = FindMaterialElement(*doc, record.name, record.isDefault);
    if (!stored)
        return false;
    const pugi::xml_node replacement = InsertElementBefore(stored, kMaterialElement);
    WriteMaterialElement(*doc, replacement, record);
    RemoveElement(stored);
    return WriteXmlFile(*doc, libraryPath);
}

bool MaterialParameters(const MaterialRecord& record, ProcessParameters& params) {
    return DecodeParameterBlock(record.data, params);
}

}  // namespace halvorn
