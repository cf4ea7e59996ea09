#include "documents/initialise_settings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "documents/app_folders.h"
#include "documents/localisation/built_in_text.h"
#include "documents/machine_library.h"
#include "documents/material_library.h"
#include "documents/preferences_file.h"
#include "tests/documents/settings_fixture.h"

namespace halvorn {
namespace {

using testing::FolderNames;
using testing::PatternedRecord;
using testing::ReadAll;
using testing::ScopedEnvironment;
using testing::StartFolders;

const std::string kCherry = "Cherry with light vertical grain";
const std::string kLibraries = testing::kSettingsData;

MaterialRecord FixtureMaterial(const std::string& library, const std::string& name,
                               bool isDefault) {
    MaterialRecord record;
    EXPECT_TRUE(FindMaterial(kLibraries + library, name, isDefault, record)) << name;
    return record;
}

MachineModel FixtureModel(const std::string& library, const std::string& make, bool isDefault,
                          const std::string& model) {
    MachineModel found;
    EXPECT_TRUE(FindMachineModel(kLibraries + library, make, isDefault, model, found)) << model;
    return found;
}

/// The record a material's data decodes to, with the resolution of the model.
ProcessParameters ParametersOf(const MaterialRecord& material, std::int32_t dpi) {
    ProcessParameters params;
    EXPECT_TRUE(MaterialParameters(material, params));
    params.machineDpi = static_cast<float>(dpi);
    return params;
}

TEST(InitialiseSettings, FirstStartPicksTheShippedMachineAndMaterial) {
    const StartFolders start;
    start.InstallEnglish();
    AppSettings settings;
    const InitialiseResult result = InitialiseSettings(settings, "HV_ENU", start.Folders());

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_FALSE(result.preferencesRead);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(settings.dataFolder, start.User());
    EXPECT_EQ(settings.machineName, "User Defined Laser");
    EXPECT_EQ(settings.model, FixtureModel("HV_ENU.mch", "User Defined Laser", true, "Custom"));
    EXPECT_EQ(settings.model.dpi, 500);
    const MaterialRecord cherry = FixtureMaterial("HV_ENU.mtl", kCherry, true);
    EXPECT_EQ(settings.material, cherry);
    EXPECT_EQ(settings.params.ToBytes(), ParametersOf(cherry, 500).ToBytes());
    EXPECT_EQ(settings.params.gamma, PatternedRecord(11).gamma) << "the shipped entry, seed 11";
    EXPECT_TRUE(settings.backgroundRemovalAvailable);

    EXPECT_EQ(ReadAll(start.User() + "HV_ENU.mtl"), ReadAll(kLibraries + "HV_ENU.mtl"));
    EXPECT_EQ(ReadAll(start.User() + "HV_ENU.mch"), ReadAll(kLibraries + "HV_ENU.mch"));
    EXPECT_EQ(FolderNames(start.User()),
              (std::vector<std::string>{"HV_ENU.mch", "HV_ENU.mtl", "TEMP"}))
        << "no preferences are written at start-up";
}

TEST(InitialiseSettings, LibrariesThatCannotBeCopiedAreNamedWithTheSystemsReason) {
    // The shipped libraries are there, but writing the user's copies fails part way, as on a
    // full disk: the message says so and why, not that files are missing.
    const StartFolders start;
    start.InstallEnglish();
    AppSettings settings;
    InitialiseResult result;
    {
        testing::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.Active());
        result = InitialiseSettings(settings, "HV_ENU", start.Folders());
    }
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.caption, BuiltInText(kMissingFilesCaption));
    const std::string reason = std::strerror(EFBIG);
    EXPECT_EQ(result.message, std::string(BuiltInText(kLibrariesNotCopiedText)) + start.User() +
                                  "HV_ENU.mtl: " + reason + "\n" + start.User() +
                                  "HV_ENU.mch: " + reason + "\n");
    EXPECT_EQ(FolderNames(start.User()), std::vector<std::string>{}) << "no partial copy";

    // Without the shipped libraries nothing is copied: they are missing.
    const StartFolders empty;
    EXPECT_EQ(InitialiseSettings(settings, "HV_ENU", empty.Folders())
                  .message.rfind(std::string(BuiltInText(kMissingFilesText)), 0),
              0u);
}

TEST(InitialiseSettings, FirstStartFallsBackToTheFirstEntries) {
    const StartFolders start;
    StartFolders::Install(start.App(), "HV_XYZ.mtl", "HV_XYZ.mtl");
    StartFolders::Install(start.App(), "HV_XYZ.mch", "HV_XYZ.mch");
    AppSettings settings;
    ASSERT_TRUE(InitialiseSettings(settings, "HV_XYZ", start.Folders()).ok);

    EXPECT_EQ(settings.machineName, "Generic Diode Laser");
    EXPECT_EQ(settings.model,
              FixtureModel("HV_XYZ.mch", "Generic Diode Laser", true, "Diode 10 W"));
    const MaterialRecord slate = FixtureMaterial("HV_XYZ.mtl", "Slate", true);
    EXPECT_EQ(settings.material, slate) << "the first shipped entry, not the first entry";
    EXPECT_EQ(settings.params.ToBytes(), ParametersOf(slate, 318).ToBytes());
}

