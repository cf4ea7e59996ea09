#include "dialogs/library/machine_properties_logic.h"

#include <algorithm>
#include <string_view>

#include "dialogs/library/dialog_texts.h"
#include "dialogs/library/select_material_logic.h"
#include "documents/text_values.h"

namespace halvorn {

namespace {

enum class Unit { Inches, Centimetres, Millimetres };

Unit UnitOf(const std::string& units) {
    if (units == "mm")
        return Unit::Millimetres;
    if (units == "cm")
        return Unit::Centimetres;
    return Unit::Inches;
}

bool ModelLess(const MachineModel& a, const MachineModel& b) {
    const bool customA = a.name == "Custom";
    const bool customB = b.name == "Custom";
    if (customA != customB)
        return customA;
    return MaterialTextLess(a.name, b.name);
}

template <typename T, typename Format>
std::vector<std::string> ListTexts(std::vector<T> values, bool sorted, Format format) {
    if (sorted) {
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
    }
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const T v : values)
        texts.push_back(format(v));
    return texts;
}

}  // namespace

double MachineUnitFactor(const std::string& units) {
    switch (UnitOf(units)) {
        case Unit::Millimetres:
            return 25.4;
        case Unit::Centimetres:
            return 2.54;
        case Unit::Inches:
            break;
    }
    return 1.0;
}

int SpeedUnitTextNumber(const std::string& units) {
    switch (UnitOf(units)) {
        case Unit::Millimetres:
            return texts::kMillimetresPerSecond;
        case Unit::Centimetres:
            return texts::kCentimetresPerSecond;
        case Unit::Inches:
            break;
    }
    return texts::kInchesPerSecond;
}

int LengthUnitTextNumber(const std::string& units) {
    switch (UnitOf(units)) {
        case Unit::Millimetres:
            return texts::kMillimetres;
        case Unit::Centimetres:
            return texts::kCentimetres;
        case Unit::Inches:
            break;
    }
    return texts::kInchesShort;
}

std::optional<std::int32_t> ReadPaddedInteger(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const std::size_t last = text.find_last_not_of(' ');
    return ReadStrictInteger(std::string_view(text).substr(first, last - first + 1));
}

std::int32_t ReadPaddedIntegerOrZero(const std::string& text) {
    return ReadPaddedInteger(text).value_or(0);
}

MachinePropertiesLogic::MachinePropertiesLogic(std::vector<MachineRecord> machines,
                                               const AppSettings& settings, MachineDialogMode mode)
    : mode_(mode),
      factor_(MachineUnitFactor(settings.units)),
      currentMake_(settings.machineName),
      currentModel_(settings.model) {
    for (MachineRecord& make : machines) {
        if (make.isDefault)
            continue;
        std::stable_sort(make.models.begin(), make.models.end(), ModelLess);
        makes_.push_back(std::move(make));
    }
}

std::optional<MachineItem> MachinePropertiesLogic::CurrentItem() const {
    std::optional<MachineItem> found;
    for (std::size_t m = 0; m < makes_.size(); ++m) {
        if (makes_[m].name != currentMake_)
            continue;
        const auto& models = makes_[m].models;
        for (std::size_t k = 0; k < models.size(); ++k) {
            if (models[k].name == currentModel_.name)
                found = MachineItem{static_cast<int>(m), static_cast<int>(k)};
        }
    }
    return found;
}

MachineItem MachinePropertiesLogic::SelectionFor(MachineItem item) const {
    if (item.IsModel() || item.make < 0 || item.make >= static_cast<int>(makes_.size()))
        return item;
    if (!makes_[static_cast<std::size_t>(item.make)].models.empty())
        item.model = 0;
    return item;
}

MachineModel MachinePropertiesLogic::WorkingCopy(MachineItem item) const {
    const MachineRecord& make = makes_.at(static_cast<std::size_t>(item.make));
    const MachineModel& model = make.models.at(static_cast<std::size_t>(item.model));
    if (mode_ == MachineDialogMode::Selection && make.name == currentMake_ &&
        model.name == currentModel_.name)
        return currentModel_;
    return model;
}

