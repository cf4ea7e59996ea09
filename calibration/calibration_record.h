#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calibration/calibration.h"
#include "engine/quality_readout.h"

namespace halvorn {

/// What a calibration keeps beside the user material it made, so that the quality readout can
/// count the tones a person tells apart from the photographed card rather than from a simulated
/// one: the card's record and the measured wedge of each power.
struct CalibrationRecord {
    std::string type;
    std::string name;
    ProcessParameters card;
    std::vector<MeasuredWedge> wedges;
    double meanDeltaE = 0.0;
    double largestDeltaE = 0.0;
};

/// dataFolder + "CALIBRATION/" + a file name made of type and name (letters, digits, "-" and
/// "_" as they stand, every other byte as "%XX") + ".json".
std::string CalibrationRecordPath(const std::string& dataFolder, const std::string& type,
                                  const std::string& name);

/// Writes the record as JSON, atomically, creating the folder; false when it cannot.
bool WriteCalibrationRecord(const std::string& path, const CalibrationRecord& record);
/// Nothing when the file is missing or is not such a record.
std::optional<CalibrationRecord> ReadCalibrationRecord(const std::string& path);

/// The measured wedge that tells how an engraving with `params` looks: one of a card engraved
/// with the same screen, threshold, mix, polarity, machine and resolution, at the same power and
/// speed (within one percent), with the image at the engraver's resolution; nothing otherwise.
const WedgeLightness* MatchingWedge(const CalibrationRecord& record,
                                    const ProcessParameters& params);

/// The quality readout of a processed image with the material (type, name) of its session:
/// with the measured wedge of the material's calibration record (in settings.dataFolder) when
/// one matches, else with a simulated card. `settings` as the session runs its pipeline (the
/// recoloured material picture is prepared here). See ComputeQualityReadout.
std::optional<QualityReadout> ReadoutFor(PipelineSettings settings, const std::string& type,
                                         const std::string& name,
                                         std::span<const std::uint8_t> gray,
                                         std::span<const std::uint8_t> simulated,
                                         std::size_t stride, int width, int height);

}  // namespace halvorn
