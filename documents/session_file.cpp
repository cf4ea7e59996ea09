#include "documents/session_file.h"

#include <array>
#include <string_view>

#include "documents/file_bytes.h"
#include "documents/parameter_block.h"
#include "documents/text_values.h"
#include "documents/xml_document.h"
#include "documents/xml_file.h"

namespace halvorn {

namespace {

constexpr std::string_view kRootElement = "HALVORN-SESSION";
constexpr int kMachineDecimals = 6;
constexpr std::size_t kMarkerBytes = 9;
constexpr std::array<std::string_view, 4> kOldMarkers = {"HVS3.10XX", "HVS3.02XX", "HVS3.01XX",
                                                         "HV3.00   "};

/// True when the file begins with the marker of an older binary session file. Only a regular
/// file is opened: a pipe or a device is no session file, and reading it could block.
bool StartsWithOldMarker(const std::string& path) {
    const auto marker = ReadFilePrefix(path, kMarkerBytes);
    if (!marker || marker->size() != kMarkerBytes)
        return false;
    const std::string_view text(reinterpret_cast<const char*>(marker->data()), marker->size());
    for (const std::string_view old : kOldMarkers) {
        if (text == old)
            return true;
    }
    return false;
}

/// Sets `field` from the attribute when it is present, not empty and reads as a real number.
void ReadRealAttribute(pugi::xml_node element, std::string_view name, float& field) {
    const std::string text = GetAttribute(element, name);
    if (text.empty())
        return;
    if (const auto value = ReadReal(text))
        field = *value;
}

void ReadMachine(pugi::xml_node element, SessionFileContent& content) {
    content.machineName = GetAttribute(element, "NAME");
    const std::string modelName = GetAttribute(element, "MODEL");
    ReadRealAttribute(element, "POWER", content.model.power);
    ReadRealAttribute(element, "MAXSPEED", content.model.maxSpeed);
    ReadRealAttribute(element, "TURNTIME", content.model.turnTime);
    ReadRealAttribute(element, "SPOTSIZE", content.model.spotSize);
    if (const auto dpi = ReadStrictInteger(GetAttribute(element, "DPI")))
        content.model.dpi = *dpi;
    content.model.name = modelName;
}

void ReadLayout(pugi::xml_node element, SessionLayout& layout) {
    layout.leftView = ReadLeadingInteger(GetAttribute(element, "LEFTVIEW"));
    layout.rightView = ReadLeadingInteger(GetAttribute(element, "RIGHTVIEW"));
    layout.splitWindow = ReadBoolean(GetAttribute(element, "SPLITTER"));
    layout.lowerPanelVisible = ReadBoolean(GetAttribute(element, "LOWERPANEL", "1"));
    layout.interactiveMode = ReadBoolean(GetAttribute(element, "INTERACTIVE"));
    layout.syncZoom = ReadBoolean(GetAttribute(element, "SYNCZOOM", "1"));
    layout.displayInfo = ReadBoolean(GetAttribute(element, "DISPLAYINFO"));
}

}  // namespace

bool WriteSessionFile(const std::string& path, const std::string& imagePath,
                      std::int32_t imageWidth, std::int32_t imageHeight,
                      const AppSettings& workingSettings, const SessionLayout& layout,
                      WriteFailure* failure) {
    pugi::xml_document doc = NewXmlDocument();
    const pugi::xml_node root = AddElement(doc, doc, kRootElement);
    SetAttribute(root, "VERSION", kDocumentVersion);

    const pugi::xml_node image = AddTextElement(doc, root, "IMAGE", imagePath);
    SetAttribute(image, "WIDTH", FormatInteger(imageWidth));
    SetAttribute(image, "HEIGHT", FormatInteger(imageHeight));

    const pugi::xml_node material = AddElement(doc, root, "MATERIAL");
    SetAttribute(material, "NAME", workingSettings.material.name);
    SetAttribute(material, "TYPE", workingSettings.material.type);

    const MachineModel& model = workingSettings.model;
    const pugi::xml_node machine = AddElement(doc, root, "MACHINE");
    SetAttribute(machine, "NAME", workingSettings.machineName);
    SetAttribute(machine, "MODEL", model.name);
    SetAttribute(machine, "POWER", FormatReal(model.power, kMachineDecimals));
    SetAttribute(machine, "MAXSPEED", FormatReal(model.maxSpeed, kMachineDecimals));
    SetAttribute(machine, "TURNTIME", FormatReal(model.turnTime, kMachineDecimals));
    SetAttribute(machine, "SPOTSIZE", FormatReal(model.spotSize, kMachineDecimals));
    SetAttribute(machine, "DPI", FormatInteger(model.dpi));

    const pugi::xml_node ui = AddElement(doc, root, "UI");
    SetAttribute(ui, "LEFTVIEW", FormatInteger(layout.leftView));
    SetAttribute(ui, "RIGHTVIEW", FormatInteger(layout.rightView));
    SetAttribute(ui, "SPLITTER", FormatBoolean(layout.splitWindow));
    SetAttribute(ui, "LOWERPANEL", FormatBoolean(layout.lowerPanelVisible));
    SetAttribute(ui, "INTERACTIVE", FormatBoolean(layout.interactiveMode));
    SetAttribute(ui, "SYNCZOOM", FormatBoolean(layout.syncZoom));
    SetAttribute(ui, "DISPLAYINFO", FormatBoolean(layout.displayInfo));

    AddTextElement(doc, root, kParametersElement, EncodeParameterBlock(workingSettings.params));
    return WriteXmlFile(doc, path, failure);
}

bool ReadSessionFile(const std::string& path, SessionFileContent& content) {
    if (StartsWithOldMarker(path))
        return false;
    const auto doc = LoadXmlFile(path);
    if (!doc)
        return false;

    SessionFileContent read = content;
    read.imageWidth = 0;
    read.imageHeight = 0;
    read.model.power = 0.0f;
    read.model.maxSpeed = 0.0f;
    read.model.turnTime = 0.0f;
    read.model.spotSize = 0.0f;
    read.model.dpi = 0;

    if (const pugi::xml_node image = FindDescendant(*doc, "IMAGE")) {
        read.imageWidth = ReadLeadingInteger(GetAttribute(image, "WIDTH"));
        read.imageHeight = ReadLeadingInteger(GetAttribute(image, "HEIGHT"));
        read.imagePath = TextContent(image);
    }
    if (const pugi::xml_node material = FindDescendant(*doc, "MATERIAL"))
        read.materialName = GetAttribute(material, "NAME");
    if (const pugi::xml_node machine = FindDescendant(*doc, "MACHINE"))
        ReadMachine(machine, read);
    if (const pugi::xml_node ui = FindDescendant(*doc, "UI"))
        ReadLayout(ui, read.layout);
    if (const pugi::xml_node block = FindDescendant(*doc, kParametersElement))
        DecodeParameterBlock(TextContent(block), read.params);

    content = std::move(read);
    return true;
}

}  // namespace halvorn