struct MissingCase {
    const char* label;
    std::string materials;  ///< fixture installed as HV_ENU.mtl, "" for none
    std::string machines;   ///< fixture installed as HV_ENU.mch, "" for none
    std::string lines;      ///< the lines after text 40747
};

class MissingLibrariesTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingLibrariesTest, FirstStartNamesTheMissingFiles) {
    const StartFolders start;
    if (!GetParam().materials.empty())
        StartFolders::Install(start.App(), GetParam().materials, "HV_ENU.mtl");
    if (!GetParam().machines.empty())
        StartFolders::Install(start.App(), GetParam().machines, "HV_ENU.mch");
    std::filesystem::create_directories(start.User() + "TEMP");
    testing::WriteAll(start.User() + "TEMP/left.tmp", {});

    AppSettings settings;
    const InitialiseResult result = InitialiseSettings(settings, "HV_ENU", start.Folders());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message,
              "Critical application files are missing. The application will now exit.\n\n"
              "Missing Files:\n" +
                  GetParam().lines);
    EXPECT_EQ(result.caption, "Initialization Error");
    EXPECT_EQ(result.caption, BuiltInText(kMissingFilesCaption));
    EXPECT_TRUE(std::filesystem::exists(start.User() + "TEMP/left.tmp"))
        << "a start that fails does not clean up";
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, MissingLibrariesTest,
    ::testing::Values(MissingCase{"Both", "", "", "HV_ENU.mtl\nHV_ENU.mch\n"},
                      MissingCase{"Materials", "", "HV_ENU.mch", "HV_ENU.mtl\n"},
                      MissingCase{"Machines", "HV_ENU.mtl", "", "HV_ENU.mch\n"},
                      MissingCase{"FirstMakeWithoutModels", "HV_ENU.mtl", "HV_NOMODEL.mch",
                                  "HV_ENU.mch\n"}),
    [](const auto& info) { return std::string(info.param.label); });

/// Writes the preferences of a previous run into the user folder.
void WritePreviousRun(const StartFolders& start, const AppSettings& previous) {
    std::filesystem::create_directories(start.User());
    ASSERT_TRUE(WritePreferences(start.User() + "prefs.bin", previous));
}

AppSettings PreviousRun(const StartFolders& start) {
    AppSettings previous;
    previous.dataFolder = start.User();
    previous.machineName = "Generic CO2 Laser";
    previous.model = MachineModel{"CO2 60 W", 1, 1, 1, 1, 1, 1, {}, {}, {}, {}};
    previous.material.name = kCherry;
    previous.material.colour = "from the preferences";
    previous.recentFiles = {"/photos/a.jpg"};
    previous.units = "mm";
    previous.params = PatternedRecord(40);
    return previous;
}

TEST(InitialiseSettings, DeletedUserLibraryComesBackSilentlyWhenPreferencesExist) {
    const StartFolders start;
    start.InstallEnglish();
    AppSettings first;
    ASSERT_TRUE(InitialiseSettings(first, "HV_ENU", start.Folders()).ok);
    WritePreviousRun(start, PreviousRun(start));
    std::filesystem::remove(start.User() + "HV_ENU.mch");

    AppSettings settings;
    const InitialiseResult result = InitialiseSettings(settings, "HV_ENU", start.Folders());
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.preferencesRead);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(ReadAll(start.User() + "HV_ENU.mch"), ReadAll(kLibraries + "HV_ENU.mch"));
    EXPECT_EQ(settings.units, "mm");
    EXPECT_EQ(settings.recentFiles, std::vector<std::string>{"/photos/a.jpg"});
}

TEST(InitialiseSettings, PreferencesAreRefreshedFromTheUserLibraries) {
    const StartFolders start;
    start.InstallEnglish();
    WritePreviousRun(start, PreviousRun(start));

    AppSettings settings;
    ASSERT_TRUE(InitialiseSettings(settings, "HV_ENU", start.Folders()).ok);
    const MaterialRecord working = FixtureMaterial("HV_ENU.mtl", kCherry, false);
    EXPECT_EQ(settings.material, working) << "the working entry replaces the stored material";
    EXPECT_EQ(settings.machineName, "Generic CO2 Laser");
    const MachineModel model = FixtureModel("HV_ENU.mch", "Generic CO2 Laser", false, "CO2 60 W");
    EXPECT_EQ(settings.model, model);
    EXPECT_EQ(settings.params.ToBytes(), ParametersOf(working, model.dpi).ToBytes())
        << "the stored parameters do not survive";
}

