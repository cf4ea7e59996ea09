#include "documents/preferences_file.h"

#include <algorithm>
#include <string_view>

#include "documents/parameter_block.h"
#include "documents/text_values.h"
#include "documents/xml_document.h"
#include "documents/xml_file.h"

namespace halvorn {

namespace {

constexpr std::string_view kRootElement = "HALVORN-PREFS";
constexpr std::string_view kModelElement = "MACHINE-MODEL";
constexpr std::string_view kMaterialElement = "MATERIAL";
constexpr std::string_view kDefaultsElement = "DEFAULTS";
constexpr std::string_view kRecentElement = "RECENT-FILES";
constexpr int kDecimals = 6;

/// The DEFAULTS attributes that hold texts, in stored order.
struct TextDefault {
    std::string_view attribute;
    std::string AppSettings::*field;
};
constexpr TextDefault kTextDefaults[] = {
    {"ENGR", &AppSettings::engravedExtension},
    {"GRAY", &AppSettings::grayExtension},
    {"SIMU", &AppSettings::simulatedExtension},
    {"ORIG", &AppSettings::originalExtension},
    {"UNITS", &AppSettings::units},
};

/// The DEFAULTS attributes that hold switches, in stored order.
struct SwitchDefault {
    std::string_view attribute;
    bool AppSettings::*field;
};
constexpr SwitchDefault kSwitchDefaults[] = {
    {"DPIMISMATCH", &AppSettings::showDpiMismatch},
    {"NEVERMIRRORIMAGE", &AppSettings::neverMirror},
    {"SHOWSPLITWINDOW", &AppSettings::showSplit},
    {"SHOWINTERACTIVEMODE", &AppSettings::showInteractive},
};

void AddRealList(pugi::xml_document& doc, pugi::xml_node parent, std::string_view listName,
                 std::string_view itemName, const std::vector<float>& values) {
    const pugi::xml_node list = AddElement(doc, parent, listName);
    for (const float value : values)
        AddTextElement(doc, list, itemName, FormatReal(value, kDecimals));
}

void WriteModel(pugi::xml_document& doc, pugi::xml_node parent, const MachineModel& model) {
    const pugi::xml_node element = AddElement(doc, parent, kModelElement);
    AddTextElement(doc, element, "NAME", model.name);
    AddTextElement(doc, element, "POWER", FormatReal(model.power, kDecimals));
    AddTextElement(doc, element, "MAXSPEED", FormatReal(model.maxSpeed, kDecimals));
    AddTextElement(doc, element, "TURNTIME", FormatReal(model.turnTime, kDecimals));
    AddTextElement(doc, element, "SPOTSIZE", FormatReal(model.spotSize, kDecimals));
    AddTextElement(doc, element, "DPI", FormatInteger(model.dpi));
    AddTextElement(doc, element, "LENSSIZE", FormatReal(model.lensSize, kDecimals));
    AddRealList(doc, element, "WATTS", "WATT", model.watts);
    AddRealList(doc, element, "LENSSIZES", "LENSSIZE", model.lensSizes);
    AddRealList(doc, element, "SPOTSIZES", "SPOTSIZE", model.spotSizes);
    const pugi::xml_node resolutions = AddElement(doc, element, "RESOLUTIONS");
    for (const std::int32_t dpi : model.resolutions)
        AddTextElement(doc, resolutions, "DPI", FormatInteger(dpi));
}

void WriteMaterial(pugi::xml_document& doc, pugi::xml_node parent, const MaterialRecord& material) {
    const pugi::xml_node element = AddElement(doc, parent, kMaterialElement);
    AddTextElement(doc, element, "TYPE", material.type);
    AddTextElement(doc, element, "NAME", material.name);
    AddTextElement(doc, element, "VERSION", material.version);
    AddTextElement(doc, element, "IMAGEFILENAME", material.image);
    AddTextElement(doc, element, "DATA", material.data);
    AddTextElement(doc, element, "BMP", material.colour);
    AddTextElement(doc, element, "ISDEFAULT", FormatBoolean(material.isDefault));
}

MachineModel ReadModel(pugi::xml_node element) {
    MachineModel model;
    model.name = GetChildText(element, "NAME");
    model.power = GetChildReal(element, "POWER");
    model.maxSpeed = GetChildReal(element, "MAXSPEED");
    model.turnTime = GetChildReal(element, "TURNTIME");
    model.spotSize = GetChildReal(element, "SPOTSIZE");
    model.dpi = TruncateToInteger(GetChildReal(element, "DPI"));
    model.lensSize = GetChildReal(element, "LENSSIZE");
    model.watts = GetRealList(element, "WATTS/WATT");
    model.lensSizes = GetRealList(element, "LENSSIZES/LENSSIZE");
    model.spotSizes = GetRealList(element, "SPOTSIZES/SPOTSIZE");
    for (const float dpi : GetRealList(element, "RESOLUTIONS/DPI"))
        model.resolutions.push_back(TruncateToInteger(dpi));
    return model;
}

void ReadMaterial(pugi::xml_node element, MaterialRecord& material) {
    material.type = GetChildText(element, "TYPE");
    material.name = GetChildText(element, "NAME");
    material.version = GetChildText(element, "VERSION");
    material.image = GetChildText(element, "IMAGEFILENAME");
    material.data = GetChildText(element, "DATA");
    material.colour = GetChildText(element, "BMP");
    material.isDefault = ReadBoolean(GetChildText(element, "ISDEFAULT"));
}

void ReadDefaults(pugi::xml_node element, AppSettings& settings) {
    for (const TextDefault& text : kTextDefaults) {
        if (const pugi::xml_attribute value =
                element.attribute(std::string(text.attribute).c_str()))
            settings.*text.field = value.value();
    }
    for (const SwitchDefault& flag : kSwitchDefaults)
        settings.*flag.field = ReadBoolean(GetAttribute(element, flag.attribute, "1"));
}

/// Replaces `field` by the text of the child `name` of `root` when the child exists.
void ReadTextWhenPresent(pugi::xml_node root, std::string_view name, std::string& field) {
    if (const pugi::xml_node child = FindChild(root, name))
        field = TextContent(child);
}

}  // namespace

bool WritePreferences(const std::string& path, const AppSettings& settings) {
    pugi::xml_document doc = NewXmlDocument();
    const pugi::xml_node root = AddElement(doc, doc, kRootElement);
    AddTextElement(doc, root, "APPVERSION", settings.appVersion);
    AddTextElement(doc, root, "APPPATH", settings.dataFolder);
    AddTextElement(doc, root, "MACHINENAME", settings.machineName);
    WriteModel(doc, root, settings.model);
    WriteMaterial(doc, root, settings.material);
    AddTextElement(doc, root, kParametersElement, EncodeParameterBlock(settings.params));

    const pugi::xml_node defaults = AddElement(doc, root, kDefaultsElement);
    for (const TextDefault& text : kTextDefaults)
        SetAttribute(defaults, text.attribute, settings.*text.field);
    for (const SwitchDefault& flag : kSwitchDefaults)
        SetAttribute(defaults, flag.attribute, FormatBoolean(settings.*flag.field));

    const pugi::xml_node recent = AddElement(doc, root, kRecentElement);
    for (const std::string& file : settings.recentFiles)
        AddTextElement(doc, recent, "FILE", file);
    return WriteXmlFile(doc, path);
}

bool ReadPreferences(const std::string& path, AppSettings& settings) {
    const auto doc = LoadXmlFile(path);
    if (!doc)
        return false;
    const pugi::xml_node root = doc->document_element();
    if (kRootElement != root.name())
        return false;

    ReadTextWhenPresent(root, "APPVERSION", settings.appVersion);
    ReadTextWhenPresent(root, "APPPATH", settings.dataFolder);
    ReadTextWhenPresent(root, "MACHINENAME", settings.machineName);
    if (const pugi::xml_node model = FindChild(root, kModelElement))
        settings.model = ReadModel(model);
    if (const pugi::xml_node material = FindChild(root, kMaterialElement))
        ReadMaterial(material, settings.material);
    if (const pugi::xml_node block = FindChild(root, kParametersElement))
        DecodeParameterBlock(TextContent(block), settings.params);
    if (const pugi::xml_node defaults = FindChild(root, kDefaultsElement))
        ReadDefaults(defaults, settings);

    settings.recentFiles.clear();
    for (const pugi::xml_node list : ChildrenNamed(root, kRecentElement)) {
        for (const pugi::xml_node file : ChildrenNamed(list, "FILE")) {
            std::string text = TextContent(file);
            if (!text.empty())
                settings.recentFiles.push_back(std::move(text));
        }
    }
    return true;
}

bool AddRecentFile(AppSettings& settings, const std::string& path,
                   const RecentFilesChanged& changed) {
    if (path.empty())
        return false;
    auto& files = settings.recentFiles;
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    files.insert(files.begin(), path);
    if (files.size() > kMaxRecentFiles)
        files.resize(kMaxRecentFiles);
    const bool written = WritePreferences(PreferencesPath(settings), settings);
    if (changed)
        changed(settings);
    return written;
}

bool RemoveRecentFile(AppSettings& settings, const std::string& path,
                      const RecentFilesChanged& changed) {
    auto& files = settings.recentFiles;
    const auto kept = std::remove(files.begin(), files.end(), path);
    if (kept == files.end())
        return false;
    files.erase(kept, files.end());
    WritePreferences(PreferencesPath(settings), settings);
    if (changed)
        changed(settings);
    return true;
}

}  // namespace halvorn
