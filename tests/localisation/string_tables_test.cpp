// Checks of the shipped string tables: the English master, the German translation, the
// program's built-in table and the files staged into the application folder.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "documents/localisation/built_in_text.h"
#include "documents/localisation/language_list.h"
#include "documents/localisation/string_file.h"
#include "documents/localisation/translation_check.h"

namespace halvorn {
namespace {

const std::string kStrings = HALVORN_STRINGS_DIR;
const std::string kStage = HALVORN_STAGE_DIR;

StringTable Load(const std::string& path) {
    StringFileResult result = ReadStringFile(path);
    EXPECT_TRUE(result.ok) << path << ":" << result.line << ": " << result.error;
    return result.table;
}

const StringTable& English() {
    static const StringTable table = Load(kStrings + "/HV_ENU.lng");
    return table;
}

const StringTable& German() {
    static const StringTable table = Load(kStrings + "/HV_DEU.lng");
    return table;
}

TEST(StringTablesTest, BuiltInTableEqualsTheMasterTable) {
    const auto builtIn = BuiltInTable();
    ASSERT_EQ(builtIn.size(), English().size());
    auto master = English().begin();
    for (const BuiltInEntry& entry : builtIn) {
        SCOPED_TRACE(entry.number);
        EXPECT_EQ(entry.number, master->first);
        EXPECT_EQ(entry.text, master->second);
        EXPECT_EQ(BuiltInText(entry.number), master->second);
        ++master;
    }
    EXPECT_EQ(BuiltInText(40749), "Could not load the language library!");
    EXPECT_EQ(BuiltInText(40343), "Error");
    EXPECT_EQ(BuiltInText(40227), "");
    EXPECT_EQ(BuiltInText(40999), "");
}

TEST(StringTablesTest, GermanTranslatesEveryTextWithTheSamePlaceholders) {
    ASSERT_FALSE(German().empty());
    const auto problems = CheckTranslation(English(), German());
    for (const auto& problem : problems)
        ADD_FAILURE() << problem;
}

TEST(StringTablesTest, StagedLibrariesHoldTheTables) {
    EXPECT_EQ(Load(kStage + "/HV_ENU.lng"), English());
    EXPECT_EQ(Load(kStage + "/HV_DEU.lng"), German());
}

TEST(StringTablesTest, StagedLanguageListOffersEnglishAndGerman) {
    LanguageList list;
    ASSERT_TRUE(ReadLanguageList(kStage + "/languages.xml", list));
    const LanguageList expected = {{"English", "HV_ENU.lng", 45000, true},
                                   {"Deutsch", "HV_DEU.lng", 45001, false}};
    EXPECT_EQ(list, expected);
    EXPECT_EQ(LanguageBaseName(list), "HV_ENU");
    // The shipped file is in the layout the program writes.
    std::string bytes;
    std::ifstream in(kStage + "/languages.xml", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, FormatLanguageList(list));
}

/// Every text number the program uses, by where it is shown.
const struct {
    const char* where;
    std::vector<std::uint32_t> numbers;
} kUsedTexts[] = {
    {"saveImagesDialog",
     {40228, 40229, 40230, 40231, 40232, 40233, 40234, 40235, 40236, 40690, 40691}},
    {"saveImageFilters", {40237, 40238, 40239, 40240, 40241}},
    {"sessionTooltips", {40300, 40301, 40302, 40303, 40304, 40305, 40306, 40307, 40308, 40309}},
    {"sessionMessages",
     {40310, 40311, 40312, 40313, 40315, 40316, 40343, 40570, 40571, 40765, 40766, 40769, 40771,
      40772, 40785}},
    {"startUp", {40340, 40341, 40342, 40343, 40743, 40747, 40748, 40749, 40759, 40760}},
    {"menus", {40400, 40401, 40402, 40403, 40404, 40405, 40406, 40407, 40408, 40409, 40410, 40411,
               40412, 40413, 40414, 40415, 40416, 40417, 40418, 40419, 40420, 40421, 40422, 40423,
               40424, 40425, 40426, 40427, 40428, 40429, 40430, 40433, 40434, 40740}},
    {"aboutBox", {40440, 40441, 40442}},
    {"backgroundRemoval",
     {40485, 40486, 40487, 40488, 40489, 40490, 40491, 40492, 40493, 40494, 40495}},
    {"commentsDialog", {40500, 40501, 40502}},
    {"informationPanel",
     {40510, 40511, 40512, 40513, 40514, 40515, 40516, 40517, 40518, 40519, 40520, 40521, 40522,
      40523, 40524, 40526, 40527, 40528}},
    {"parameterPanel",
     {40530, 40531, 40532, 40533, 40534, 40535, 40536, 40537, 40538, 40546, 40547, 40548, 40549,
      40550, 40551, 40552, 40553, 40554, 40555, 40557, 40558, 40559, 40560, 40561, 40562}},
    {"report",
     {40580, 40581, 40582, 40583, 40584, 40585, 40586, 40587, 40588, 40589, 40590, 40591, 40592,
      40593, 40594, 40595, 40596, 40597, 40598, 40599, 40600, 40601, 40602, 40603, 40604, 40605,
      40606, 40607, 40608, 40609, 40610, 40611, 40612, 40613, 40614, 40615, 40616, 40617}},
    {"materialColourDialog",
     {40620, 40621, 40622, 40623, 40624, 40625, 40626, 40627, 40628, 40629, 40630, 40631, 40632}},
    {"systemPreferences", {40640, 40641, 40642, 40643, 40644, 40645, 40646, 40647, 40648, 40649,
                           40650, 40651, 40652, 40653, 40654, 40655, 40778, 40782, 40783, 40784}},
    {"resizeDialog",
     {40660, 40661, 40662, 40663, 40664, 40665, 40666, 40667, 40668, 40669, 40670, 40671, 40672,
      40673, 40674, 40675, 40676, 40677, 40678, 40679, 40680, 40681, 40682, 40683, 40684}},
    {"machineDialog", {40700, 40701, 40702, 40703, 40704, 40705, 40706, 40707, 40708, 40709,
                       40710, 40711, 40712, 40713, 40714, 40715, 40716, 40717, 40718, 40719,
                       40720, 40721, 40722, 40723, 40724, 40725, 40726, 40727, 40728, 40781}},
    {"materialDialog", {40730, 40731, 40732, 40733, 40734, 40735, 40736, 40737, 40738}},
    {"dpiWarning", {40773, 40774, 40775, 40776, 40777, 40779, 40780}},
    {"gcode", {41500, 41501, 41502, 41503, 41504, 41505, 41506, 41507, 41508, 41509, 41510, 41511,
               41512, 41513, 41514, 41515, 41516, 41517, 41518, 41519, 41520, 41530, 41531, 41532,
               41533, 41534, 41535, 41536, 41537, 41540, 41541, 41542, 41543, 41544, 41545}},
    {"engravingAdvice",
     {41400, 41401, 41402, 41403, 41404, 41405, 41406, 41407, 41408, 41409, 41410, 41411, 41412,
      41413, 41414, 41415, 41416, 41417}},
};

TEST(StringTablesTest, EveryUsedTextNumberIsInBothTables) {
    std::size_t used = 0;
    for (const auto& group : kUsedTexts) {
        SCOPED_TRACE(group.where);
        for (const auto number : group.numbers) {
            EXPECT_TRUE(English().contains(number)) << number;
            EXPECT_TRUE(German().contains(number)) << number;
            EXPECT_FALSE(English().contains(number) && English().at(number).empty()) << number;
            ++used;
        }
    }
    EXPECT_GT(used, 280u);
}

TEST(StringTablesTest, EnglishTextsKeepTheirExactForm) {
    const struct {
        std::uint32_t number;
        const char* text;
    } cases[] = {
        {40311, "\tReady"},
        {40310, "\tProcessing... Please wait."},
        {40747,
         "Critical application files are missing. The application will now exit.\n\n"
         "Missing Files:\n"},
        {40487,
         "\n\nThis feature will now be permanently disabled on this PC to prevent "
         "application instability."},
        {40241, "The image file could not be saved.\n\nPath: "},
        {40769, "Session: "},
        {40612, "Power: %.0f "},
        {40603, "Edge Strength: %d%%"},
        {40614, "Speed / Power: %d%% / %d%%"},
        {40587, "Image Size: %d W x %d H (pix)   /   %.2f W x %.2f H (in)   @ %.0f DPI"},
        {40652, "%.0f %s \xE2\x97\x8F %s \xE2\x97\x8F %s"},
        {40535, "Speed && Power"},
        {40230, "&Engraved Image"},
        {40235, "Flip &Horizontally"},
        {40743, "Halvorn 3.2"},
        {40783, "Show Split Window"},
        {40784, "Show Interactive Mode"},
        {40785, "Out of Memory: This image is too large for the system to allocate in RAM."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        ASSERT_TRUE(English().contains(c.number));
        EXPECT_EQ(English().at(c.number), c.text);
    }
}

}  // namespace
}  // namespace halvorn
