#include "tools/libraries/library_writer.h"

#include <algorithm>
#include <string_view>

#include "documents/text_values.h"
#include "documents/xml_document.h"
#include "documents/xml_file.h"

namespace halvorn::tools {

namespace {

void AddMaterial(pugi::xml_document& doc, pugi::xml_node type, const MaterialRecord& record,
                 bool isDefault) {
    const pugi::xml_node element = AddElement(doc, type, "MATERIAL");
    SetAttribute(element, "NAME", record.name);
    SetAttribute(element, "DEFAULT", FormatBoolean(isDefault));
    SetAttribute(element, "IMAGE", record.image);
    SetAttribute(element, "VERSION", record.version);
    SetAttribute(element, "IMAGETYPE", FormatInteger(record.imageType));
    AddTextElement(doc, element, "DATA", record.data);
    AddTextElement(doc, element, "BMP", record.colour);
}

void AddRealList(pugi::xml_document& doc, pugi::xml_node parent, std::string_view listName,
                 std::string_view itemName, const std::vector<float>& values, int decimals) {
    const pugi::xml_node list = AddElement(doc, parent, listName);
    for (const float value : values)
        AddTextElement(doc, list, itemName, FormatReal(value, decimals));
}

void AddModel(pugi::xml_document& doc, pugi::xml_node make, const MachineModel& model) {
    const pugi::xml_node element = AddElement(doc, make, "MODEL");
    SetAttribute(element, "NAME", model.name);
    AddTextElement(doc, element, "POWER", FormatReal(model.power, 0));
    AddTextElement(doc, element, "MAXSPEED", FormatReal(model.maxSpeed, 2));
    AddTextElement(doc, element, "TURNTIME", FormatReal(model.turnTime, 4));
    AddTextElement(doc, element, "SPOTSIZE", FormatReal(model.spotSize, 4));
    AddTextElement(doc, element, "DPI", FormatInteger(model.dpi));
    AddTextElement(doc, element, "LENSSIZE", FormatReal(model.lensSize, 4));
    AddRealList(doc, element, "WATTS", "WATT", model.watts, 0);
    AddRealList(doc, element, "LENSSIZES", "LENSSIZE", model.lensSizes, 4);
    AddRealList(doc, element, "SPOTSIZES", "SPOTSIZE", model.spotSizes, 4);
    const pugi::xml_node resolutions = AddElement(doc, element, "RESOLUTION");
    for (const std::int32_t dpi : model.resolutions)
        AddTextElement(doc, resolutions, "DPI", FormatInteger(dpi));
}

}  // namespace

pugi::xml_document MaterialLibraryDocument(const std::vector<ShippedMaterial>& materials) {
    pugi::xml_document doc = NewXmlDocument();
    const pugi::xml_node root = AddElement(doc, doc, "HALVORN-MATERIALS");
    SetAttribute(root, "VERSION", kDocumentVersion);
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
            AddMaterial(doc, element, material.entry, true);
            AddMaterial(doc, element, material.entry, false);
        }
    }
    return doc;
}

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
                AddModel(doc, element, model);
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
