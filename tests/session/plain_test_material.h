#pragma once

// The material the session suites engrave with: a plain white surface (no picture file
// needed), the screen, a threshold at 128 and the simulation with one response and spot entry.

#include <functional>
#include <string>

#include "documents/base64.h"
#include "documents/material_record.h"
#include "engine/process_parameters.h"

namespace halvorn::testing {

/// `adjust` changes the record before it is stored in the material.
inline MaterialRecord PlainTestMaterial(
    std::string type, std::string name,
    const std::function<void(ProcessParameters&)>& adjust = {}) {
    ProcessParameters p;
    p.gamma = 1.4f;
    p.screenEnabled = 1;
    p.thresholdEnabled = 1;
    p.simulationEnabled = 1;
    p.screenWeight = 100;
    p.thresholdLevel = 128;
    p.powerPercent = 40;
    p.speedPercent = 80;
    p.responseCount = 1;
    p.responseTable[0] = 1.0f;
    p.spotTable[0] = 1.0f;
    p.spotCount = 1;
    p.markModel = 1;
    if (adjust)
        adjust(p);
    MaterialRecord m;
    m.type = std::move(type);
    m.name = std::move(name);
    m.imageType = 1;  // plain white surface
    m.data = EncodeBase64(p.ToBytes());
    return m;
}

}  // namespace halvorn::testing
