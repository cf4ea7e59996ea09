#include "calibration/calibration_record.h"

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "documents/atomic_file.h"
#include "documents/file_bytes.h"
#include "documents/parameter_block.h"
#include "engine/surface_picture.h"

namespace halvorn {

namespace {

using Json = nlohmann::ordered_json;

std::string FileSafe(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string CalibrationRecordPath(const std::string& dataFolder, const std::string& type,
                                  const std::string& name) {
    return dataFolder + "CALIBRATION/" + FileSafe(type) + "_" + FileSafe(name) + ".json";
}

bool WriteCalibrationRecord(const std::string& path, const CalibrationRecord& record) {
    Json j;
    j["format"] = "halvorn-calibration";
    j["version"] = 1;
    j["type"] = record.type;
    j["name"] = record.name;
    j["card"] = EncodeParameterBlock(record.card);
    j["meanDeltaE"] = record.meanDeltaE;
    j["largestDeltaE"] = record.largestDeltaE;
    Json wedges = Json::array();
    for (const MeasuredWedge& w : record.wedges) {
        wedges.push_back(Json{{"power", w.power.powerPercent},
                              {"speed", w.power.speedPercent},
                              {"gray", w.wedge.greys},
                              {"lightness", w.wedge.lightness}});
    }
    j["wedges"] = wedges;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return WriteFileAtomically(path, j.dump(2) + "\n");
}

std::optional<CalibrationRecord> ReadCalibrationRecord(const std::string& path) {
    const auto bytes = ReadFilePrefix(path, kMaxDocumentBytes);
    if (!bytes)
        return std::nullopt;
    const Json j = Json::parse(bytes->begin(), bytes->end(), nullptr, false);
    try {
        if (j.is_discarded() || j.value("format", "") != "halvorn-calibration")
            return std::nullopt;
        CalibrationRecord record;
        record.type = j.at("type").get<std::string>();
        record.name = j.at("name").get<std::string>();
        if (!DecodeParameterBlock(j.at("card").get<std::string>(), record.card))
            return std::nullopt;
        record.meanDeltaE = j.value("meanDeltaE", 0.0);
        record.largestDeltaE = j.value("largestDeltaE", 0.0);
        for (const Json& w : j.at("wedges")) {
            MeasuredWedge wedge;
            wedge.power.powerPercent = w.at("power").get<float>();
            wedge.power.speedPercent = w.at("speed").get<float>();
            wedge.wedge.greys = w.at("gray").get<std::vector<int>>();
            wedge.wedge.lightness = w.at("lightness").get<std::vector<double>>();
            if (wedge.wedge.greys.size() != wedge.wedge.lightness.size())
                return std::nullopt;
            record.wedges.push_back(std::move(wedge));
        }
        return record;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

const WedgeLightness* MatchingWedge(const CalibrationRecord& record, const ProcessParameters& p) {
    const ProcessParameters& c = record.card;
    const bool sameBurn =
        p.screenEnabled == c.screenEnabled && p.thresholdEnabled == c.thresholdEnabled &&
        p.edDensity == c.edDensity && p.noiseGain == c.noiseGain &&
        p.screenWeight == c.screenWeight && p.thresholdLevel == c.thresholdLevel &&
        p.polarity == c.polarity && p.machineDpi == c.machineDpi && p.imageDpiX == p.machineDpi &&
        p.laserWatts == c.laserWatts && p.maxSpeed == c.maxSpeed && p.spotSize == c.spotSize;
    if (!sameBurn)
        return nullptr;
    for (const MeasuredWedge& w : record.wedges) {
        // The panel shows power and speed in whole percents: a session may hold the card's
        // power a little below it.
        if (std::abs(w.power.powerPercent - p.powerPercent) <= 1.0f &&
            std::abs(w.power.speedPercent - p.speedPercent) <= 1.0f) {
            return &w.wedge;
        }
    }
    return nullptr;
}

std::optional<QualityReadout> ReadoutFor(PipelineSettings settings, const std::string& type,
                                         const std::string& name,
                                         std::span<const std::uint8_t> gray,
                                         std::span<const std::uint8_t> simulated,
                                         std::size_t stride, int width, int height) {
    const std::optional<CalibrationRecord> record =
        ReadCalibrationRecord(CalibrationRecordPath(settings.dataFolder, type, name));
    const WedgeLightness* measured = record ? MatchingWedge(*record, settings.params) : nullptr;
    const AdjustedPictureFile adjusted = PrepareAdjustedMaterialPicture(settings);
    ApplyGeneratedSurfaceAdjustment(settings);
    return ComputeQualityReadout(settings, gray, simulated, stride, width, height, measured);
}

}  // namespace halvorn
