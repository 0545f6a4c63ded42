// The programs under test against this build's own, scene by scene: the
// same exit status, standard output and error, and the same files with
// the same names, byte for byte. On the Windows leg the programs under
// test are the .exe files under Wine and this build's own are Linux ones,
// so this holds the Windows build to what the Linux build gives. In a
// build whose programs are its own there is nothing to compare.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

using test_support::Bytes;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::ScratchDir;

const std::string SAMPLES = HELMET_SAMPLES;

std::string fixture(const std::string& name)
{
    return test_support::fixtures_dir() + "/" + name;
}

// One run: a program in a fresh folder holding the inputs.
struct Scene {
    const char* name;
    const char* program;            // helmed, helmview, pcxhelm or helmtool
    std::vector<std::string> args;  // after the program's name
    std::string script;             // HELMET_SCRIPT's text; empty: none
    // Files put in the folder first: the name there, and where it comes from.
    std::vector<std::pair<std::string, std::string>> inputs;
};
void PrintTo(const Scene& scene, std::ostream* out)
{
    *out << scene.name;
}

// Every file under folder, by its path below it, with its bytes; a folder
// as its path ending in "/".
std::map<std::string, Bytes> contents(const std::string& folder)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).generic_string();
        files[entry.is_directory() ? name + "/" : name] =
            entry.is_directory() ? Bytes{} : test_support::read_file(entry.path().string());
    }
    return files;
}

struct Outcome {
    RunResult result;
    std::map<std::string, Bytes> files;
};

// program: a name (the program under test) or this build's own by path.
Outcome play(const Scene& scene, const std::string& program)
{
    ScratchDir folder;
    for (const auto& [name, source] : scene.inputs)
        test_support::write_file(folder.file(name), test_support::read_file(source));
    RunOptions options;
    options.cwd = folder.path();
    if (!scene.script.empty()) {
        test_support::write_text(folder.file("scene.script"), scene.script);
        options.env["HELMET_SCRIPT"] = "scene.script";
    }
    options.unset_env = {"HELMET_ASPECT"};
    std::vector<std::string> args = {scene.program};
    args.insert(args.end(), scene.args.begin(), scene.args.end());
    Outcome outcome;
    outcome.result = test_support::run_program(program, args, options);
    outcome.files = contents(folder.path());
    return outcome;
}

class SameOutput : public ::testing::TestWithParam<Scene> {};

TEST_P(SameOutput, AsThisBuildsOwnPrograms)
{
    if (test_support::bin_dir() == test_support::host_bin_dir())
        GTEST_SKIP() << "the programs under test are this build's own: nothing to compare";
    const Scene& scene = GetParam();
    const Outcome own = play(scene, test_support::host_bin_dir() + "/" + scene.program);
    const Outcome tested = play(scene, scene.program);
    ASSERT_FALSE(own.result.timed_out || tested.result.timed_out);
    ASSERT_NE(own.result.status, 127) << own.result.err;  // 127: not started
    EXPECT_EQ(tested.result.status, own.result.status) << tested.result.err;
    EXPECT_EQ(tested.result.out, own.result.out);
    EXPECT_EQ(tested.result.err, own.result.err);
    // Names first, so that a missing or extra file shows as such.
    std::vector<std::string> own_names;
    std::vector<std::string> tested_names;
    for (const auto& file : own.files)
        own_names.push_back(file.first);
    for (const auto& file : tested.files)
        tested_names.push_back(file.first);
    ASSERT_EQ(tested_names, own_names);
    for (const auto& [name, bytes] : own.files)
        EXPECT_TRUE(tested.files.at(name) == bytes) << name << " differs";
}

// A session in the editor: paint, pick, rotate, copy to the next helmet,
// save, then the second file, a paste and a save there too, with the
// driver names from the samples' RIDEZIR.DAT; dumps along the way.
const char* const EDITOR_SESSION =
    "click left 86 27\n"
    "click left 260 9\n"
    "press left\nmove 300 60\nmove 380 120\nrelease left\n"
    "click right 300 100\n"
    "key Up\nkey Down\nkey Down\n"
    "key c\nkey +\nkey p\n"
    "dump painted\n"
    "key s\n"
    "key a\n"
    "key p\nkey s\n"
    "dump other\n"
    "key q\n";

