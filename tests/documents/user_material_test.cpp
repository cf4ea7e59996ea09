#include "documents/user_material.h"

#include <gtest/gtest.h>

#include <fstream>

#include "documents/material_library.h"
#include "tests/documents/document_files.h"

namespace halvorn {
namespace {

using testing::CopyFixture;
using testing::ReadAll;
using TempDir = testing::DocumentDir;

/// A shipped library holding one material that the user library does not have.
std::string ShippedLibrary(const TempDir& dir) {
    const std::string path = dir.File("shipped.mtl");
    std::ofstream(path) << "<?xml version=\"1.0\"?><LIB><MATERIAL-TYPE NAME=\"Wood\">"
                           "<MATERIAL NAME=\"Hard Maple\" DEFAULT=\"1\" IMAGE=\"maple.bmp\" "
                           "VERSION=\"1.0\" IMAGETYPE=\"0\"><DATA/><BMP/></MATERIAL>"
                           "</MATERIAL-TYPE></LIB>";
    return path;
}

MaterialRecord Calibrated(const std::string& type, const std::string& name) {
    MaterialRecord m;
    m.type = type;
    m.name = name;
    m.image = "card-x.bmp";
    m.data = "AAAA";
    m.isDefault = true;  // written as a working entry whatever it says
    return m;
}

std::vector<std::string> Names(const std::string& library) {
    std::vector<std::string> names;
    for (const MaterialRecord& m : ListMaterials(library, MaterialFilter::Working))
        names.push_back(m.type + "/" + m.name);
    return names;
}

struct Refusal {
    const char* name;
    MaterialRecord record;
    UserMaterialSave expected;
};

class UserMaterialRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(UserMaterialRefusals, LeaveTheLibraryByteForByte) {
    TempDir dir;
    const std::string library = CopyFixture(dir, "materials.mtl");
    const auto before = ReadAll(library);
    EXPECT_EQ(SaveUserMaterial(library, ShippedLibrary(dir), GetParam().record),
              GetParam().expected);
    EXPECT_EQ(ReadAll(library), before);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, UserMaterialRefusals,
    ::testing::Values(Refusal{"ShippedInTheUserLibrary",
                              Calibrated("Wood", "Cherry with light vertical grain"),
                              UserMaterialSave::ShippedName},
                      Refusal{"ShippedInTheApplicationLibrary", Calibrated("Wood", "Hard Maple"),
                              UserMaterialSave::ShippedName},
                      Refusal{"WorkingEntryOfAnotherType", Calibrated("Wood", "Slate"),
                              UserMaterialSave::OtherType}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserMaterial, ANewNameGoesAtTheEndOfItsType) {
    TempDir dir;
    const std::string library = CopyFixture(dir, "materials.mtl");
    const std::vector<std::string> before = Names(library);
    ASSERT_EQ(SaveUserMaterial(library, ShippedLibrary(dir), Calibrated("Wood", "Birch as burned")),
              UserMaterialSave::Added);
    std::vector<std::string> expected = before;
    expected.insert(expected.begin() + 6, "Wood/Birch as burned");  // after Wood's last entry
    EXPECT_EQ(Names(library), expected);
    MaterialRecord read;
    ASSERT_TRUE(FindMaterial(library, "Birch as burned", false, read));
    EXPECT_EQ(read.image, "card-x.bmp");
    EXPECT_EQ(read.data, "AAAA");
}

TEST(UserMaterial, ANewTypeIsMadeAfterTheLastOne) {
    TempDir dir;
    const std::string library = CopyFixture(dir, "materials.mtl");
    ASSERT_EQ(SaveUserMaterial(library, ShippedLibrary(dir), Calibrated("Paper", "Card stock")),
              UserMaterialSave::Added);
    EXPECT_EQ(Names(library).back(), "Paper/Card stock");
}

TEST(UserMaterial, TheUsersOwnEntryIsReplacedInItsPlace) {
    TempDir dir;
    const std::string library = CopyFixture(dir, "materials.mtl");
    const std::vector<std::string> before = Names(library);
    MaterialRecord again = Calibrated("Wood", "O'Brien's Oak");
    again.data = "BBBB";
    ASSERT_EQ(SaveUserMaterial(library, ShippedLibrary(dir), again), UserMaterialSave::Replaced);
    EXPECT_EQ(Names(library), before);
    MaterialRecord read;
    ASSERT_TRUE(FindMaterial(library, "O'Brien's Oak", false, read));
    EXPECT_EQ(read.data, "BBBB");
}

TEST(UserMaterial, AMissingLibraryIsNotMade) {
    TempDir dir;
    EXPECT_EQ(SaveUserMaterial(dir.File("none.mtl"), ShippedLibrary(dir), Calibrated("Wood", "x")),
              UserMaterialSave::Unreadable);
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.mtl")));
}

}  // namespace
}  // namespace halvorn
