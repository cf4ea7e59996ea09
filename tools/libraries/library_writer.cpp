/*
 * Builds each library as an XML document in memory and then hands it to the file writer. Every
 * table entry is written twice, first as the shipped and then as the working entry. The order of
 * elements and attributes follows from the table and the code alone, which keeps the output
 * repeatable.
 */
#include "tools/libraries/library_writer.h"

#include <algorithm>
#include <string_view>

#include "documents/library_elements.h"
#include "documents/text_values.h"
#include "documents/xml_document.h"
#include "documents/xml_file.h"

namespace halvorn::tools {

pugi::xml_document MaterialLibraryDocument(const std::vector<ShippedMaterial>& materials) {
    pugi::xml_document doc = NewXmlDocument();
    const pugi::xml_node root = AddElement(doc, doc, "HALVORN-MATERIALS");
    SetAttribute(root, "VERSION", kDocumentVersion);
    // The types are gathered first because each may have only one element, even if its materials
    // are scattered over the table. The vector keeps their order of first appearance, which a set
    // would lose.
    std::vector<std::string> types;
    for (const ShippedMaterial& material : materials) {
        if (std::find(types.begin(), types.end(), material.entry.type) == types.end())
            types.push_back(material.entry.type);
    }
    for (const std::string& type : types) {
        const pugi::xml_node element = AddElement(doc, root, "MATERIAL-TYPE");
        SetAttribute(element, "NAME", type);
        for (const ShippedMaterial& material : materials) {
            if (material.entry.type != type)
                continue;
            // The shipped entry has to come first, and the flag is the only thing changed in the
            // copy.
            for (const bool isDefault : {true, false}) {
                MaterialRecord entry = material.entry;
                entry.isDefault = isDefault;
                WriteMaterialElement(doc, AddElement(doc, element, "MATERIAL"), entry);
            }
        }
    }
    return doc;
}

// Makes are not grouped or merged: two table blocks with the same name would give four MACHINE
// elements.
pugi::xml_document MachineLibraryDocument(const std::vector<MachineRecord>& makes) {
    pugi::xml_document doc = NewXmlDocument();
    const pugi::xml_node root = AddElement(doc, doc, "HALVORN-MACHINES");
    SetAttribute(root, "VERSION", kDocumentVersion);
    for (const MachineRecord& make : makes) {
        for (const bool isDefault : {true, false}) {
            const pugi::xml_node element = AddElement(doc, root, "MACHINE");
            SetAttribute(element, "NAME", make.name);
            SetAttribute(element, "DEFAULT", FormatBoolean(isDefault));
            for (const MachineModel& model : make.models)
                WriteModelElement(doc, AddElement(doc, element, "MODEL"), model);
        }
    }
    return doc;
}

bool WriteMaterialLibrary(const std::string& path, const std::vector<ShippedMaterial>& materials) {
    return WriteXmlFile(MaterialLibraryDocument(materials), path);
}

bool WriteMachineLibrary(const std::string& path, const std::vector<MachineRecord>& makes) {
    return WriteXmlFile(MachineLibraryDocument(makes), path);
}

}  // namespace halvorn::tools