const std::vector<std::pair<std::string, std::string>> SAMPLE_SET = {
    {"HELMETS.DAT", SAMPLES + "/HELMETS.DAT"}, {"RIDEZIR.DAT", SAMPLES + "/RIDEZIR.DAT"},
    {"DRIVERS.DAT", SAMPLES + "/DRIVERS.DAT"}, {"HELMET.PCX", SAMPLES + "/HELMET.PCX"},
    {"OTHER.DAT", SAMPLES + "/HELMETS.DAT"},
};

std::vector<Scene> scenes()
{
    std::vector<Scene> list = {
        {"EditorSession", "helmed", {"HELMETS.DAT", "OTHER.DAT"}, EDITOR_SESSION, SAMPLE_SET},
        {"EditorOnAUtf8Name",
         "helmed",
         {"Bücher ß 漢字.dat"},
         "click left 260 9\ndump shown\nkey s\nkey q\n",
         {{"Bücher ß 漢字.dat", SAMPLES + "/HELMETS.DAT"}}},
        {"EditorMissingFile", "helmed", {"Nowhere.dat"}, "key q\n", {}},
        {"EditorUsage", "helmed", {}, "", {}},
        {"ViewerBothSheets",
         "helmview",
         {"HELMETS.DAT"},
         "dump first\nkey Space\ndump second\nkey Space\n",
         SAMPLE_SET},
        {"ViewerDamagedFile", "helmview", {"HELMET.PCX"}, "key Space\n", SAMPLE_SET},
        {"ConverterSample", "pcxhelm", {"HELMET.PCX", "ONE.DAT"}, "", SAMPLE_SET},
        {"ConverterUtf8Names",
         "pcxhelm",
         {"Hélm ü.pcx", "出力 ö.dat"},
         "",
         {{"Hélm ü.pcx", SAMPLES + "/HELMET.PCX"}}},
        {"ConverterUsage", "pcxhelm", {"one"}, "", {}},
        {"ToolExport",
         "helmtool",
         {"export", "HELMETS.DAT", "pictures", "--sheet", "sheet.png"},
         "",
         SAMPLE_SET},
        {"ToolExportIntoAUtf8Folder",
         "helmtool",
         {"export", "HELMETS.DAT", "Bilder ä"},
         "",
         SAMPLE_SET},
        {"ToolImportPicture",
         "helmtool",
         {"import", "HELMETS.DAT", "7", "in.png"},
         "",
         {{"HELMETS.DAT", SAMPLES + "/HELMETS.DAT"},
          {"in.png", fixture("helmtool/pillow-few-rgba.png")}}},
        {"ToolImportPcx",
         "helmtool",
         {"import", "NEW.DAT", "40", "in.pcx"},
         "",
         {{"in.pcx", fixture("helmtool/a_gradient__pil.pcx")}}},
        {"ToolImportSheet",
         "helmtool",
         {"import-sheet", "HELMETS.DAT", "in.png"},
         "",
         {{"HELMETS.DAT", SAMPLES + "/HELMETS.DAT"},
          {"in.png", fixture("helmtool/exported-all.png")}}},
        {"ToolPaletteGimp", "helmtool", {"palette", "game.gpl"}, "", {}},
        {"ToolPaletteJasc", "helmtool", {"palette", "game.pal"}, "", {}},
        {"ToolPalettePng", "helmtool", {"palette", "game.png"}, "", {}},
        {"ToolInfo", "helmtool", {"info", "HELMETS.DAT"}, "", SAMPLE_SET},
        {"ToolInfoOnAPicture", "helmtool", {"info", "HELMET.PCX"}, "", SAMPLE_SET},
        {"ToolHelp", "helmtool", {"--help"}, "", {}},
        {"ToolUnknownCommand", "helmtool", {"paint"}, "", {}},
    };
    // Every picture of the converter's collection, good and bad.
    for (const char* picture :
         {"a_gradient__pil.pcx", "b_runs__im-typepalette.pcx", "c_highidx__gimp.pcx",
          "d_pal16__gimp.pcx", "e_w47__pil.pcx", "e_w49__nb-8bit.pcx", "g_rgb__im-default.pcx",
          "g_rgb__pil-quantize256.pcx"}) {
        list.push_back({picture,
                        "pcxhelm",
                        {"in.pcx", "out.dat"},
                        "",
                        {{"in.pcx", fixture(std::string("pcx/") + picture)}}});
    }
    return list;
}

// Test names from the scene's name, with what a name may not hold taken out.
std::string scene_name(const ::testing::TestParamInfo<Scene>& info)
{
    std::string name;
    for (const char c : std::string(info.param.name))
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, SameOutput, ::testing::ValuesIn(scenes()), scene_name);

}  // namespace
