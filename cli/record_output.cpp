#include "cli/record_output.h"

#include <array>
#include <type_traits>

#include "cli/field_assignment.h"
#include "documents/material_library.h"

namespace halvorn::cli {

namespace {

template <class T>
void WriteValue(JsonWriter& json, const T& value) {
    if constexpr (std::is_same_v<T, float>) {
        json.Float(value);
    } else if constexpr (std::is_integral_v<T>) {
        json.Int(value);
    } else {
        // std::array: numbers inline, arrays of arrays one element per line.
        using Element = typename T::value_type;
        json.BeginArray(std::is_arithmetic_v<Element>);
        for (const auto& element : value)
            WriteValue(json, element);
        json.EndArray();
    }
}

template <class T>
void WriteList(JsonWriter& json, const std::vector<T>& values) {
    json.BeginArray(true);
    for (const T& v : values)
        WriteValue(json, v);
    json.EndArray();
}

}  // namespace

void WriteParametersJson(JsonWriter& json, const ProcessParameters& params) {
    json.BeginObject();
    VisitFields([&](std::string_view name, std::size_t, auto member) {
        json.Key(name);
        WriteValue(json, params.*member);
    });
    json.EndObject();
}

std::string ParametersText(const ProcessParameters& params) {
    std::string text;
    VisitFields([&](std::string_view name, std::size_t, auto) {
        text += std::string(name) + " = " + FormatFieldValue(params, name) + "\n";
    });
    return text;
}

void WriteMaterialJson(JsonWriter& json, const MaterialRecord& material) {
    json.BeginObject();
    json.Key("type");
    json.String(material.type);
    json.Key("name");
    json.String(material.name);
    json.Key("version");
    json.String(material.version);
    json.Key("image");
    json.String(material.image);
    json.Key("imageType");
    json.Int(material.imageType);
    json.Key("isDefault");
    json.Bool(material.isDefault);
    json.Key("colour");
    json.String(material.colour);
    json.Key("data");
    json.String(material.data);
    json.Key("params");
    ProcessParameters params;
    if (MaterialParameters(material, params))
        WriteParametersJson(json, params);
    else
        json.Null();
    json.EndObject();
}

void WriteMachineJson(JsonWriter& json, const MachineRecord& machine) {
    json.BeginObject();
    json.Key("name");
    json.String(machine.name);
    json.Key("isDefault");
    json.Bool(machine.isDefault);
    json.Key("models");
    json.BeginArray();
    for (const MachineModel& m : machine.models) {
        json.BeginObject();
        json.Key("name");
        json.String(m.name);
        json.Key("power");
        json.Float(m.power);
        json.Key("maxSpeed");
        json.Float(m.maxSpeed);
        json.Key("turnTime");
        json.Float(m.turnTime);
        json.Key("spotSize");
        json.Float(m.spotSize);
        json.Key("dpi");
        json.Int(m.dpi);
        json.Key("lensSize");
        json.Float(m.lensSize);
        json.Key("watts");
        WriteList(json, m.watts);
        json.Key("lensSizes");
        WriteList(json, m.lensSizes);
        json.Key("spotSizes");
        WriteList(json, m.spotSizes);
        json.Key("resolutions");
        WriteList(json, m.resolutions);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

std::string MaterialsText(const std::vector<MaterialRecord>& materials) {
    std::string text;
    for (const MaterialRecord& m : materials)
        text += m.type + "\t" + m.name + "\n";
    return text;
}

std::string MachinesText(const std::vector<MachineRecord>& machines) {
    std::string text;
    for (const MachineRecord& make : machines) {
        for (const MachineModel& model : make.models) {
            text += make.name + "\t" + model.name + "\t" +
                    (make.isDefault ? "default" : "working") + "\n";
        }
    }
    return text;
}

}  // namespace halvorn::cli