struct RefreshCase {
    const char* label;
    std::string make;
    std::string model;
    std::string expectedSource;  ///< "0", "1" or "prefs"
};

class ModelRefreshTest : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(ModelRefreshTest, WorkingModelThenShippedThenThePreferences) {
    const StartFolders start;
    start.InstallEnglish();
    AppSettings previous = PreviousRun(start);
    previous.machineName = GetParam().make;
    previous.model.name = GetParam().model;
    previous.model.dpi = 777;
    WritePreviousRun(start, previous);

    AppSettings settings;
    ASSERT_TRUE(InitialiseSettings(settings, "HV_ENU", start.Folders()).ok);
    MachineModel expected = previous.model;
    if (GetParam().expectedSource != "prefs") {
        expected = FixtureModel("HV_ENU.mch", GetParam().make, GetParam().expectedSource == "1",
                                GetParam().model);
    }
    EXPECT_EQ(settings.model, expected);
    EXPECT_EQ(settings.machineName, GetParam().make);
    EXPECT_EQ(settings.params.machineDpi, static_cast<float>(expected.dpi));
}

INSTANTIATE_TEST_SUITE_P(
    Models, ModelRefreshTest,
    ::testing::Values(RefreshCase{"WorkingModel", "User Defined Laser", "Custom", "0"},
                      RefreshCase{"OnlyShipped", "Generic CO2 Laser", "CO2 80 W", "1"},
                      RefreshCase{"UnknownModel", "Generic CO2 Laser", "CO2 99 W", "prefs"},
                      RefreshCase{"UnknownMake", "Gone Laser", "Custom", "prefs"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(InitialiseSettings, UnknownMaterialFromThePreferencesStays) {
    const StartFolders start;
    start.InstallEnglish();
    AppSettings previous = PreviousRun(start);
    previous.material.name = "Retired Material";
    previous.material.data = "";
    WritePreviousRun(start, previous);

    AppSettings settings;
    ASSERT_TRUE(InitialiseSettings(settings, "HV_ENU", start.Folders()).ok);
    EXPECT_EQ(settings.material.name, "Retired Material");
    EXPECT_EQ(settings.material.colour, "from the preferences");
    ProcessParameters expected = PatternedRecord(40);
    expected.machineDpi = static_cast<float>(settings.model.dpi);
    EXPECT_EQ(settings.params.ToBytes(), expected.ToBytes())
        << "no material data: the stored parameters stay";
}

TEST(InitialiseSettings, MissingApplicationLibrariesAreNotReportedWhenPreferencesExist) {
    const StartFolders start;
    WritePreviousRun(start, PreviousRun(start));
    AppSettings settings;
    const InitialiseResult result = InitialiseSettings(settings, "HV_ENU", start.Folders());
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(settings.material.colour, "from the preferences");
    EXPECT_EQ(settings.model.name, "CO2 60 W");
}

TEST(InitialiseSettings, StoredDataFolderIsNotFollowed) {
    const StartFolders start;
    start.InstallEnglish();
    AppSettings previous = PreviousRun(start);
    previous.dataFolder = start.Dir().File("moved") + "/";
    WritePreviousRun(start, previous);

    AppSettings settings;
    ASSERT_TRUE(InitialiseSettings(settings, "HV_ENU", start.Folders()).ok);
    EXPECT_EQ(settings.dataFolder, start.User());
    EXPECT_FALSE(std::filesystem::exists(start.Dir().File("moved")));
}

struct MarkerCase {
    const char* label;
    bool inApplication;
    bool inUser;
    bool available;
};

class StartMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(StartMarkerTest, MarkerTurnsBackgroundRemovalOff) {
    const StartFolders start;
    start.InstallEnglish();
    std::filesystem::create_directories(start.User());
    if (GetParam().inApplication)
        testing::WriteAll(start.App() + "backgroundremovalnotsupported.txt", {});
    if (GetParam().inUser)
        testing::WriteAll(start.User() + "backgroundremovalnotsupported.txt", {});
    AppSettings settings;
    settings.backgroundRemovalAvailable = !GetParam().available;
    ASSERT_TRUE(InitialiseSettings(settings, "HV_ENU", start.Folders()).ok);
    EXPECT_EQ(settings.backgroundRemovalAvailable, GetParam().available);
}

INSTANTIATE_TEST_SUITE_P(Places, StartMarkerTest,
                         ::testing::Values(MarkerCase{"NoMarker", false, false, true},
                                           MarkerCase{"ApplicationFolder", true, false, false},
                                           MarkerCase{"UserFolder", false, true, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(InitialiseSettings, StartCleansTheTemporaryFolder) {
    const StartFolders start;
    start.InstallEnglish();
    const std::string temp = start.User() + "TEMP/";
    std::filesystem::create_directories(temp + "folder.tmp");
    std::filesystem::create_directories(temp + "sub");
    for (const char* name :
         {"3F2504E0-4F89-11D3-9A0C-0305E82C3301.tmp", "gray.tmp", ".tmp",
          "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}_mat.bmp", "cherry.bmp", "notes.txt",
          "old.tmp.txt", "UPPER.TMP", "x_MAT.bmp", "sub/inner.tmp"}) {
        testing::WriteAll(temp + name, {});
    }
    AppSettings settings;
    ASSERT_TRUE(InitialiseSettings(settings, "HV_ENU", start.Folders()).ok);
    EXPECT_EQ(FolderNames(temp),
              (std::vector<std::string>{"UPPER.TMP", "cherry.bmp", "folder.tmp", "notes.txt",
                                        "old.tmp.txt", "sub", "x_MAT.bmp"}));
    EXPECT_TRUE(std::filesystem::exists(temp + "sub/inner.tmp")) << "sub-folders are not searched";
}

TEST(CleanTempFolder, CreatesTheFolderAndFollowsTheSettings) {
    const StartFolders start;
    AppSettings settings;
    settings.dataFolder = start.User();
    settings.tempFolder = "SCRATCH/";
    settings.tempExtension = ".part";
    CleanTempFolder(settings);
    ASSERT_TRUE(std::filesystem::is_directory(start.User() + "SCRATCH"));
    for (const char* name : {"a.part", "a.tmp", "b_mat.bmp"})
        testing::WriteAll(start.User() + "SCRATCH/" + name, {});
    CleanTempFolder(settings);
    EXPECT_EQ(FolderNames(start.User() + "SCRATCH"), std::vector<std::string>{"a.tmp"});
}

TEST(CleanTempFolder, EmptyExtensionDoesNotMatchEveryFile) {
    const StartFolders start;
    AppSettings settings;
    settings.dataFolder = start.User();
    settings.tempExtension = "";
    std::filesystem::create_directories(start.User() + "TEMP");
    for (const char* name : {"keep.txt", "a_mat.bmp"})
        testing::WriteAll(start.User() + "TEMP/" + name, {});
    CleanTempFolder(settings);
    EXPECT_EQ(FolderNames(start.User() + "TEMP"), std::vector<std::string>{"keep.txt"});
}

TEST(CleanTempFolder, RelativeFolderIsLeftAlone) {
    const StartFolders start;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(start.Dir().Path());
    testing::WriteAll(start.Dir().File("TEMP_keep.tmp"), {});
    std::filesystem::create_directories(start.Dir().File("TEMP"));
    testing::WriteAll(start.Dir().File("TEMP/a.tmp"), {});
    AppSettings settings;  // dataFolder empty: TEMP/ relative to the working folder
    CleanTempFolder(settings);
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::exists(start.Dir().File("TEMP/a.tmp")));
}

TEST(InitialiseSettings, EmptyDataHomeGetsLibrariesAndPreferencesThatReadBack) {
    const StartFolders start;
    start.InstallEnglish();
    const std::string dataHome = start.Dir().File("xdg");
    const ScopedEnvironment xdg("XDG_DATA_HOME", dataHome);
    const SettingsFolders folders{start.App(), GetUserDataFolder(start.App())};
    ASSERT_EQ(folders.userDataFolder, dataHome + "/Halvorn32/");

    AppSettings settings;
    ASSERT_TRUE(InitialiseSettings(settings, "HV_ENU", folders).ok);
    EXPECT_EQ(FolderNames(folders.userDataFolder),
              (std::vector<std::string>{"HV_ENU.mch", "HV_ENU.mtl", "TEMP"}));

    AddRecentFile(settings, "/photos/first.jpg");
    ASSERT_TRUE(std::filesystem::exists(folders.userDataFolder + "prefs.bin"));
    AppSettings read;
    ASSERT_TRUE(ReadPreferences(folders.userDataFolder + "prefs.bin", read));
    EXPECT_EQ(read, settings);

    AppSettings next;
    const InitialiseResult again = InitialiseSettings(next, "HV_ENU", folders);
    ASSERT_TRUE(again.ok);
    EXPECT_TRUE(again.preferencesRead);
    EXPECT_EQ(next.recentFiles, std::vector<std::string>{"/photos/first.jpg"});
    EXPECT_EQ(next.material, FixtureMaterial("HV_ENU.mtl", kCherry, false))
        << "from the second start on, the working entries are used";
    EXPECT_EQ(next.model, FixtureModel("HV_ENU.mch", "User Defined Laser", false, "Custom"));
}

}  // namespace
}  // namespace halvorn
