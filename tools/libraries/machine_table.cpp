/*
 * Turns the blocks of a parsed table into makes with their models, stopping at the first fault
 * with a line and a message in the TableError. ReadMachineTable walks the blocks in file order, so
 * a model belongs to the make read last. Each block goes through a reader that converts its
 * entries one by one and then checks that nothing needed is absent. The key arrays pair a key with
 * a member pointer and a decimal count, which lets one loop serve all keys of the same shape. On
 * failure the output vector may hold the makes read so far.
 */
#include "tools/libraries/machine_table.h"

#include <cmath>
#include <limits>
#include <set>
#include <string_view>

#include "documents/text_values.h"

namespace halvorn::tools {

namespace {

/// A single real value of a model with the decimals the library writes it with.
struct RealKey {
    std::string_view key;
    float MachineModel::*field;
    int decimals;
};
constexpr RealKey kRealKeys[] = {
    {"power", &MachineModel::power, 0},       {"maxSpeed", &MachineModel::maxSpeed, 2},
    {"turnTime", &MachineModel::turnTime, 4}, {"spotSize", &MachineModel::spotSize, 4},
    {"lensSize", &MachineModel::lensSize, 4},
};

/// A list of reals of a model with its decimals.
struct ListKey {
    std::string_view key;
    std::vector<float> MachineModel::*field;
    int decimals;
};
constexpr ListKey kListKeys[] = {
    {"watts", &MachineModel::watts, 0},
    {"lensSizes", &MachineModel::lensSizes, 4},
    {"spotSizes", &MachineModel::spotSizes, 4},
};

/// A real that survives being written with `decimals` and read back.
bool ParseKeptReal(const std::string& text, int decimals, float& out) {
    const auto value = ParseTableReal(text);
    // The range is tested on the parsed value because converting a number too large for a float is
    // undefined.
    if (!value || std::abs(*value) > std::numeric_limits<float>::max())
        return false;
    const float number = static_cast<float>(*value);
    // A NaN is refused here as well, since it compares unequal to everything.
    if (ReadReal(FormatReal(number, decimals)) != number)
        return false;
    out = number;
    return true;
}

bool ParseInteger(const std::string& text, std::int32_t& out) {
    const auto value = ParseTableInteger(text);
    if (!value)
        return false;
    out = static_cast<std::int32_t>(*value);
    return true;
}

// A negative `decimals` leaves out the hint about decimals; the whole-number keys pass -1.
std::string BadValue(const TableEntry& entry, int decimals) {
    std::string text = "\"" + entry.value + "\" is no value for \"" + entry.key + "\"";
    if (decimals >= 0)
        text += " (a number with at most " + std::to_string(decimals) + " decimals)";
    return text;
}

// Tries the name, then the real, list and whole-number keys. A key that matches is settled in its
// own branch, so only a key that matches none reaches the last error.
bool SetModelEntry(MachineModel& model, const TableEntry& entry, TableError& error) {
    if (entry.key == "name") {
        model.name = entry.value;
        return true;
    }
    for (const RealKey& real : kRealKeys) {
        if (entry.key != real.key)
            continue;
        if (ParseKeptReal(entry.value, real.decimals, model.*real.field))
            return true;
        error = {entry.line, BadValue(entry, real.decimals)};
        return false;
    }
    for (const ListKey& list : kListKeys) {
        if (entry.key != list.key)
            continue;
        std::vector<float>& values = model.*list.field;
        // Clearing first makes the list hold the items of this entry and nothing from before.
        values.clear();
        for (const std::string& item : SplitList(entry.value)) {
            float value = 0.0f;
            if (!ParseKeptReal(item, list.decimals, value)) {
                // The temporary entry carries the single item in place of the whole list, so the
                // message quotes the item that failed.
                error = {entry.line, BadValue({entry.key, item, entry.line}, list.decimals)};
                return false;
            }
            values.push_back(value);
        }
        return true;
    }
    if (entry.key == "dpi") {
        if (ParseInteger(entry.value, model.dpi))
            return true;
        error = {entry.line, BadValue(entry, -1)};
        return false;
    }
    if (entry.key == "resolutions") {
        model.resolutions.clear();
        for (const std::string& item : SplitList(entry.value)) {
            std::int32_t dpi = 0;
            if (!ParseInteger(item, dpi)) {
                error = {entry.line, BadValue({entry.key, item, entry.line}, -1)};
                return false;
            }
            model.resolutions.push_back(dpi);
        }
        return true;
    }
    error = {entry.line, "unknown key \"" + entry.key + "\""};
    return false;
}

// Entries are converted before the missing keys are looked for, so a bad value is reported ahead
// of an absent key.
bool ReadModelBlock(const TableBlock& block, MachineModel& model, TableError& error) {
    for (const TableEntry& entry : block.entries) {
        if (!SetModelEntry(model, entry, error))
            return false;
    }
    // Presence is looked up in the block because a model field cannot show whether it was given or
    // still has its initial value. A key added to SetModelEntry is required only if it is listed
    // here too.
    for (const std::string_view key :
         {"name", "power", "maxSpeed", "turnTime", "spotSize", "dpi", "lensSize", "watts",
          "lensSizes", "spotSizes", "resolutions"}) {
        if (block.Find(key) == nullptr) {
            error = {block.line, "the model has no \"" + std::string(key) + "\""};
            return false;
        }
    }
    // The name key may be present with nothing after it, which the loop above accepts.
    if (model.name.empty()) {
        error = {block.line, "the model has an empty name"};
        return false;
    }
    return true;
}

bool ReadMakeBlock(const TableBlock& block, MachineRecord& make, TableError& error) {
    for (const TableEntry& entry : block.entries) {
        if (entry.key != "name") {
            error = {entry.line, "unknown key \"" + entry.key + "\""};
            return false;
        }
        make.name = entry.value;
    }
    // Catches both a block without entries and a name with an empty value.
    if (make.name.empty()) {
        error = {block.line, "the make has no name"};
        return false;
    }
    return true;
}

}  // namespace

bool ReadMachineTable(const Table& table, std::vector<MachineRecord>& makes, TableError& error) {
    makes.clear();
    std::set<std::string> makeNames;
    std::set<std::string> modelNames;
    int makeLine = 0;
    // A make can be judged only once its models are over, so this runs at the next [make] and
    // again after the last block. For make A followed directly by make B, the fault is found at B
    // but reported at A's line through makeLine. With no make yet it succeeds.
    const auto finishMake = [&]() {
        if (!makes.empty() && makes.back().models.empty()) {
            error = {makeLine, "the make \"" + makes.back().name + "\" has no models"};
            return false;
        }
        return true;
    };
    for (const TableBlock& block : table.blocks) {
        if (block.name == "make") {
            if (!finishMake())
                return false;
            MachineRecord make;
            if (!ReadMakeBlock(block, make, error))
                return false;
            // The name is registered before `make` is moved into the list, while it is still
            // intact for the message.
            if (!makeNames.insert(make.name).second) {
                error = {block.line, "the make \"" + make.name + "\" is given twice"};
                return false;
            }
            makes.push_back(std::move(make));
            // Model names must differ within one make only, so two makes may each have a model of
            // the same name.
            modelNames.clear();
            makeLine = block.line;
        } else if (block.name == "model") {
            if (makes.empty()) {
                error = {block.line, "a model before the first make"};
                return false;
            }
            MachineModel model;
            if (!ReadModelBlock(block, model, error))
                return false;
            if (!modelNames.insert(model.name).second) {
                error = {block.line, "the model \"" + model.name + "\" is given twice"};
                return false;
            }
            makes.back().models.push_back(std::move(model));
        } else {
            error = {block.line, "unknown block [" + block.name + "]"};
            return false;
        }
    }
    if (makes.empty()) {
        error = {0, "the table holds no make"};
        return false;
    }
    return finishMake();
}

}  // namespace halvorn::tools
