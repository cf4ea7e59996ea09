#include "cli/calibration_report.h"

#include <cstdio>

#include "calibration/calibration_text.h"
#include "calibration/card_layout_json.h"
#include "cli/json_writer.h"

namespace halvorn::cli {

namespace {

std::string Fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Powers(const std::vector<PowerRow>& powers) {
    std::string text;
    for (const PowerRow& p : powers)
        text += (text.empty() ? "" : ", ") + Fixed(p.powerPercent, 1) + " %";
    return text;
}

void LabArray(JsonWriter& json, const char* key, const Lab& lab) {
    json.Key(key);
    json.BeginArray(true);
    json.Float(static_cast<float>(lab.L));
    json.Float(static_cast<float>(lab.a));
    json.Float(static_cast<float>(lab.b));
    json.EndArray();
}

void FloatMember(JsonWriter& json, const char* key, double value) {
    json.Key(key);
    json.Float(static_cast<float>(value));
}

void PhotosJson(JsonWriter& json, const CalibrationReport& r) {
    json.Key("photos");
    json.BeginArray();
    for (const CardPhotoReport& p : r.photos) {
        json.BeginObject();
        json.Key("path");
        json.String(p.path);
        json.Key("found");
        json.Bool(p.outcome.card.has_value());
        json.Key("measured");
        json.Bool(p.outcome.failure == PhotoFailure::None);
        json.Key("failure");
        if (p.outcome.failure == PhotoFailure::None)
            json.Null();
        else
            json.String(PhotoFailureText(p.outcome.failure));
        json.Key("markers");
        json.Int(p.outcome.card ? p.outcome.card->markersFound : 0);
        json.Key("outline");
        json.BeginArray();
        if (p.outcome.card) {
            for (const PhotoPoint& q : p.outcome.card->outline) {
                json.BeginArray(true);
                json.Float(static_cast<float>(q.x));
                json.Float(static_cast<float>(q.y));
                json.EndArray();
            }
        }
        json.EndArray();
        json.Key("powers");
        json.BeginArray(true);
        for (const PowerRow& row : p.outcome.powers)
            json.Float(row.powerPercent);
        json.EndArray();
        json.Key("light");
        json.BeginArray(true);
        json.Float(static_cast<float>(p.outcome.lightLow));
        json.Float(static_cast<float>(p.outcome.lightHigh));
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
}

void FittedJson(JsonWriter& json, const CalibrationOutcome& o,
                const std::vector<PowerRow>& powers) {
    const FitReport& fit = o.fit;
    json.Key("fit");
    json.BeginObject();
    FloatMember(json, "meanDeltaEBefore", fit.meanBefore);
    FloatMember(json, "largestDeltaEBefore", fit.largestBefore);
    FloatMember(json, "meanDeltaE", fit.meanAfter);
    FloatMember(json, "largestDeltaE", fit.largestAfter);
    json.Key("simulations");
    json.Int(fit.evaluations);
    json.EndObject();
    json.Key("fitted");
    json.BeginObject();
    json.Key("markColour");
    json.BeginArray(true);
    for (const std::uint8_t c : fit.values.mark)
        json.Int(c);
    json.EndArray();
    FloatMember(json, "spotGrowth", fit.values.spotGrowth);
    json.Key("response");
    json.BeginArray();
    for (std::size_t j = 0; j < powers.size() && j < fit.values.darkness.size(); ++j) {
        json.BeginObject();
        FloatMember(json, "power", powers[j].powerPercent);
        FloatMember(json, "speed", powers[j].speedPercent);
        FloatMember(json, "factor", fit.values.darkness[j]);
        json.EndObject();
    }
    json.EndArray();
    json.Key("responseTable");
    json.BeginArray(true);
    for (int k = 0; k < o.params.responseCount; ++k)
        json.Float(o.params.responseTable[static_cast<std::size_t>(k)]);
    json.EndArray();
    json.EndObject();
    json.Key("tone");
    json.BeginObject();
    json.Key("black");
    json.Int(o.tone.black);
    json.Key("white");
    json.Int(o.tone.white);
    json.Key("gamma");
    json.Float(o.tone.gamma);
    FloatMember(json, "stepSpreadBefore", o.tone.spreadBefore);
    FloatMember(json, "stepSpread", o.tone.spreadAfter);
    json.EndObject();
}

void PatchesJson(JsonWriter& json, const CalibrationReport& r) {
    json.Key("patches");
    json.BeginArray();
    for (const PatchComparison& p : r.outcome->fit.patches) {
        const CardPatch& patch = r.layout.patches[static_cast<std::size_t>(p.patch)];
        json.BeginObject();
        json.Key("role");
        json.String(PatchRoleName(patch.role));
        json.Key("row");
        json.Int(patch.row);
        json.Key("step");
        json.Int(patch.step);
        json.Key("gray");
        json.Int(patch.gray);
        FloatMember(json, "power",
                    r.outcome->powers[static_cast<std::size_t>(p.power)].powerPercent);
        LabArray(json, "measured", p.measured);
        LabArray(json, "before", p.before);
        LabArray(json, "after", p.after);
        FloatMember(json, "deltaEBefore", DeltaE(p.before, p.measured));
        FloatMember(json, "deltaE", DeltaE(p.after, p.measured));
        json.EndObject();
    }
    json.EndArray();
}

}  // namespace

std::string PhotoLine(const CardPhotoReport& photo) {
    const PhotoOutcome& o = photo.outcome;
    return photo.path + ": card found (" + std::to_string(o.card ? o.card->markersFound : 0) +
           " markers), burned at " + Powers(o.powers) + "; light " + Fixed(o.lightLow, 2) + " .. " +
           Fixed(o.lightHigh, 2) + " of its mean";
}

std::vector<std::string> ResultLines(const CalibrationReport& r) {
    const CalibrationOutcome& o = *r.outcome;
    std::vector<std::string> lines;
    lines.push_back("fit: colour difference of the simulated card from the photos, mean " +
                    Fixed(o.fit.meanAfter, 2) + ", largest " + Fixed(o.fit.largestAfter, 2) +
                    " (with " + r.base.name + " as it was: " + Fixed(o.fit.meanBefore, 2) + ", " +
                    Fixed(o.fit.largestBefore, 2) + ")");
    const auto& m = o.fit.values.mark;
    std::string response;
    for (int k = 0; k < o.params.responseCount; ++k) {
        if (k > 0)
            response += ',';
        response += Fixed(o.params.responseTable[static_cast<std::size_t>(k)], 3);
    }
    lines.push_back("fitted: markColours=" + std::to_string(m[0]) + "," + std::to_string(m[1]) +
                    "," + std::to_string(m[2]) + " spotTable[0]=" +
                    Fixed(o.fit.values.spotGrowth, 3) + " responseTable=" + response);
    lines.push_back("tone: black=" + std::to_string(o.tone.black) +
                    " white=" + std::to_string(o.tone.white) + " gamma=" + Fixed(o.tone.gamma, 2) +
                    " (spread of the wedge's lightness steps " + Fixed(o.tone.spreadBefore, 2) +
                    " -> " + Fixed(o.tone.spreadAfter, 2) + ")");
    if (r.saved && r.saved->Ok()) {
        lines.push_back(
            std::string(r.saved->how == UserMaterialSave::Replaced ? "replaced" : "saved") +
            " the material " + r.saved->material.type + " / " + r.name + " in " + r.library);
        if (!r.saved->picturePath.empty())
            lines.push_back("wrote " + r.saved->picturePath);
    }
    return lines;
}

std::string CalibrationJson(const CalibrationReport& r) {
    JsonWriter json;
    json.BeginObject();
    json.Key("material");
    json.BeginObject();
    json.Key("type");
    json.String(r.type);
    json.Key("name");
    json.String(r.name);
    json.Key("base");
    json.String(r.base.name);
    json.Key("saved");
    json.Bool(r.saved && r.saved->Ok());
    json.Key("library");
    json.String(r.library);
    json.Key("picture");
    if (r.saved && !r.saved->picturePath.empty())
        json.String(r.saved->picturePath);
    else
        json.Null();
    json.EndObject();
    PhotosJson(json, r);
    FittedJson(json, *r.outcome, r.outcome->powers);
    PatchesJson(json, r);
    json.EndObject();
    return json.Text();
}

}  // namespace halvorn::cli
