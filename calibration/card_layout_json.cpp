#include "calibration/card_layout_json.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "documents/atomic_file.h"
#include "documents/file_bytes.h"
#include "documents/parameter_block.h"

namespace halvorn {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "halvorn-test-card";
constexpr int kVersion = 1;

/// A float written with at most six significant digits, as people read it.
double Readable(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
    return std::strtod(text, nullptr);
}

Json RectJson(const CardRect& r) {
    return Json{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

Json SettingsJson(const CardLayout& layout) {
    const ProcessParameters& p = layout.params;
    Json s;
    s["PARAMS302"] = EncodeParameterBlock(p);
    s["material"] = Json{{"type", layout.materialType}, {"name", layout.materialName}};
    s["machine"] = Json{{"make", layout.machineMake}, {"model", layout.machineModel}};
    s["machineDpi"] = Readable(p.machineDpi);
    s["laserWatts"] = Readable(p.laserWatts);
    s["maxSpeed"] = Readable(p.maxSpeed);
    s["spotSize"] = Readable(p.spotSize);
    s["screenEnabled"] = p.screenEnabled;
    s["thresholdEnabled"] = p.thresholdEnabled;
    s["edDensity"] = p.edDensity;
    s["noiseGain"] = p.noiseGain;
    s["screenWeight"] = p.screenWeight;
    s["thresholdLevel"] = p.thresholdLevel;
    s["polarity"] = p.polarity;
    return s;
}

}  // namespace

const char* PatchRoleName(PatchRole role) {
    switch (role) {
        case PatchRole::WhiteReference:
            return "white-reference";
        case PatchRole::Wedge:
            return "wedge";
        case PatchRole::Solid:
            break;
    }
    return "solid";
}

std::string LayoutToJson(const CardLayout& layout) {
    Json j;
    j["format"] = kFormat;
    j["version"] = kVersion;
    j["width"] = layout.width;
    j["height"] = layout.height;
    j["dpi"] = Readable(layout.dpi);
    j["widthMm"] = Readable(static_cast<float>(layout.width * 25.4 / layout.dpi));
    j["heightMm"] = Readable(static_cast<float>(layout.height * 25.4 / layout.dpi));
    j["steps"] = layout.steps;
    j["markerDictionary"] = "4x4_50";
    Json markers = Json::array();
    for (const CardMarker& m : layout.markers)
        markers.push_back(
            Json{{"id", m.id}, {"x", m.rect.x}, {"y", m.rect.y}, {"size", m.rect.width}});
    j["markers"] = markers;
    Json patches = Json::array();
    for (const CardPatch& p : layout.patches) {
        Json patch{
            {"role", PatchRoleName(p.role)}, {"row", p.row}, {"step", p.step}, {"gray", p.gray}};
        patch.update(RectJson(p.rect));
        patches.push_back(patch);
    }
    j["patches"] = patches;
    Json rows = Json::array();
    for (const PowerRow& r : layout.rows)
        rows.push_back(
            Json{{"power", Readable(r.powerPercent)}, {"speed", Readable(r.speedPercent)}});
    j["rows"] = rows;
    j["settings"] = SettingsJson(layout);
    char checksum[17];
    std::snprintf(checksum, sizeof checksum, "%016llx",
                  static_cast<unsigned long long>(layout.engravedChecksum));
    j["engravedChecksum"] = checksum;
    return j.dump(2) + "\n";
}

namespace {

/// Reading with a message for the first value that is missing or wrong.
class Reader {
  public:
    explicit Reader(std::string* error) : error_(error) {}

    bool Fail(const std::string& what) {
        if (error_ && error_->empty())
            *error_ = what;
        return false;
    }

    bool Int(const Json& j, const char* key, int& out, int lo, int hi) {
        if (!j.contains(key) || !j[key].is_number_integer())
            return Fail(std::string("\"") + key + "\" is missing or not a whole number");
        const auto v = j[key].get<long long>();
        if (v < lo || v > hi)
            return Fail(std::string("\"") + key + "\" is out of range");
        out = static_cast<int>(v);
        return true;
    }

    bool Number(const Json& j, const char* key, float& out, double lo, double hi) {
        if (!j.contains(key) || !j[key].is_number())
            return Fail(std::string("\"") + key + "\" is missing or not a number");
        const double v = j[key].get<double>();
        if (!(v >= lo && v <= hi))
            return Fail(std::string("\"") + key + "\" is out of range");
        out = static_cast<float>(v);
        return true;
    }

    bool Text(const Json& j, const char* key, std::string& out) {
        if (!j.contains(key) || !j[key].is_string())
            return Fail(std::string("\"") + key + "\" is missing or not a text");
        out = j[key].get<std::string>();
        return true;
    }

    bool Rect(const Json& j, const CardLayout& layout, CardRect& r) {
        if (!Int(j, "x", r.x, 0, layout.width) || !Int(j, "y", r.y, 0, layout.height) ||
            !Int(j, "width", r.width, 1, layout.width) ||
            !Int(j, "height", r.height, 1, layout.height)) {
            return false;
        }
        if (r.x + r.width > layout.width || r.y + r.height > layout.height)
            return Fail("a rectangle reaches outside the card");
        return true;
    }

  private:
    std::string* error_;
};

bool ReadMarkers(Reader& in, const Json& j, CardLayout& layout) {
    if (!j.contains("markers") || !j["markers"].is_array() || j["markers"].size() != 4)
        return in.Fail("\"markers\" must hold four markers");
    std::set<int> ids;
    for (const Json& m : j["markers"]) {
        CardMarker marker;
        int size = 0;
        if (!m.is_object() || !in.Int(m, "id", marker.id, 0, 3) ||
            !in.Int(m, "x", marker.rect.x, 0, layout.width) ||
            !in.Int(m, "y", marker.rect.y, 0, layout.height) ||
            !in.Int(m, "size", size, 6, std::min(layout.width, layout.height))) {
            return in.Fail("a marker is not as it should be");
        }
        marker.rect.width = marker.rect.height = size;
        if (marker.rect.x + size > layout.width || marker.rect.y + size > layout.height)
            return in.Fail("a marker reaches outside the card");
        if (!ids.insert(marker.id).second)
            return in.Fail("a marker id is given twice");
        layout.markers.push_back(marker);
    }
    return true;
}

bool ReadPatches(Reader& in, const Json& j, CardLayout& layout) {
    if (!j.contains("patches") || !j["patches"].is_array())
        return in.Fail("\"patches\" is missing");
    for (const Json& p : j["patches"]) {
        CardPatch patch;
        std::string role;
        if (!p.is_object() || !in.Text(p, "role", role) ||
            !in.Int(p, "row", patch.row, 0, kMaxPowerRows - 1) ||
            !in.Int(p, "step", patch.step, 0, 255) || !in.Int(p, "gray", patch.gray, 0, 255) ||
            !in.Rect(p, layout, patch.rect)) {
            return in.Fail("a patch is not as it should be");
        }
        if (role == "white-reference")
            patch.role = PatchRole::WhiteReference;
        else if (role == "wedge")
            patch.role = PatchRole::Wedge;
        else if (role == "solid")
            patch.role = PatchRole::Solid;
        else
            return in.Fail("a patch has the unknown role \"" + role + "\"");
        if (patch.row >= static_cast<int>(layout.rows.size()))
            return in.Fail("a patch belongs to a row the card does not have");
        layout.patches.push_back(patch);
    }
    if (!layout.WhiteReference())
        return in.Fail("the card has no white reference");
    return true;
}

bool ReadRows(Reader& in, const Json& j, CardLayout& layout) {
    if (!j.contains("rows") || !j["rows"].is_array() || j["rows"].empty() ||
        j["rows"].size() > static_cast<std::size_t>(kMaxPowerRows)) {
        return in.Fail("\"rows\" must hold one to five rows");
    }
    for (const Json& r : j["rows"]) {
        PowerRow row;
        if (!r.is_object() || !in.Number(r, "power", row.powerPercent, 0.0, 100.0) ||
            !in.Number(r, "speed", row.speedPercent, 0.0, 100.0)) {
            return in.Fail("a row is not as it should be");
        }
        layout.rows.push_back(row);
    }
    return true;
}

bool ReadSettings(Reader& in, const Json& j, CardLayout& layout) {
    if (!j.contains("settings") || !j["settings"].is_object())
        return in.Fail("\"settings\" is missing");
    const Json& s = j["settings"];
    std::string block;
    if (!in.Text(s, "PARAMS302", block))
        return false;
    if (!DecodeParameterBlock(block, layout.params))
        return in.Fail("\"PARAMS302\" does not hold a parameter record");
    if (s.contains("material") && s["material"].is_object()) {
        in.Text(s["material"], "type", layout.materialType);
        in.Text(s["material"], "name", layout.materialName);
    }
    if (s.contains("machine") && s["machine"].is_object()) {
        in.Text(s["machine"], "make", layout.machineMake);
        in.Text(s["machine"], "model", layout.machineModel);
    }
    return true;
}

}  // namespace

std::optional<CardLayout> LayoutFromJson(const std::string& text, std::string* error) {
    if (error)
        error->clear();
    Reader in(error);
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        in.Fail("the text is no JSON object");
        return std::nullopt;
    }
    if (!j.contains("format") || j["format"] != kFormat) {
        in.Fail("it is not the layout of a test card");
        return std::nullopt;
    }
    CardLayout layout;
    int version = 0;
    float dpi = 0.0f;
    if (!in.Int(j, "version", version, kVersion, kVersion) ||
        !in.Int(j, "width", layout.width, 16, 1 << 16) ||
        !in.Int(j, "height", layout.height, 16, 1 << 16) ||
        !in.Number(j, "dpi", dpi, 1.0, 100000.0) || !in.Int(j, "steps", layout.steps, 11, 256) ||
        !ReadRows(in, j, layout) || !ReadMarkers(in, j, layout) || !ReadPatches(in, j, layout) ||
        !ReadSettings(in, j, layout)) {
        return std::nullopt;
    }
    // A card is engraved and simulated whole: one of more pixels than a large card at a fine
    // resolution (200 × 200 mm at 1000 dpi) is no card.
    if (static_cast<std::int64_t>(layout.width) * layout.height > kMaxCardPixels) {
        in.Fail("the card is larger than " + std::to_string(kMaxCardPixels / 1000000) +
                " megapixels");
        return std::nullopt;
    }
    layout.dpi = dpi;
    if (j.contains("engravedChecksum") && j["engravedChecksum"].is_string()) {
        layout.engravedChecksum =
            std::strtoull(j["engravedChecksum"].get<std::string>().c_str(), nullptr, 16);
    }
    return layout;
}

bool WriteLayoutFile(const std::string& path, const CardLayout& layout) {
    return WriteFileAtomically(path, LayoutToJson(layout));
}

std::optional<CardLayout> ReadLayoutFile(const std::string& path, std::string* error) {
    const auto bytes = ReadFilePrefix(path, kMaxDocumentBytes + 1);
    if (!bytes || bytes->size() > kMaxDocumentBytes) {
        if (error)
            *error = bytes ? "the file is too large" : "the file cannot be read";
        return std::nullopt;
    }
    return LayoutFromJson(std::string(bytes->begin(), bytes->end()), error);
}

}  // namespace halvorn
