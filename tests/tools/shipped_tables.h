/*
 * Loads the tables through the same parser and readers as the library tools, so the tests compare
 * against what those tools would see. A text file becomes a Table, and a reader turns that into
 * materials, translations or makes. Nothing is cached: each call reads its file again and returns
 * a fresh copy the test may change. A failure is recorded without stopping the test, and the
 * caller may then get an empty or partial list.
 */
#pragma once

// The source tables of the shipped libraries and the staged libraries, for the tests.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "documents/machine_record.h"
#include "tools/libraries/library_table.h"
#include "tools/libraries/machine_table.h"
#include "tools/libraries/material_table.h"

namespace halvorn::tools::testing {

// Both folders come from macros that must be defined when the tests are compiled. The slash is
// added here, so file names can be appended directly.
inline const std::string kTables = std::string(HALVORN_LIBRARY_TABLES_DIR) + "/";
inline const std::string kStage = std::string(HALVORN_STAGE_DIR) + "/";
inline const std::string kCherry = "Cherry with light vertical grain";

/// The surface pictures the application folder holds below MATERIAL/.
inline const std::set<std::string> kPictures = {"cherry.bmp",
                                                "maple.bmp",
                                                "walnut.bmp",
                                                "alder.bmp",
                                                "birch_plywood.bmp",
                                                "bamboo.bmp",
                                                "mdf.bmp",
                                                "black_granite.bmp",
                                                "marble.bmp",
                                                "slate.bmp",
                                                "leather.bmp",
                                                "cork.bmp",
                                                "black_anodised_aluminium.bmp",
                                                "cast_acrylic.bmp",
                                                "glass.bmp",
                                                "ceramic_tile.bmp"};

// EXPECT is used because a gtest ASSERT can't stand in a function that returns a value. When the
// file can't be read, the text stays empty and parses to a table without blocks.
inline Table LoadTable(const std::string& name) {
    std::string text;
    EXPECT_TRUE(ReadTextFile(kTables + name, text)) << name;
    Table table;
    TableError error;
    EXPECT_TRUE(ParseTable(text, table, error)) << error.Describe(name);
    return table;
}

inline std::vector<ShippedMaterial> Materials() {
    std::vector<ShippedMaterial> materials;
    TableError error;
    EXPECT_TRUE(ReadMaterialTable(LoadTable("materials.txt"), materials, error))
        << error.Describe("materials.txt");
    return materials;
}

// Translates a fresh English list in place, which keeps its order, so entries of the two lists can
// be paired by index.
inline std::vector<ShippedMaterial> GermanMaterials() {
    std::vector<ShippedMaterial> materials = Materials();
    Translations translations;
    TableError error;
    EXPECT_TRUE(ReadTranslations(LoadTable("HV_DEU.txt"), translations, error));
    EXPECT_TRUE(TranslateMaterials(materials, translations, error)) << error.message;
    return materials;
}

inline std::vector<MachineRecord> Makes() {
    std::vector<MachineRecord> makes;
    TableError error;
    EXPECT_TRUE(ReadMachineTable(LoadTable("machines.txt"), makes, error))
        << error.Describe("machines.txt");
    return makes;
}

/// The model of the shipped machine table named `make` and `model`, or null.
inline const MachineModel* FindModel(const std::vector<MachineRecord>& makes,
                                     const std::string& make, const std::string& model) {
    // The returned pointer refers to an element of `makes` and is valid only while that vector
    // lives unchanged. Passing a temporary list would leave it dangling.
    for (const MachineRecord& record : makes) {
        if (record.name != make)
            continue;
        for (const MachineModel& candidate : record.models) {
            if (candidate.name == model)
                return &candidate;
        }
    }
    return nullptr;
}

}  // namespace halvorn::tools::testing
