#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/bitmap_record.h"
#include "engine/pipeline_settings.h"
#include "gray_images.h"
#include "test_files.h"

namespace halvorn::testing {

/// Settings whose temporary folder is below `dir` and whose noise pattern is the one staged
/// beside the program. Only the enable flags a test sets are on.
inline PipelineSettings SettingsIn(const TempDir& dir, bool createTempFolder = true) {
    PipelineSettings s;
    s.appFolder = std::string(HALVORN_STAGE_DIR) + "/";
    s.dataFolder = dir.Path().string() + "/";
    s.tempName = "{6F1C2A40-0000-4000-8000-00000000ABCD}.tmp";
    s.params.edgesEnabled = 0;
    s.params.screenEnabled = 0;
    s.params.thresholdEnabled = 0;
    s.params.simulationEnabled = 0;
    if (createTempFolder)
        std::filesystem::create_directories(s.TempFolderPath());
    return s;
}

/// Records every progress report.
struct ProgressLog {
    std::vector<int> reports;
    ProgressCallback Callback() {
        return [this](int percent) { reports.push_back(percent); };
    }
};

/// A loaded engraved file as 8-bit rows top row first, each (width + 3) & ~3 bytes, the way the
/// in-memory pipeline hands out its engraved image.
inline std::vector<std::uint8_t> EngravedFileRows(const std::string& path, int* bitsPerPixel) {
    BitmapRecord record;
    record.path = path;
    if (!record.LoadFile())
        return {};
    *bitsPerPixel = record.BitsPerPixel();
    if (record.BitsPerPixel() == 1 && !record.ExpandToGray8())
        return {};
    std::vector<std::uint8_t> rows;
    for (int i = 0; i < record.Height(); ++i) {
        const std::uint8_t* row = record.Row(record.Height() - 1 - i);
        rows.insert(rows.end(), row, row + record.stride);
    }
    return rows;
}

}  // namespace halvorn::testing
