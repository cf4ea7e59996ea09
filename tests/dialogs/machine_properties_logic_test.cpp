#include "dialogs/library/machine_properties_logic.h"

#include <gtest/gtest.h>

#include "dialogs/library/dialog_texts.h"

namespace halvorn {
namespace {

MachineModel Model(std::string name, float power, float maxSpeed = 10.0f) {
    MachineModel m;
    m.name = std::move(name);
    m.power = power;
    m.maxSpeed = maxSpeed;
    m.turnTime = 0.0125f;
    m.spotSize = 0.005f;
    m.dpi = 500;
    m.resolutions = {500, 250, 500};
    m.spotSizes = {0.01f, 0.005f, 0.005f};
    m.watts = {60, 40, 40};
    return m;
}

std::vector<MachineRecord> Library() {
    return {
        {"Shipped Only", true, {Model("Custom", 30)}},
        {"Laser Co", true, {Model("Beta", 40)}},
        {"Laser Co",
         false,
         {Model("Zeta", 20), Model("beta", 10), Model("Custom", 30), Model("Beta", 40),
          Model("Alpha", 50)}},
        {"Empty Make", false, {}},
    };
}

AppSettings Settings(std::string units, std::string make, MachineModel model) {
    AppSettings s;
    s.units = std::move(units);
    s.machineName = std::move(make);
    s.model = std::move(model);
    return s;
}

std::vector<std::string> ModelNames(const MachineRecord& make) {
    std::vector<std::string> names;
    for (const MachineModel& m : make.models)
        names.push_back(m.name);
    return names;
}

TEST(MachinePropertiesLogic, WorkingMakesOnlyWithCustomFirst) {
    const MachinePropertiesLogic logic(Library(), Settings("inches", "x", {}),
                                       MachineDialogMode::Selection);
    ASSERT_EQ(logic.Makes().size(), 2u) << "makes that exist only as shipped entries are hidden";
    EXPECT_EQ(logic.Makes()[0].name, "Laser Co");
    EXPECT_FALSE(logic.Makes()[0].isDefault);
    EXPECT_EQ(ModelNames(logic.Makes()[0]),
              (std::vector<std::string>{"Custom", "Alpha", "Beta", "Zeta", "beta"}));
    EXPECT_EQ(logic.Makes()[1].name, "Empty Make");
}

TEST(MachinePropertiesLogic, UnitRules) {
    struct Case {
        const char* units;
        double factor;
        int speed;
        int length;
    };
    const Case cases[] = {
        {"mm", 25.4, texts::kMillimetresPerSecond, texts::kMillimetres},
        {"cm", 2.54, texts::kCentimetresPerSecond, texts::kCentimetres},
        {"inches", 1.0, texts::kInchesPerSecond, texts::kInchesShort},
        {"MM", 1.0, texts::kInchesPerSecond, texts::kInchesShort},  // only exactly "mm"
        {"Zoll", 1.0, texts::kInchesPerSecond, texts::kInchesShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        EXPECT_DOUBLE_EQ(MachineUnitFactor(c.units), c.factor);
        EXPECT_EQ(SpeedUnitTextNumber(c.units), c.speed);
        EXPECT_EQ(LengthUnitTextNumber(c.units), c.length);
    }
}

TEST(MachinePropertiesLogic, MillimetresShowAndReadBack) {
    const MachinePropertiesLogic logic(Library(), Settings("mm", "Laser Co", Model("Beta", 40)),
                                       MachineDialogMode::Editing);
    const MachineFields f = logic.Show({0, 2});
    EXPECT_EQ(f.make, "Laser Co");
    EXPECT_EQ(f.model, "Beta");
    EXPECT_EQ(f.power, "40");
    EXPECT_EQ(f.maxSpeed, "254.00");
    EXPECT_EQ(f.turnTime, "0.0125") << "turn time is never converted";
    EXPECT_EQ(f.spotSize, "0.1270");
    EXPECT_EQ(f.dpi, "500");
    MachineModel read;
    logic.ReadEdits({"40", "254.00", "0.0125", "0.1270", "500"}, read);
    EXPECT_NEAR(read.maxSpeed, 10.0f, 1e-5f);
    EXPECT_NEAR(read.spotSize, 0.005f, 1e-7f);
    EXPECT_FLOAT_EQ(read.turnTime, 0.0125f);
    EXPECT_EQ(read.dpi, 500);
}

TEST(MachinePropertiesLogic, ListsSortedWithEqualValuesOnce) {
    const MachinePropertiesLogic logic(Library(), Settings("inches", "x", {}),
                                       MachineDialogMode::Editing);
    const MachineFields f = logic.Show({0, 1});
    EXPECT_EQ(f.resolutions, (std::vector<std::string>{"250", "500"}));
    EXPECT_EQ(f.spotSizes, (std::vector<std::string>{"0.0050", "0.0100"}));
    EXPECT_EQ(f.watts, (std::vector<std::string>{"40", "60"}));
}

TEST(MachinePropertiesLogic, SelectionModeShowsTheValuesInUse) {
    const AppSettings settings = Settings("inches", "Laser Co", Model("Beta", 55, 12.5f));
    const MachinePropertiesLogic selection(Library(), settings, MachineDialogMode::Selection);
    ASSERT_TRUE(selection.CurrentItem());
    EXPECT_EQ(*selection.CurrentItem(), (MachineItem{0, 2}));
    EXPECT_EQ(selection.Show({0, 2}).power, "55");
    EXPECT_EQ(selection.Show({0, 2}).maxSpeed, "12.50");
    EXPECT_EQ(selection.Show({0, 1}).power, "50") << "another model shows the library's values";
    const MachinePropertiesLogic editing(Library(), settings, MachineDialogMode::Editing);
    EXPECT_EQ(editing.Show({0, 2}).power, "40") << "editing shows the library's values";
}

TEST(MachinePropertiesLogic, CurrentItemAndMakeSelection) {
    std::vector<MachineRecord> library = Library();
    const MachinePropertiesLogic none(library,
                                      Settings("inches", "Shipped Only", Model("Custom", 1)),
                                      MachineDialogMode::Selection);
    EXPECT_FALSE(none.CurrentItem()) << "the current make is hidden";
    library[2].models.push_back(Model("Beta", 41));
    const MachinePropertiesLogic twice(library, Settings("inches", "Laser Co", Model("Beta", 1)),
                                       MachineDialogMode::Selection);
    ASSERT_TRUE(twice.CurrentItem());
    EXPECT_EQ(*twice.CurrentItem(), (MachineItem{0, 3})) << "the last of two equal names";
    EXPECT_EQ(twice.SelectionFor({0, -1}), (MachineItem{0, 0})) << "a make selects its first model";
    EXPECT_EQ(twice.SelectionFor({1, -1}), (MachineItem{1, -1})) << "a make without models stays";
}

TEST(MachinePropertiesLogic, OkRules) {
    AppSettings settings = Settings("mm", "Laser Co", Model("Beta", 40));
    const AppSettings before = settings;
    MachinePropertiesLogic logic(Library(), settings, MachineDialogMode::Selection);
    const MachineEdits edits{"35", "127.00", "0.02", "0.2540", "1000"};

    auto r = logic.Ok(std::nullopt, edits, {}, settings);
    EXPECT_EQ(r.outcome, MachinePropertiesLogic::OkOutcome::Cancel);
    r = logic.Ok(MachineItem{0, -1}, edits, {}, settings);
    EXPECT_EQ(r.outcome, MachinePropertiesLogic::OkOutcome::SelectModel);
    EXPECT_EQ(settings, before) << "a make changes nothing";

    r = logic.Ok(MachineItem{0, 1}, edits, {}, settings);
    EXPECT_EQ(r.outcome, MachinePropertiesLogic::OkOutcome::Accept);
    EXPECT_FALSE(r.libraryMake) << "selection mode writes no library";
    EXPECT_EQ(settings.machineName, "Laser Co");
    EXPECT_EQ(settings.model.name, "Alpha");
    EXPECT_FLOAT_EQ(settings.model.power, 35.0f);
    EXPECT_NEAR(settings.model.maxSpeed, 5.0f, 1e-5f);
    EXPECT_NEAR(settings.model.spotSize, 0.01f, 1e-7f);
    EXPECT_EQ(settings.model.dpi, 1000);
    EXPECT_EQ(settings.model.resolutions, Model("x", 0).resolutions) << "lists stay";
}

TEST(MachinePropertiesLogic, GcodeSettingsAreKeptPerModelUntilOk) {
    AppSettings settings = Settings("mm", "Laser Co", Model("Beta", 40));
    MachinePropertiesLogic logic(Library(), settings, MachineDialogMode::Selection);
    const MachineItem alpha{0, 1};
    const MachineItem zeta{0, 3};
    ASSERT_EQ(logic.Makes()[0].models[1].name, "Alpha");
    ASSERT_EQ(logic.Makes()[0].models[3].name, "Zeta");
    EXPECT_FALSE(logic.KeptGcodeSettingsOf(alpha));
    GcodeSettings first;
    first.overscanMm = 4;
    GcodeSettings second;
    second.origin = GcodeOrigin::Centre;
    logic.KeepGcodeSettings(zeta, first);
    logic.KeepGcodeSettings(alpha, first);
    logic.KeepGcodeSettings(zeta, second);               // the last edit of a model counts
    logic.KeepGcodeSettings(MachineItem{0, -1}, first);  // a make has none
    EXPECT_EQ(logic.KeptGcodeSettingsOf(zeta), second);

    const MachineEdits edits{"35", "127.00", "0.02", "0.2540", "1000"};
    // A make selected: the dialog stays open, nothing to store yet.
    EXPECT_TRUE(logic.Ok(MachineItem{0, -1}, edits, {}, settings).gcodeSettings.empty());
    // OK on another model stores every model edited, in the order first edited.
    const auto accepted = logic.Ok(MachineItem{0, 2}, edits, {}, settings);
    ASSERT_EQ(accepted.outcome, MachinePropertiesLogic::OkOutcome::Accept);
    const std::vector<KeptGcodeSettings> expected = {{"Laser Co", "Zeta", second},
                                                     {"Laser Co", "Alpha", first}};
    EXPECT_EQ(accepted.gcodeSettings, expected);
}

TEST(MachinePropertiesLogic, OkInEditingModeReadsTheLists) {
    AppSettings settings = Settings("cm", "Laser Co", Model("Beta", 40));
    MachinePropertiesLogic logic(Library(), settings, MachineDialogMode::Editing);
    const MachineLists lists{{"600", "abc", "300", "12.5"}, {"0.0254", "x"}, {"80", "", "45.5"}};
    const auto r =
        logic.Ok(MachineItem{0, 2}, {"forty", "25.4", "0.1", "", "300x"}, lists, settings);
    ASSERT_EQ(r.outcome, MachinePropertiesLogic::OkOutcome::Accept);
    ASSERT_TRUE(r.libraryMake && r.libraryModel);
    EXPECT_EQ(r.libraryMake->name, "Laser Co");
    EXPECT_FALSE(r.libraryMake->isDefault);
    const MachineModel& m = *r.libraryModel;
    EXPECT_EQ(m.name, "Beta");
    EXPECT_EQ(m.power, 0.0f) << "a value that is no number gives 0";
    EXPECT_NEAR(m.maxSpeed, 10.0f, 1e-5f);
    EXPECT_EQ(m.spotSize, 0.0f);
    EXPECT_EQ(m.dpi, 0) << "dpi is a strict integer";
    EXPECT_EQ(m.resolutions, (std::vector<std::int32_t>{600, 300}));
    ASSERT_EQ(m.spotSizes.size(), 1u);
    EXPECT_NEAR(m.spotSizes[0], 0.01f, 1e-7f);
    EXPECT_EQ(m.watts, (std::vector<float>{80.0f, 45.5f}));
    EXPECT_EQ(settings.model, m);
    EXPECT_EQ(logic.Makes()[0].models[2], m) << "the model replaces the library's";
}

TEST(MachinePropertiesLogic, ResetToDefaultShowsListsInStoredOrder) {
    AppSettings settings = Settings("inches", "Laser Co", Model("Beta", 40));
    MachinePropertiesLogic logic(Library(), settings, MachineDialogMode::Editing);
    MachineModel shipped = Model("Beta", 45);
    const MachineFields f = logic.ResetToDefault({0, 2}, shipped);
    EXPECT_EQ(f.power, "45");
    EXPECT_EQ(f.resolutions, (std::vector<std::string>{"500", "250", "500"}));
    EXPECT_EQ(f.watts, (std::vector<std::string>{"60", "40", "40"}));
    EXPECT_EQ(logic.Makes()[0].models[2], shipped);
}

TEST(MachinePropertiesLogic, StrictIntegers) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"300", 300}, {" 300 ", 300}, {"+5", 5},          {"-5", -5}, {"300x", 0}, {"3.5", 0},
        {"", 0},      {"x", 0},       {"99999999999", 0}, {"+-5", 0}, {"3 00", 0}, {"\t300", 0}};
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ReadPaddedIntegerOrZero(text), value);
    }
}

}  // namespace
}  // namespace halvorn
