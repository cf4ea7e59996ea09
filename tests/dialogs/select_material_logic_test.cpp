#include "dialogs/library/select_material_logic.h"

#include <gtest/gtest.h>

#include "tests/dialogs/dialog_test_support.h"

namespace halvorn {
namespace {

using testing::Material;

std::vector<std::string> RowTexts(const SelectMaterialLogic& logic) {
    std::vector<std::string> texts;
    for (const MaterialListRow& row : logic.Rows())
        texts.push_back(row.text);
    return texts;
}

/// Three groups in library order Wood, Acrylic, acrylic, names out of order within each.
std::vector<MaterialRecord> ThreeGroups() {
    return {Material("Wood", "Oak"),       Material("Acrylic", "clear"), Material("Wood", "Birch"),
            Material("acrylic", "Mirror"), Material("Acrylic", "Black"), Material("Wood", "birch"),
            Material("Acrylic", "Black 2")};
}

TEST(SelectMaterialLogic, GroupsByTypeWithUpperCaseBeforeLowerCase) {
    const SelectMaterialLogic logic(ThreeGroups(), Material("None", "None"));
    const std::vector<std::string> expected{
        " --- Acrylic ---", "    Black", "    Black 2", "    clear", "",
        " --- Wood ---",    "    Birch", "    Oak",     "    birch", "",
        " --- acrylic ---", "    Mirror"};
    EXPECT_EQ(RowTexts(logic), expected);
    EXPECT_EQ(logic.InitialRow(), -1);
    // Every material row maps to the material it names; heading and spacing rows to none.
    for (int r = 0; r < static_cast<int>(expected.size()); ++r) {
        SCOPED_TRACE(r);
        const MaterialRecord* m = logic.MaterialAt(r);
        if (expected[static_cast<std::size_t>(r)].starts_with("    ")) {
            ASSERT_NE(m, nullptr);
            EXPECT_EQ("    " + m->name, expected[static_cast<std::size_t>(r)]);
        } else {
            EXPECT_EQ(m, nullptr);
        }
    }
}

TEST(SelectMaterialLogic, TextOrderComparesCharacterCodes) {
    EXPECT_TRUE(MaterialTextLess("Acrylic", "Wood"));
    EXPECT_TRUE(MaterialTextLess("Wood", "acrylic"));
    EXPECT_TRUE(MaterialTextLess("Oak", "Oak wide"));
    EXPECT_FALSE(MaterialTextLess("Oak", "Oak"));
    // UTF-16 order: a character above U+FFFF (surrogates D800..DFFF) comes before U+FF21.
    EXPECT_TRUE(MaterialTextLess("\xF0\x9F\x98\x80", "\xEF\xBC\xA1"));
    EXPECT_TRUE(MaterialTextLess("Z", "\xC3\x84"));  // "Ä" after every ASCII letter
}

struct OkCase {
    const char* label;
    int row;
    bool accepted;
    const char* name;  // when accepted
};

TEST(SelectMaterialLogic, OkTakesOnlyAMaterialRow) {
    const SelectMaterialLogic logic(ThreeGroups(), Material("None", "None"));
    const OkCase cases[] = {
        {"material row", 7, true, "Oak"},
        {"first heading", 0, false, ""},
        {"heading of the second group", 5, false, ""},
        {"spacing row", 4, false, ""},
        {"no selection", -1, false, ""},
        {"past the end", 99, false, ""},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.label);
        MaterialRecord out = Material("Caller", "Unchanged");
        EXPECT_EQ(logic.Accept(c.row, out), c.accepted);
        EXPECT_EQ(out.name, c.accepted ? c.name : "Unchanged");
    }
}

TEST(SelectMaterialLogic, HeadingAndSpacingRowsMoveToTheNextMaterial) {
    const SelectMaterialLogic logic(ThreeGroups(), Material("None", "None"));
    EXPECT_EQ(logic.SelectionFor(9), 11) << "spacing row above the last group";
    EXPECT_EQ(logic.SelectionFor(10), 11) << "heading of the last group";
    EXPECT_EQ(logic.SelectionFor(0), 1);
    EXPECT_EQ(logic.SelectionFor(4), 6);
    EXPECT_EQ(logic.SelectionFor(3), 3) << "a material row stays";
    EXPECT_EQ(logic.SelectionFor(-1), -1);
    // Upwards with the keyboard: past the heading and spacing row to the group above.
    EXPECT_EQ(logic.SelectionUpwardsFor(10), 8);
    EXPECT_EQ(logic.SelectionUpwardsFor(4), 3);
    EXPECT_EQ(logic.SelectionUpwardsFor(0), 1) << "nothing above the first heading";
    EXPECT_EQ(logic.SelectionUpwardsFor(7), 7);
}

TEST(SelectMaterialLogic, TheCurrentMaterialIsTheInitialRow) {
    std::vector<MaterialRecord> entries = ThreeGroups();
    EXPECT_EQ(SelectMaterialLogic(entries, Material("Wood", "Oak")).InitialRow(), 7);
    // Name and type must both match, exactly.
    EXPECT_EQ(SelectMaterialLogic(entries, Material("wood", "Oak")).InitialRow(), -1);
    EXPECT_EQ(SelectMaterialLogic(entries, Material("Wood", "oak")).InitialRow(), -1);
    // Two entries of the same name and type: the last row wins.
    entries.push_back(Material("Wood", "Oak"));
    EXPECT_EQ(SelectMaterialLogic(entries, Material("Wood", "Oak")).InitialRow(), 8);
}

TEST(SelectMaterialLogic, LibraryGivesOnlyWorkingEntries) {
    testing::TempFolder folder;
    const std::string path = folder.File("HV_ENU.mtl");
    testing::WriteText(path, testing::MaterialLibraryText({
                                 {"Wood", "Cherry", true, "cherry.bmp", 0, "", ""},
                                 {"Wood", "Cherry", false, "cherry.bmp", 0, "", ""},
                                 {"Stone", "Slate", true, "slate.bmp", 0, "", ""},
                             }));
    // The current material is the shipped Slate: it has no working entry, so no row is initial.
    const SelectMaterialLogic logic =
        SelectMaterialLogic::FromLibrary(path, Material("Stone", "Slate", true));
    EXPECT_EQ(RowTexts(logic), (std::vector<std::string>{" --- Wood ---", "    Cherry"}));
    EXPECT_EQ(logic.InitialRow(), -1);
    ASSERT_NE(logic.MaterialAt(1), nullptr);
    EXPECT_FALSE(logic.MaterialAt(1)->isDefault);

    const SelectMaterialLogic missing =
        SelectMaterialLogic::FromLibrary(folder.File("none.mtl"), Material("Wood", "Cherry"));
    EXPECT_TRUE(missing.Rows().empty());
    MaterialRecord out;
    EXPECT_FALSE(missing.Accept(0, out));
}

TEST(SelectMaterialLogic, DetailsShowTheMaterialFolderAndTheProgramVersion) {
    AppSettings settings;
    settings.materialFolder = "MATERIAL/";
    settings.appVersion = "3.2.1.3";
    MaterialRecord m = Material("Wood", "Cherry");
    m.image = "cherry.bmp";
    m.version = "7";
    const MaterialDetails d = SelectMaterialLogic::Details(m, settings);
    EXPECT_EQ(d.name, "Cherry");
    EXPECT_EQ(d.type, "Wood");
    EXPECT_EQ(d.imageName, "MATERIAL/cherry.bmp");
    EXPECT_EQ(d.version, "3.2.1.3");
}

TEST(SelectMaterialLogic, DetailsNameTheUsersOwnPictureByItsPath) {
    // A calibrated material's surface picture lives in the data folder's MATERIAL/.
    testing::TempFolder data;
    AppSettings settings;
    settings.dataFolder = data.Path();
    settings.materialFolder = "MATERIAL/";
    MaterialRecord m = Material("Wood", "Birch of my own");
    m.image = "card-Birch.bmp";
    EXPECT_EQ(SelectMaterialLogic::Details(m, settings).imageName, "MATERIAL/card-Birch.bmp")
        << "not there yet: the application's folder, as for every shipped material";
    testing::WriteMaterialPicture(data.Path() + "MATERIAL/card-Birch.bmp");
    EXPECT_EQ(SelectMaterialLogic::Details(m, settings).imageName,
              data.Path() + "MATERIAL/card-Birch.bmp");
}

}  // namespace
}  // namespace halvorn
