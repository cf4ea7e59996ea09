#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "cli/cli_app.h"
#include "cli/help_text.h"
#include "gcode/gcode_settings.h"
#include "tests/engine/test_files.h"

namespace halvorn::cli {
namespace {

using Args = std::vector<std::string>;

struct ValidCase {
    const char* name;
    Args args;
    std::function<void(const CliOptions&)> check;
};

class ValidArguments : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidArguments, AreRead) {
    const ParseOutcome parsed = ParseArguments(GetParam().args);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    GetParam().check(parsed.options);
}

const std::size_t kEngraved = static_cast<std::size_t>(ImageKind::Engraved);
const std::size_t kSimulated = static_cast<std::size_t>(ImageKind::Simulated);

INSTANTIATE_TEST_SUITE_P(
    Forms, ValidArguments,
    ::testing::Values(
        ValidCase{"one_photo_explicit_images",
                  {"process", "a.jpg", "--engraved", "e.png", "--simulated", "s.jpg"},
                  [](const CliOptions& o) {
                      EXPECT_EQ(o.command, Command::Process);
                      EXPECT_EQ(o.inputs, Args{"a.jpg"});
                      EXPECT_EQ(o.imagePaths[kEngraved], "e.png");
                      EXPECT_EQ(o.imagePaths[kSimulated], "s.jpg");
                      EXPECT_FALSE(o.outFolder);
                      EXPECT_TRUE(o.materialDefaults);
                      EXPECT_TRUE(o.autoLevels);
                      EXPECT_EQ(o.progress, ProgressMode::Auto);
                      EXPECT_FALSE(ChosenFlips(o));
                  }},
        ValidCase{"advise_with_its_options",
                  {"advise", "a.jpg", "--size", "100mm", "--machine", "M", "--model", "N", "--dpi",
                   "250", "--json"},
                  [](const CliOptions& o) {
                      EXPECT_EQ(o.command, Command::Advise);
                      EXPECT_EQ(o.inputs, Args{"a.jpg"});
                      ASSERT_TRUE(o.size);
                      EXPECT_EQ(o.size->text, "100mm");
                      EXPECT_EQ(o.machineModel, "N");
                      EXPECT_EQ(o.dpi, 250.0f);
                      EXPECT_TRUE(o.json);
                  }},
        ValidCase{"image_types_in_any_letter_case",
                  {"process", "a.jpg", "--engraved", "dir.x/E.TIF", "--original", "o.JPeG"},
                  [](const CliOptions& o) {
                      EXPECT_EQ(o.imagePaths[kEngraved], "dir.x/E.TIF");
                      EXPECT_EQ(o.imagePaths[static_cast<std::size_t>(ImageKind::Original)],
                                "o.JPeG");
                  }},
        ValidCase{"equals_forms",
                  {"process", "a.jpg", "--out=o", "--dpi=254.5", "--seed=0", "--threads=3"},
                  [](const CliOptions& o) {
                      EXPECT_EQ(o.outFolder, "o");
                      EXPECT_EQ(o.dpi, 254.5f);
                      EXPECT_EQ(o.seed, 0u);
                      EXPECT_EQ(o.threads, 3);
                  }},
        ValidCase{"options_before_and_after_photos",
                  {"process", "--out", "o", "a.jpg", "--force", "b.png", "c.tif"},
                  [](const CliOptions& o) {
                      EXPECT_EQ(o.inputs, (Args{"a.jpg", "b.png", "c.tif"}));
                      EXPECT_TRUE(o.force);
                  }},
        ValidCase{"set_is_repeatable_and_kept_in_order",
                  {"process", "a.jpg", "--out", "o", "--set", "gamma=2", "--set=tint[2]=5", "--set",
                   "responseTable=1, 20,4"},
                  [](const CliOptions& o) {
                      ASSERT_EQ(o.assignments.size(), 3u);
                      EXPECT_EQ(o.assignments[0].field, "gamma");
                      EXPECT_EQ(o.assignments[0].value, "2");
                      EXPECT_EQ(o.assignments[1].field, "tint");
                      EXPECT_EQ(o.assignments[1].index, 2u);
                      EXPECT_EQ(o.assignments[2].value, "1, 20,4");
                  }},
        ValidCase{
            "formats_with_and_without_types",
            {"process", "a.jpg", "--out", "o", "--formats", "engraved=PNG, simulated=jpg,original"},
            [](const CliOptions& o) {
                ASSERT_EQ(o.formats.size(), 3u);
                EXPECT_EQ(o.formats[0].kind, ImageKind::Engraved);
                EXPECT_EQ(o.formats[0].extension, "png");
                EXPECT_EQ(o.formats[1].kind, ImageKind::Simulated);
                EXPECT_EQ(o.formats[1].extension, "jpg");
                EXPECT_EQ(o.formats[2].kind, ImageKind::Original);
                EXPECT_EQ(o.formats[2].extension, "");
            }},
        ValidCase{"vertical_flip_alone",
                  {"process", "a.jpg", "--engraved", "e.tif", "--flip-v"},
                  [](const CliOptions& o) {
                      ASSERT_TRUE(ChosenFlips(o));
                      EXPECT_FALSE(ChosenFlips(o)->horizontal);
                      EXPECT_TRUE(ChosenFlips(o)->vertical);
                  }},
        ValidCase{"both_flips",
                  {"process", "a.jpg", "--out", "o", "--flip-h", "--flip-v"},
                  [](const CliOptions& o) {
                      EXPECT_TRUE(ChosenFlips(o)->horizontal);
                      EXPECT_TRUE(ChosenFlips(o)->vertical);
                  }},
        ValidCase{"no_flip",
                  {"process", "a.jpg", "--out", "o", "--no-flip"},
                  [](const CliOptions& o) {
                      ASSERT_TRUE(ChosenFlips(o));
                      EXPECT_FALSE(ChosenFlips(o)->horizontal);
                      EXPECT_FALSE(ChosenFlips(o)->vertical);
                  }},
        ValidCase{"double_dash_ends_options",
                  {"process", "--engraved", "e.png", "--", "-odd.jpg"},
                  [](const CliOptions& o) { EXPECT_EQ(o.inputs, Args{"-odd.jpg"}); }},
        ValidCase{"choices_and_opening",
                  {"process", "a.jpg", "--export-params", "p.hvp", "--material", "Slate",
                   "--material-type", "Stone", "--machine", "Generic CO2 Laser", "--model",
                   "CO2 60 W", "--params", "in.hvp", "--no-material-defaults", "--no-auto-levels",
                   "--resize", "800X600", "--quiet"},
                  [](const CliOptions& o) {
                      EXPECT_EQ(o.exportParams, "p.hvp");
                      EXPECT_EQ(o.material, "Slate");
                      EXPECT_EQ(o.materialType, "Stone");
                      EXPECT_EQ(o.machineMake, "Generic CO2 Laser");
                      EXPECT_EQ(o.machineModel, "CO2 60 W");
                      EXPECT_EQ(o.paramsFile, "in.hvp");
                      EXPECT_FALSE(o.materialDefaults);
                      EXPECT_FALSE(o.autoLevels);
                      ASSERT_TRUE(o.resize);
                      EXPECT_EQ(o.resize->width, 800);
                      EXPECT_EQ(o.resize->height, 600);
                      EXPECT_EQ(o.progress, ProgressMode::Quiet);
                  }},
        ValidCase{"session_with_output_options",
                  {"session", "s.hvs", "--out", "o", "--seed", "4294967295", "--progress"},
                  [](const CliOptions& o) {
                      EXPECT_EQ(o.command, Command::Session);
                      EXPECT_EQ(o.seed, 4294967295u);
                      EXPECT_EQ(o.progress, ProgressMode::On);
                  }},
        ValidCase{"params_show_json",
                  {"params", "show", "p.hvp", "--json"},
                  [](const CliOptions& o) {
                      EXPECT_EQ(o.command, Command::ParamsShow);
                      EXPECT_EQ(o.inputs, Args{"p.hvp"});
                      EXPECT_TRUE(o.json);
                  }},
        ValidCase{"materials_defaults",
                  {"materials", "--defaults"},
                  [](const CliOptions& o) {
                      EXPECT_EQ(o.command, Command::Materials);
                      EXPECT_TRUE(o.defaultsOnly);
                      EXPECT_FALSE(o.json);
                  }},
        ValidCase{"machines_json",
                  {"machines", "--json"},
                  [](const CliOptions& o) {
                      EXPECT_EQ(o.command, Command::Machines);
                      EXPECT_TRUE(o.json);
                  }},
        ValidCase{"help_within_a_command",
                  {"process", "--help"},
                  [](const CliOptions& o) { EXPECT_EQ(o.command, Command::Help); }},
        ValidCase{"version",
                  {"--version"},
                  [](const CliOptions& o) { EXPECT_EQ(o.command, Command::Version); }},
        ValidCase{"short_version_anywhere",
                  {"process", "a.jpg", "-V", "--bogus"},
                  [](const CliOptions& o) { EXPECT_EQ(o.command, Command::Version); }},
        ValidCase{"short_help_first",
                  {"-h"},
                  [](const CliOptions& o) { EXPECT_EQ(o.command, Command::Help); }},
        ValidCase{"short_quiet_and_out",
                  {"process", "a.jpg", "-q", "-o", "dir"},
                  [](const CliOptions& o) {
                      EXPECT_EQ(o.progress, ProgressMode::Quiet);
                      EXPECT_EQ(o.outFolder, "dir");
                      EXPECT_FALSE(o.verbose);
                  }},
        ValidCase{"short_verbose_and_out_joined",
                  {"session", "s.hvs", "-v", "-oout/dir"},
                  [](const CliOptions& o) {
                      EXPECT_TRUE(o.verbose);
                      EXPECT_EQ(o.progress, ProgressMode::Auto);
                      EXPECT_EQ(o.outFolder, "out/dir");
                  }},
        ValidCase{"a_photo_named_like_an_option_after_the_end",
                  {"process", "-o", "d", "--", "-v"},
                  [](const CliOptions& o) {
                      EXPECT_EQ(o.inputs, Args{"-v"});
                      EXPECT_FALSE(o.verbose);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    Args args;
    const char* message;  ///< a part of the error text
};

/// Runs in a folder where the photos and session files the cases name exist (a missing one
/// would be reported before any usage rule).
class UsageErrors : public ::testing::TestWithParam<ErrorCase> {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());
        for (const char* name : {"a.jpg", "b.jpg", "a.hvs", "b.hvs", "s.hvs"})
            testing::WriteAll(dir_.File(name), {});
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

  private:
    testing::TempDir dir_;
    std::filesystem::path previous_;
};

TEST_P(UsageErrors, AreRefusedWithExitStatusTwo) {
    const ErrorCase& c = GetParam();
    const ParseOutcome parsed = ParseArguments(c.args);
    EXPECT_FALSE(parsed.ok);
    EXPECT_NE(parsed.error.find(c.message), std::string::npos) << parsed.error;

    // The program stops before it reads or writes anything.
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(c.args, out, err, false), 2);
    EXPECT_TRUE(out.str().empty());
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
}

#define OUT "--out", "o"

INSTANTIATE_TEST_SUITE_P(
    Refused, UsageErrors,
    ::testing::Values(
        ErrorCase{"no_command", {}, "no command"},
        ErrorCase{"unknown_command", {"frobnicate"}, "unknown command 'frobnicate'"},
        ErrorCase{"params_without_show", {"params", "p.hvp"}, "show"},
        ErrorCase{"process_without_photo", {"process", OUT}, "at least one photo"},
        ErrorCase{"nothing_to_write", {"process", "a.jpg", "--force"}, "nothing to write"},
        ErrorCase{"missing_value", {"process", "a.jpg", "--out"}, "--out needs a value"},
        ErrorCase{"empty_value", {"process", "a.jpg", "--out="}, "--out needs a value"},
        ErrorCase{"unknown_option", {"process", "a.jpg", "--bogus", OUT}, "unknown option"},
        ErrorCase{"unknown_short_option", {"process", "a.jpg", "-x", OUT}, "unknown option '-x'"},
        ErrorCase{"short_flags_together", {"process", "a.jpg", "-qv", OUT}, "unknown option '-qv'"},
        ErrorCase{"quiet_and_verbose",
                  {"process", "a.jpg", "-q", "--verbose", OUT},
                  "--verbose and --quiet exclude each other"},
        ErrorCase{"verbose_and_quiet",
                  {"process", "a.jpg", "-v", "-q", OUT},
                  "--verbose and --quiet exclude each other"},
        ErrorCase{"short_out_without_folder", {"process", "a.jpg", "-o"}, "--out needs a value"},
        ErrorCase{"verbose_on_a_listing", {"materials", "-v"}, "--verbose is not an option"},
        ErrorCase{"option_of_another_command",
                  {"process", "a.jpg", "--defaults", OUT},
                  "--defaults is not an option of process"},
        ErrorCase{"json_beside_an_image_on_the_standard_output",
                  {"process", "a.jpg", "--engraved", "-", "--json"},
                  "--json: the standard output carries the JSON"},
        ErrorCase{"processing_option_on_session",
                  {"session", "s.hvs", "--set", "gamma=2", OUT},
                  "--set is not an option of session"},
        ErrorCase{"write_option_on_listing",
                  {"materials", "--force"},
                  "--force is not an option of materials"},
        ErrorCase{"two_session_files", {"session", "a.hvs", "b.hvs", OUT}, "exactly one file"},
        ErrorCase{"two_files_to_show", {"params", "show", "a.hvp", "b.hvp"}, "exactly one file"},
        ErrorCase{"listing_with_file", {"machines", "x.mch"}, "takes no file"},
        ErrorCase{"flag_with_value", {"process", "a.jpg", "--force=1", OUT}, "takes no value"},
        ErrorCase{"given_twice", {"process", "a.jpg", OUT, "--out", "p"}, "given twice"},
        ErrorCase{"image_given_twice",
                  {"process", "a.jpg", "--engraved", "a.png", "--engraved", "b.png"},
                  "given twice"},
        ErrorCase{"image_of_a_type_not_written",
                  {"process", "a.jpg", "--engraved", "x.gif"},
                  "--engraved: 'x.gif' names no image type that can be written; end it in .png, "
                  ".bmp, .tif, .tiff, .jpg or .jpeg"},
        ErrorCase{"image_without_a_type",
                  {"process", "a.jpg", "--simulated", "out/sim"},
                  "--simulated: 'out/sim' names no image type"},
        ErrorCase{"image_type_in_the_folder_name_only",
                  {"process", "a.jpg", "--original", "pictures.png/orig"},
                  "names no image type"},
        ErrorCase{"set_without_equals", {"process", "a.jpg", OUT, "--set", "gamma"}, "FIELD=VALUE"},
        ErrorCase{
            "set_unknown_field", {"process", "a.jpg", OUT, "--set", "gama=2"}, "no field 'gama'"},
        ErrorCase{"set_bad_float",
                  {"process", "a.jpg", OUT, "--set", "gamma=abc"},
                  "'abc' is not a finite number (float)"},
        ErrorCase{"set_nan", {"process", "a.jpg", OUT, "--set", "gamma=nan"}, "finite number"},
        ErrorCase{"set_fraction_for_int",
                  {"process", "a.jpg", OUT, "--set", "black=1.5"},
                  "whole number in the int32 range"},
        ErrorCase{"set_int_out_of_range",
                  {"process", "a.jpg", OUT, "--set", "black=2147483648"},
                  "int32 range"},
        ErrorCase{"set_byte_out_of_range",
                  {"process", "a.jpg", OUT, "--set", "reserved442=256"},
                  "0..255"},
        ErrorCase{"set_index_beyond",
                  {"process", "a.jpg", OUT, "--set", "tint[5]=1"},
                  "beyond the last element 4"},
        ErrorCase{
            "set_index_on_scalar", {"process", "a.jpg", OUT, "--set", "gamma[0]=1"}, "no array"},
        ErrorCase{
            "set_bad_index", {"process", "a.jpg", OUT, "--set", "tint[x]=1"}, "not a whole number"},
        ErrorCase{"set_list_too_long",
                  {"process", "a.jpg", OUT, "--set", "tint=1,2,3,4,5,6"},
                  "at most 5 values"},
        ErrorCase{"set_list_on_scalar",
                  {"process", "a.jpg", OUT, "--set", "gamma=1,2"},
                  "takes one number"},
        ErrorCase{"set_gap_in_list",
                  {"process", "a.jpg", OUT, "--set", "tint=1,,3"},
                  "value 2 is missing"},
        ErrorCase{
            "set_empty_value", {"process", "a.jpg", OUT, "--set", "gamma="}, "no value given"},
        ErrorCase{"dpi_zero", {"process", "a.jpg", OUT, "--dpi", "0"}, "positive number"},
        ErrorCase{"dpi_text", {"process", "a.jpg", OUT, "--dpi", "high"}, "positive number"},
        ErrorCase{
            "resize_percent_zero", {"process", "a.jpg", OUT, "--resize", "0%"}, "WIDTHxHEIGHT"},
        ErrorCase{
            "resize_no_height", {"process", "a.jpg", OUT, "--resize", "800x"}, "WIDTHxHEIGHT"},
        ErrorCase{"resize_zero", {"process", "a.jpg", OUT, "--resize", "0x10"}, "WIDTHxHEIGHT"},
        ErrorCase{"seed_negative", {"process", "a.jpg", OUT, "--seed", "-1"}, "0..4294967295"},
        ErrorCase{
            "seed_too_large", {"process", "a.jpg", OUT, "--seed", "4294967296"}, "0..4294967295"},
        ErrorCase{"threads_zero", {"process", "a.jpg", OUT, "--threads", "0"}, "1..1024"},
        ErrorCase{"threads_text", {"process", "a.jpg", OUT, "--threads", "all"}, "1..1024"},
        ErrorCase{"formats_without_out",
                  {"process", "a.jpg", "--formats", "engraved", "--force", "--engraved", "e.png"},
                  "--formats needs --out"},
        ErrorCase{"formats_engraved_jpeg",
                  {"process", "a.jpg", OUT, "--formats", "engraved=jpeg"},
                  "JPEG"},
        ErrorCase{"formats_unknown_type",
                  {"process", "a.jpg", OUT, "--formats", "engraved=gif"},
                  "'gif' is no image type"},
        ErrorCase{"formats_unknown_image",
                  {"process", "a.jpg", OUT, "--formats", "thumb=png"},
                  "'thumb' is no image"},
        ErrorCase{"formats_twice",
                  {"process", "a.jpg", OUT, "--formats", "engraved,engraved=bmp"},
                  "names engraved twice"},
        ErrorCase{"engraved_as_jpeg", {"process", "a.jpg", "--engraved", "e.JPG"}, "JPEG"},
        ErrorCase{"several_photos_one_name",
                  {"process", "a.jpg", "b.jpg", "--simulated", "s.png"},
                  "several photos"},
        ErrorCase{"several_photos_one_parameter_file",
                  {"process", "a.jpg", "b.jpg", OUT, "--export-params", "p.hvp"},
                  "several photos"},
        ErrorCase{"gcode_set_without_gcode",
                  {"process", "a.jpg", OUT, "--gcode-set", "overscan=1"},
                  "--gcode-set needs --gcode"},
        ErrorCase{"gcode_set_unknown_key",
                  {"process", "a.jpg", "--gcode", "a.gcode", "--gcode-set", "speed=1"},
                  "KEY=VALUE with a key of max-s"},
        ErrorCase{"gcode_set_bad_value",
                  {"process", "a.jpg", "--gcode", "a.gcode", "--gcode-set", "origin=top"},
                  "origin: 'top' is none of lower-left, upper-left, centre"},
        ErrorCase{"gcode_set_out_of_range",
                  {"process", "a.jpg", "--gcode", "a.gcode", "--gcode-set", "overscan=101"},
                  "overscan: 101 is outside 0..100"},
        ErrorCase{"gcode_several_photos",
                  {"process", "a.jpg", "b.jpg", "--gcode", "a.gcode"},
                  "--gcode takes one photo"},
        ErrorCase{"gcode_and_image_to_standard_output",
                  {"process", "a.jpg", "--gcode", "-", "--engraved", "-"},
                  "the standard output takes one file"},
        ErrorCase{"gcode_given_twice",
                  {"process", "a.jpg", "--gcode", "a.gcode", "--gcode", "b.gcode"},
                  "--gcode is given twice"},
        ErrorCase{"no_flip_with_flip",
                  {"process", "a.jpg", OUT, "--flip-h", "--no-flip"},
                  "--no-flip cannot be combined"},
        ErrorCase{"progress_and_quiet",
                  {"process", "a.jpg", OUT, "--quiet", "--progress"},
                  "exclude each other"},
        ErrorCase{"type_without_material",
                  {"process", "a.jpg", OUT, "--material-type", "Wood"},
                  "--material-type needs --material"},
        ErrorCase{"machine_without_model",
                  {"process", "a.jpg", OUT, "--machine", "X"},
                  "--machine and --model go together"},
        ErrorCase{"size_without_unit", {"process", "a.jpg", OUT, "--size", "100"}, "needs a unit"},
        ErrorCase{"size_and_resize",
                  {"process", "a.jpg", OUT, "--size", "100mm", "--resize", "800"},
                  "--size and --resize exclude each other"},
        ErrorCase{"advise_two_photos", {"advise", "a.jpg", "b.jpg"}, "advise needs exactly one"},
        ErrorCase{"advise_standard_input", {"advise", "-"}, "not the standard input"},
        ErrorCase{
            "advise_writes_nothing", {"advise", "a.jpg", OUT}, "--out is not an option of advise"}),
    [](const auto& info) { return std::string(info.param.name); });

#undef OUT

TEST(CliHelp, ParamsFieldsNamesEveryFieldButTheReservedOnes) {
    std::ostringstream out, err;
    ASSERT_EQ(RunCli({"params", "fields"}, out, err, false), 0);
    VisitFields([&](std::string_view name, std::size_t, auto) {
        const bool hidden = name.rfind("reserved", 0) == 0 || name.rfind("unused", 0) == 0;
        EXPECT_EQ(
            out.str().find(std::string("\n").append(name).append("\t")) != std::string::npos ||
                out.str().rfind(std::string(name).append("\t"), 0) == 0,
            !hidden)
            << name;
    });
    EXPECT_NE(out.str().find("thresholdLevel\tint32\tgrey level\tpanel 0..255\n"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("responseTable\tfloat[11]\t-\tany\n"), std::string::npos);
}

TEST(CliHelp, ExplainsEveryGcodeSetting) {
    for (const GcodeField& field : GcodeFields())
        EXPECT_NE(HelpText().find("\n  " + std::string(field.key) + " "), std::string::npos)
            << field.key;
}

TEST(GcodeOptions, KeepTheirValuesInOrder) {
    const ParseOutcome parsed =
        ParseArguments({"session", "s.hvs", "--gcode=job.gcode", "--gcode-set", "overscan=0",
                        "--gcode-set", "origin=Center", "--gcode-set", "overscan=1.5"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.options.gcodePath, std::string("job.gcode"));
    const std::vector<std::pair<std::string, std::string>> wanted = {
        {"overscan", "0"}, {"origin", "Center"}, {"overscan", "1.5"}};
    EXPECT_EQ(parsed.options.gcodeSettings, wanted);
}

TEST(SetOption, PanelFieldsTakeThePanelsRange) {
    struct Case {
        const char* set;
        bool ok;
    };
    for (const Case& c :
         {Case{"thresholdLevel=255", true}, Case{"thresholdLevel=256", false},
          Case{"thresholdLevel=-1", false}, Case{"edgeExtent=41", true},
          Case{"edgeExtent=40", false}, Case{"edgeExtent=103", false},
          Case{"edgeStrength=-100", true}, Case{"edgeStrength=-101", false},
          Case{"gamma=0.15", true}, Case{"gamma=68.97", true}, Case{"gamma=0.1", false},
          Case{"gamma=70", false}, Case{"machineDpi=10", true}, Case{"machineDpi=9.5", false},
          Case{"machineDpi=100000", true}, Case{"powerPercent=100.5", false},
          Case{"screenEnabled=2", false}, Case{"black=255", false}, Case{"white=0", false},
          // Fields the panel does not edit take any value of their type.
          Case{"spotSize=-3", true}, Case{"imageDpiX=1", true}, Case{"midtone=999", true},
          Case{"responseTable[0]=-7", true}}) {
        const ParseOutcome parsed =
            ParseArguments({"process", "a.jpg", "--out", "o", "--set", c.set});
        EXPECT_EQ(parsed.ok, c.ok) << c.set << ": " << parsed.error;
        if (!c.ok) {
            EXPECT_NE(parsed.error.find("outside the parameter panel's range"), std::string::npos)
                << parsed.error;
        }
    }
}

}  // namespace
}  // namespace halvorn::cli

namespace halvorn::cli {
namespace {

TEST(MissingFiles, AreReportedBeforeAnyUsageRule) {
    for (const Args& args : {Args{"process", "nowhere.jpg", "--engraved", "e.jpg"},
                             Args{"process", "nowhere.jpg", "--frobnicate"},
                             Args{"session", "nowhere.hvs", "--set", "gamma=1"}}) {
        std::ostringstream out, err;
        EXPECT_EQ(RunCli(args, out, err, false), 1) << args[1];
        EXPECT_EQ(err.str().rfind("halvorn-cli: " + args[1] + ": no such file\n", 0), 0u)
            << err.str();
    }
}

TEST(SizeOption, EveryFormGivesItsSize) {
    constexpr double kMm = 1.0 / 25.4;
    const struct {
        const char* text;
        double width;  // inches
        double height;
        SizeUnit unit;
    } cases[] = {
        {"100mm", 100 * kMm, 0, SizeUnit::Millimetres},
        {"x4in", 0, 4, SizeUnit::Inches},
        {"100x80mm", 100 * kMm, 80 * kMm, SizeUnit::Millimetres},
        {"100mmx80", 100 * kMm, 80 * kMm, SizeUnit::Millimetres},  // the unit applies to both
        {"10cmx4in", 10 / 2.54, 4, SizeUnit::Centimetres},         // each side its own
        {"2.5IN", 2.5, 0, SizeUnit::Inches},
        {"X10cm", 0, 10 / 2.54, SizeUnit::Centimetres},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ParseOutcome parsed = ParseArguments({"advise", "a.jpg", "--size", c.text});
        ASSERT_TRUE(parsed.ok) << parsed.error;
        ASSERT_TRUE(parsed.options.size);
        EXPECT_DOUBLE_EQ(parsed.options.size->size.width, c.width);
        EXPECT_DOUBLE_EQ(parsed.options.size->size.height, c.height);
        EXPECT_EQ(parsed.options.size->unit, c.unit);
    }
    for (const char* text :
         {"", "mm", "x", "100x", "0mm", "-5mm", "100px", "1.2.3mm", "100x80xmm", "1e2mm", ".mm"}) {
        SCOPED_TRACE(text);
        const ParseOutcome parsed =
            ParseArguments({"process", "a.jpg", "--out", "o", "--size", text});
        EXPECT_FALSE(parsed.ok);
        EXPECT_NE(parsed.error.find("--size"), std::string::npos) << parsed.error;
    }
}

TEST(ResizeOption, EveryFormGivesItsSize) {
    struct Case {
        const char* text;
        int width;  // of a 600 x 400 photo
        int height;
    };
    for (const Case& c : {Case{"800x600", 800, 600}, Case{"300", 300, 200}, Case{"x100", 150, 100},
                          Case{"X100", 150, 100}, Case{"50%", 300, 200}, Case{"150%", 900, 600},
                          Case{"1%", 6, 4}, Case{"1", 1, 1}, Case{"x1", 2, 1}}) {
        const ParseOutcome parsed =
            ParseArguments({"process", "a.jpg", "--out", "o", "--resize", c.text});
        ASSERT_TRUE(parsed.ok) << c.text << ": " << parsed.error;
        ASSERT_TRUE(parsed.options.resize) << c.text;
        const ImageSize size = parsed.options.resize->For(600, 400);
        EXPECT_EQ(size.width, c.width) << c.text;
        EXPECT_EQ(size.height, c.height) << c.text;
    }
}

}  // namespace
}  // namespace halvorn::cli
