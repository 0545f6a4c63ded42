// start_up: the state it leaves, the file names it keeps, and the driver
// names it finds through the preferences file. Its failure messages are
// checked on the real program (helmed_test.cpp).
#include <algorithm>
#include <filesystem>

#include "editor/editor_state.h"
#include "editor_fixture.h"
#include "test_system.h"

namespace {

using helmet_files::Bytes;
using helmet_files::helmet_file;
using helmet_files::picture;
using test_support::write_file;

class StartUp : public EditorFixture {};

TEST_F(StartUp, SetsTheInitialStateAndKeepsTheArgumentsAsWritten)
{
    std::filesystem::create_directory("sub");
    std::filesystem::create_directory("dir");  // where Windows puts dir\Two.Dat
    write_file("sub/Mixed.dat", helmet_file({picture(0)}));
    write_file("dir\\Two.Dat", helmet_file({picture(1)}));
    start({"sub/Mixed.dat", "dir\\Two.Dat"});

    EXPECT_EQ(state.program_name, "helmed");
    EXPECT_EQ(state.current_file.argument, "sub/Mixed.dat");
    EXPECT_EQ(state.current_file.path, "SUB/MIXED.DAT");
    EXPECT_EQ(state.current_file.name, "MIXED.DAT");
    EXPECT_EQ(state.other_file.argument, "dir\\Two.Dat");
    EXPECT_EQ(state.other_file.path, "DIR\\TWO.DAT");
    // A backslash parts folders on Windows; elsewhere it is part of the name.
    EXPECT_EQ(state.other_file.name,
              test_support::built_for_windows() ? "TWO.DAT" : "DIR\\TWO.DAT");
    EXPECT_TRUE(state.current_file.handle);
    EXPECT_TRUE(state.other_file.handle);

    EXPECT_EQ(state.current_helmet, 0);
    EXPECT_EQ(state.current_colour, 220);
    EXPECT_EQ(state.pending_button, -1);
    EXPECT_FALSE(state.modified);
    EXPECT_EQ(*state.clipboard, helmet_files::plain(220));
    EXPECT_TRUE(state.helmets);
    EXPECT_TRUE(state.encode_buffer && state.file_bytes && state.frame_table);
    // No preferences file here: every name is blank.
    EXPECT_TRUE(std::all_of(state.driver_names->begin(), state.driver_names->end(),
                            [](char c) { return c == 0; }));
}

TEST_F(StartUp, OneFileLeavesNoOtherFile)
{
    write_file("only.dat", helmet_file({picture(0)}));
    start({"only.dat"});
    EXPECT_FALSE(state.other_file.handle);
    EXPECT_TRUE(state.other_file.argument.empty());
    EXPECT_TRUE(state.other_file.path.empty());
    EXPECT_TRUE(state.other_file.name.empty());
}

TEST_F(StartUp, OpensTheFilesForUpdate)
{
    Bytes contents = helmet_file({picture(0)});
    write_file("only.dat", contents);
    start({"only.dat"});
    EXPECT_EQ(std::fputc('x', state.current_file.handle.get()), 'x');
    EXPECT_EQ(std::fflush(state.current_file.handle.get()), 0);
    contents[0] = 'x';
    EXPECT_EQ(test_support::read_file("only.dat"), contents);  // written, not cut
}

// The preferences file: filled with 'Q' outside its two fields, so a field
// read at the wrong place or too long shows.
Bytes preferences(const std::string& path_field, std::uint8_t names_flag)
{
    Bytes bytes(1200, 'Q');
    std::fill(bytes.begin() + 1034, bytes.begin() + 1034 + 32, 0);
    std::copy(path_field.begin(), path_field.end(), bytes.begin() + 1034);
    bytes[1130] = names_flag;
    return bytes;
}

// 40 names of 24 bytes, then bytes that are not read.
Bytes names_file()
{
    Bytes bytes;
    for (int k = 0; k < HELMET_COUNT; ++k) {
        std::string name = "DRIVER " + std::to_string(k + 1);
        name.resize(DRIVER_NAME_BYTES, '\0');
        bytes.insert(bytes.end(), name.begin(), name.end());
    }
    bytes.insert(bytes.end(), 40, 'Z');
    return bytes;
}

struct NamesCase {
    const char* name;
    bool with_preferences;
    std::string path_field;  // at most 32 bytes; zero-padded
    std::uint8_t names_flag;
    const char* names_file;  // created when not null
    bool names_read;
};
void PrintTo(const NamesCase& c, std::ostream* out)
{
    *out << c.name;
}

class DriverNames : public EditorFixture, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(DriverNames, ComeFromThePathInThePreferencesFile)
{
    const NamesCase& c = GetParam();
    write_file("helmets.dat", helmet_file({picture(0)}));
    if (c.with_preferences)
        write_file("RIDEZIR.DAT", preferences(c.path_field, c.names_flag));
    if (c.names_file != nullptr)
        write_file(c.names_file, names_file());
    start({"helmets.dat"});

    Bytes expected(DRIVER_NAMES_BYTES, 0);
    if (c.names_read) {
        const Bytes names = names_file();
        std::copy(names.begin(), names.begin() + DRIVER_NAMES_BYTES, expected.begin());
    }
    EXPECT_EQ(Bytes(state.driver_names->begin(), state.driver_names->end()), expected);
}

// A 32-byte path with no zero byte is taken whole, and no further.
const std::string FULL_PATH = "names_file_with_a_32_byte_name.x";
static_assert(sizeof("names_file_with_a_32_byte_name.x") == 33);

INSTANTIATE_TEST_SUITE_P(
    StartUp, DriverNames,
    ::testing::Values(
        NamesCase{"NoPreferencesFile", false, "", 0, "names.bin", false},
        NamesCase{"FlagSet", true, "names.bin", 1, "names.bin", true},
        NamesCase{"AnyNonzeroFlag", true, "names.bin", 0x80, "names.bin", true},
        NamesCase{"PathOfAllThirtyTwoBytes", true, FULL_PATH, 1, FULL_PATH.c_str(), true},
        NamesCase{"FlagZeroLeavesThemBlank", true, "names.bin", 0, "names.bin", false},
        NamesCase{"FlagZeroNeverOpensTheNamesFile", true, "missing.bin", 0, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
