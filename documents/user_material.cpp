#include "documents/user_material.h"

#include "documents/library_elements.h"
#include "documents/material_library.h"
#include "documents/xml_document.h"
#include "documents/xml_file.h"

namespace halvorn {

namespace {

bool NamedIn(const std::string& libraryPath, const std::string& name, MaterialFilter filter) {
    for (const MaterialRecord& m : ListMaterials(libraryPath, filter)) {
        if (m.name == name)
            return true;
    }
    return false;
}

/// The first working MATERIAL named `name` under a MATERIAL-TYPE, in the order of ListMaterials.
pugi::xml_node WorkingEntry(const pugi::xml_document& doc, const std::string& name) {
    for (const pugi::xml_node type : DescendantsNamed(doc, "MATERIAL-TYPE")) {
        for (const pugi::xml_node m : ChildrenNamed(type, "MATERIAL")) {
            if (GetAttribute(m, "NAME") == name && GetAttribute(m, "DEFAULT") != "1")
                return m;
        }
    }
    return {};
}

}  // namespace

std::string WorkingMaterialType(const std::string& libraryPath, const std::string& name) {
    for (const MaterialRecord& m : ListMaterials(libraryPath, MaterialFilter::Working)) {
        if (m.name == name)
            return m.type;
    }
    return {};
}

UserMaterialSave SaveUserMaterial(const std::string& libraryPath,
                                  const std::string& shippedLibraryPath,
                                  const MaterialRecord& record) {
    auto doc = LoadXmlFile(libraryPath);
    if (!doc)
        return UserMaterialSave::Unreadable;
    if (NamedIn(shippedLibraryPath, record.name, MaterialFilter::All) ||
        NamedIn(libraryPath, record.name, MaterialFilter::Defaults)) {
        return UserMaterialSave::ShippedName;
    }
    MaterialRecord entry = record;
    entry.isDefault = false;
    const pugi::xml_node stored = WorkingEntry(*doc, record.name);
    if (stored && GetAttribute(stored.parent(), "NAME") != record.type)
        return UserMaterialSave::OtherType;

    pugi::xml_node type;
    for (const pugi::xml_node t : DescendantsNamed(*doc, "MATERIAL-TYPE")) {
        if (GetAttribute(t, "NAME") == record.type) {
            type = t;
            break;
        }
    }
    const bool replacing = static_cast<bool>(stored);
    if (replacing) {
        const pugi::xml_node replacement = InsertElementBefore(stored, "MATERIAL");
        WriteMaterialElement(*doc, replacement, entry);
        RemoveElement(stored);
    } else {
        if (!type) {
            const std::vector<pugi::xml_node> types = DescendantsNamed(*doc, "MATERIAL-TYPE");
            const pugi::xml_node parent =
                types.empty() ? doc->document_element() : types.back().parent();
            type = AddElement(*doc, parent, "MATERIAL-TYPE");
            SetAttribute(type, "NAME", record.type);
        }
        WriteMaterialElement(*doc, AddElement(*doc, type, "MATERIAL"), entry);
    }
    if (!WriteXmlFile(*doc, libraryPath))
        return UserMaterialSave::WriteFailed;
    return replacing ? UserMaterialSave::Replaced : UserMaterialSave::Added;
}

}  // namespace halvorn