MachineFields MachinePropertiesLogic::Fields(const std::string& make, const MachineModel& model,
                                             bool sorted) const {
    MachineFields f;
    f.make = make;
    f.model = model.name;
    f.power = FormatReal(model.power, 0);
    f.maxSpeed = FormatReal(model.maxSpeed * factor_, 2);
    f.turnTime = FormatReal(model.turnTime, 4);
    f.spotSize = FormatReal(model.spotSize * factor_, 4);
    f.dpi = FormatInteger(model.dpi);
    f.resolutions =
        ListTexts(model.resolutions, sorted, [](std::int32_t v) { return FormatInteger(v); });
    f.spotSizes =
        ListTexts(model.spotSizes, sorted, [this](float v) { return FormatReal(v * factor_, 4); });
    f.watts = ListTexts(model.watts, sorted, [](float v) { return FormatReal(v, 0); });
    return f;
}

MachineFields MachinePropertiesLogic::Show(MachineItem item) const {
    return Fields(makes_.at(static_cast<std::size_t>(item.make)).name, WorkingCopy(item), true);
}

MachineFields MachinePropertiesLogic::ResetToDefault(MachineItem item,
                                                     const MachineModel& shipped) {
    MachineRecord& make = makes_.at(static_cast<std::size_t>(item.make));
    make.models.at(static_cast<std::size_t>(item.model)) = shipped;
    return Fields(make.name, shipped, false);
}

void MachinePropertiesLogic::ReadEdits(const MachineEdits& edits, MachineModel& model) const {
    model.power = ReadRealOrZero(edits.power);
    model.maxSpeed = static_cast<float>(ReadRealOrZero(edits.maxSpeed) / factor_);
    model.turnTime = ReadRealOrZero(edits.turnTime);
    model.spotSize = static_cast<float>(ReadRealOrZero(edits.spotSize) / factor_);
    model.dpi = ReadPaddedIntegerOrZero(edits.dpi);
}

void MachinePropertiesLogic::ReadLists(const MachineLists& lists, MachineModel& model) const {
    model.resolutions.clear();
    for (const std::string& row : lists.resolutions) {
        if (const std::optional<std::int32_t> v = ReadPaddedInteger(row))
            model.resolutions.push_back(*v);
    }
    model.spotSizes.clear();
    for (const std::string& row : lists.spotSizes) {
        if (const std::optional<float> v = ReadReal(row))
            model.spotSizes.push_back(static_cast<float>(*v / factor_));
    }
    model.watts.clear();
    for (const std::string& row : lists.watts) {
        if (const std::optional<float> v = ReadReal(row))
            model.watts.push_back(*v);
    }
}

MachinePropertiesLogic::OkResult MachinePropertiesLogic::Ok(std::optional<MachineItem> selection,
                                                            const MachineEdits& edits,
                                                            const MachineLists& lists,
                                                            AppSettings& settings) {
    OkResult result;
    if (!selection || selection->make < 0 || selection->make >= static_cast<int>(makes_.size()))
        return result;
    if (!selection->IsModel()) {
        result.outcome = OkOutcome::SelectModel;
        return result;
    }
    MachineModel copy = WorkingCopy(*selection);
    ReadEdits(edits, copy);
    MachineRecord& make = makes_.at(static_cast<std::size_t>(selection->make));
    if (mode_ == MachineDialogMode::Editing) {
        ReadLists(lists, copy);
        make.models.at(static_cast<std::size_t>(selection->model)) = copy;
        result.libraryMake = make;
        result.libraryModel = copy;
    }
    settings.machineName = make.name;
    settings.model = copy;
    result.outcome = OkOutcome::Accept;
    result.gcodeSettings = keptGcode_;
    return result;
}

void MachinePropertiesLogic::KeepGcodeSettings(MachineItem item, const GcodeSettings& settings) {
    if (!item.IsModel())
        return;
    const MachineRecord& make = makes_.at(static_cast<std::size_t>(item.make));
    const std::string& model = make.models.at(static_cast<std::size_t>(item.model)).name;
    for (KeptGcodeSettings& kept : keptGcode_) {
        if (kept.make == make.name && kept.model == model) {
            kept.settings = settings;
            return;
        }
    }
    keptGcode_.push_back({make.name, model, settings});
}

std::optional<GcodeSettings> MachinePropertiesLogic::KeptGcodeSettingsOf(MachineItem item) const {
    if (!item.IsModel())
        return std::nullopt;
    const MachineRecord& make = makes_.at(static_cast<std::size_t>(item.make));
    const std::string& model = make.models.at(static_cast<std::size_t>(item.model)).name;
    for (const KeptGcodeSettings& kept : keptGcode_) {
        if (kept.make == make.name && kept.model == model)
            return kept.settings;
    }
    return std::nullopt;
}

}  // namespace halvorn
