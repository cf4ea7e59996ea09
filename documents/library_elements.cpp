#include "documents/library_elements.h"

#include <string_view>
#include <vector>

#include "documents/text_values.h"

namespace halvorn {

namespace {

void AddRealList(pugi::xml_document& doc, pugi::xml_node parent, std::string_view listName,
                 std::string_view itemName, const std::vector<float>& values, int decimals) {
    const pugi::xml_node list = AddElement(doc, parent, listName);
    for (const float value : values)
        AddTextElement(doc, list, itemName, FormatReal(value, decimals));
}

}  // namespace

void WriteMaterialElement(pugi::xml_document& doc, pugi::xml_node element,
                          const MaterialRecord& record) {
    SetAttribute(element, "NAME", record.name);
    SetAttribute(element, "DEFAULT", FormatBoolean(record.isDefault));
    SetAttribute(element, "IMAGE", record.image);
    SetAttribute(element, "VERSION", record.version);
    SetAttribute(element, "IMAGETYPE", FormatInteger(record.imageType));
    AddTextElement(doc, element, "DATA", record.data);
    AddTextElement(doc, element, "BMP", record.colour);
}

void WriteModelElement(pugi::xml_document& doc, pugi::xml_node element, const MachineModel& model) {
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
    for (const std::int32_t dpi : model.resolutions) {
        AddTextElement(doc, resolutions, "DPI", FormatInteger(dpi));
    }
}

}  // namespace halvorn
