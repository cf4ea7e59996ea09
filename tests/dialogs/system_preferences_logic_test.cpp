#include "dialogs/library/system_preferences_logic.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/library/text_template.h"
#include "tests/dialogs/dialog_test_support.h"

namespace halvorn {
namespace {

TEST(SystemPreferencesLogic, TheEngravedListOffersNoJpeg) {
    const std::vector<std::string> engraved = EngravedExtensionEntries();
    EXPECT_EQ(engraved, (std::vector<std::string>{"bmp", "png", "tif"}));
    EXPECT_EQ(std::count(engraved.begin(), engraved.end(), "jpg"), 0);
    EXPECT_EQ(ImageExtensionEntries(), (std::vector<std::string>{"bmp", "jpg", "png", "tif"}));
}

TEST(SystemPreferencesLogic, PrefixMatch) {
    const std::vector<std::string> images = ImageExtensionEntries();
    const std::pair<const char*, int> cases[] = {{"tiff", 3},  {"TIF", 3}, {"png", 2}, {"jp", 1},
                                                 {"JPEG", -1}, {"", -1},   {"gif", -1}};
    for (const auto& [value, index] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(MatchListEntry(images, value), index);
    }
    EXPECT_EQ(MatchListEntry(EngravedExtensionEntries(), "jpg"), -1);
}

TEST(SystemPreferencesLogic, StoredTiffSelectsTifAndOkStoresTif) {
    const std::vector<std::string> units{"inches", "cm", "mm"};
    AppSettings s;
    s.engravedExtension = "tiff";
    s.grayExtension = "TIFF";
    s.simulatedExtension = "jpg";
    s.originalExtension = "gif";
    s.units = "mm";
    s.showDpiMismatch = false;
    PreferencesChoices c = ChoicesFor(s, units);
    EXPECT_EQ(c.engraved, 2);
    EXPECT_EQ(c.gray, 3);
    EXPECT_EQ(c.simulated, 1);
    EXPECT_EQ(c.original, -1);
    EXPECT_EQ(c.units, 2);
    EXPECT_FALSE(c.showDpiMismatch);
    c.neverMirror = true;
    ApplyChoices(c, units, s);
    EXPECT_EQ(s.engravedExtension, "tif");
    EXPECT_EQ(s.grayExtension, "tif");
    EXPECT_EQ(s.simulatedExtension, "jpg");
    EXPECT_EQ(s.originalExtension, "gif") << "no selection keeps the stored value";
    EXPECT_EQ(s.units, "mm");
    EXPECT_TRUE(s.neverMirror);
}

TEST(SystemPreferencesLogic, UnitsOutsideTheLanguagesTexts) {
    const std::vector<std::string> german{"Zoll", "cm", "mm"};
    const std::vector<std::string> english{"inches", "cm", "mm"};
    AppSettings s;
    s.units = "inches";
    EXPECT_EQ(ChoicesFor(s, german, english).units, 0) << "the English word of a first start";
    s.units = "pouces";
    const PreferencesChoices c = ChoicesFor(s, german, english);
    EXPECT_EQ(c.units, -1);
    ApplyChoices(c, german, s);
    EXPECT_EQ(s.units, "pouces") << "no selection keeps the stored value";
    PreferencesChoices chosen = c;
    chosen.units = 0;
    ApplyChoices(chosen, german, s);
    EXPECT_EQ(s.units, "Zoll") << "the chosen text itself is stored";
}

TEST(SystemPreferencesLogic, NewDefaultMaterialKeepsTheResolutions) {
    AppSettings s;
    s.params = testing::MarkedParameters(1.0f, 600.0f, 254.0f);
    s.params.imageDpiY = 72.0f;
    MaterialRecord m = testing::Material("Wood", "Oak");
    m.data = testing::Encoded(testing::MarkedParameters(2.2f, 300.0f, 150.0f));
    TakeDefaultMaterial(s, m);
    EXPECT_FLOAT_EQ(s.params.gamma, 2.2f) << "the material's parameters";
    EXPECT_FLOAT_EQ(s.params.machineDpi, 600.0f);
    EXPECT_FLOAT_EQ(s.params.imageDpiX, 254.0f);
    EXPECT_FLOAT_EQ(s.params.imageDpiY, 254.0f) << "imageDpiY takes the old imageDpiX";
}

TEST(SystemPreferencesLogic, Descriptions) {
    AppSettings s;
    s.machineName = "User Defined Laser";
    s.model.name = "Custom";
    s.model.power = 40.0f;
    EXPECT_EQ(MachineDescription("%.0f %s ● %s ● %s", "Watts", s),
              "40 Watts ● User Defined Laser ● Custom");
    s.material = testing::Material("Wood", "Oak");
    EXPECT_EQ(MaterialDescription("%s ● %s", s.material), "Wood ● Oak");
}

TEST(TextTemplate, FillsConversionsInOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"%s and %s", "a and b"},
        {"100%% %s", "100% a"},
        {"%.0f|%d|%ls|%s|%s", "a|b|||"},  // more conversions than values: empty texts
        {"%-8s!", "a!"},
        {"end %", "end %"},
    };
    for (const auto& [format, expected] : cases) {
        SCOPED_TRACE(format);
        EXPECT_EQ(FillTextTemplate(format, {"a", "b"}), expected);
    }
}

}  // namespace
}  // namespace halvorn
