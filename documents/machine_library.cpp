#include "documents/machine_library.h"

#include "documents/library_elements.h"
#include "documents/text_values.h"
#include "documents/xml_document.h"
#include "documents/xml_file.h"

namespace halvorn {

namespace {

constexpr std::string_view kMakeElement = "MACHINE";
constexpr std::string_view kModelElement = "MODEL";

MachineModel ReadModelElement(pugi::xml_node element) {
    MachineModel model;
    model.name = GetAttribute(element, "NAME");
    model.power = GetChildReal(element, "POWER");
    model.maxSpeed = GetChildReal(element, "MAXSPEED");
    model.turnTime = GetChildReal(element, "TURNTIME");
    model.spotSize = GetChildReal(element, "SPOTSIZE");
    model.lensSize = GetChildReal(element, "LENSSIZE");
    model.dpi = TruncateToInteger(GetChildReal(element, "DPI"));
    model.watts = GetRealList(element, "WATTS/WATT");
    model.lensSizes = GetRealList(element, "LENSSIZES/LENSSIZE");
    model.spotSizes = GetRealList(element, "SPOTSIZES/SPOTSIZE");
    for (const float dpi : GetRealList(element, "RESOLUTION/DPI")) {
        model.resolutions.push_back(TruncateToInteger(dpi));
    }
    return model;
}

}  // namespace

std::vector<MachineRecord> ListMachines(const std::string& libraryPath) {
    std::vector<MachineRecord> makes;
    const auto doc = LoadXmlFile(libraryPath);
    if (!doc)
        return makes;
    for (const pugi::xml_node element : DescendantsNamed(*doc, kMakeElement)) {
        MachineRecord make;
        make.name = GetAttribute(element, "NAME");
        make.isDefault = ReadBoolean(GetAttribute(element, "DEFAULT"));
        for (const pugi::xml_node model : ChildrenNamed(element, kModelElement)) {
            make.models.push_back(ReadModelElement(model));
        }
        makes.push_back(std::move(make));
    }
    return makes;
}

bool FindMachineModel(const std::string& libraryPath, const std::string& makeName, bool isDefault,
                      const std::string& modelName, MachineModel& model) {
    const auto doc = LoadXmlFile(libraryPath);
    if (!doc)
        return false;
    const std::string flag = FormatBoolean(isDefault);
    // Document order over every matching make, as `//MACHINE[...]/MODEL[...]` selects.
    const pugi::xml_node found = FindDescendantIf(*doc, [&](pugi::xml_node node) {
        return node.type() == pugi::node_element && kModelElement == node.name() &&
               HasAttributes(node, {{"NAME", modelName}}) && kMakeElement == node.parent().name() &&
               HasAttributes(node.parent(), {{"NAME", makeName}, {"DEFAULT", flag}});
    });
    if (!found)
        return false;
    model = ReadModelElement(found);
    return true;
}

bool UpdateMachineModel(const std::string& libraryPath, const MachineRecord& make,
                        const MachineModel& model) {
    auto doc = LoadXmlFile(libraryPath);
    if (!doc)
        return false;
    const std::string flag = FormatBoolean(make.isDefault);
    const pugi::xml_node stored =
        FindDescendant(*doc, kMakeElement, {{"NAME", make.name}, {"DEFAULT", flag}});
    if (!stored)
        return false;
    const pugi::xml_node old = FindChild(stored, kModelElement, {{"NAME", model.name}});
    const pugi::xml_node replacement =
        old ? InsertElementBefore(old, kModelElement) : AddElement(*doc, stored, kModelElement);
    WriteModelElement(*doc, replacement, model);
    if (old)
        RemoveElement(old);
    return WriteXmlFile(*doc, libraryPath);
}

}  // namespace halvorn
