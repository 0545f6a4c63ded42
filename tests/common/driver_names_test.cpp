// Finding the names file through a preferences file in another folder, and
// the name of each helmet in the names read. The editor's own reading, from
// the current folder, is tested with the editor's start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

#include "common/driver_names.h"
#include "common/file_system.h"
#include "test_support.h"

namespace {

using test_support::Bytes;
using test_support::ScratchDir;

// A preferences file of 1131 bytes, 'Q' outside its two fields.
Bytes preferences(const std::string& path_field, std::uint8_t names_flag)
{
    Bytes bytes(NAMES_FLAG_OFFSET + 1, 'Q');
    std::fill_n(bytes.begin() + NAMES_PATH_OFFSET, NAMES_PATH_BYTES, 0);
    std::copy(path_field.begin(), path_field.end(), bytes.begin() + NAMES_PATH_OFFSET);
    bytes[NAMES_FLAG_OFFSET] = names_flag;
    return bytes;
}

struct FolderCase {
    const char* name;
    std::string preferences_in;  // folder below the scratch folder, "" for none
    std::string path_field;
    bool relative;  // the names path is the field in the preferences file's folder
};
void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class NamesFileFolder : public ::testing::TestWithParam<FolderCase> {};

// The game writes the path as the DOS program saw it; a relative one is
// relative to the game's folder, which holds the preferences file.
TEST_P(NamesFileFolder, IsThatOfThePreferencesFileForARelativePath)
{
    const FolderCase& c = GetParam();
    const ScratchDir scratch;
    std::string folder = scratch.path();
    if (!c.preferences_in.empty()) {
        folder = scratch.file(c.preferences_in);
        std::filesystem::create_directories(folder);
    }
    const std::string path = folder + "/RIDEZIR.DAT";
    test_support::write_file(path, preferences(c.path_field, 1));

    std::string names_path;
    ASSERT_EQ(find_names_file(path, names_path), NamesFileResult::found);
    EXPECT_EQ(names_path, c.relative ? path_in(folder, c.path_field) : c.path_field);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NamesFileFolder,
    ::testing::Values(FolderCase{"BareName", "", "DRIVERS.DAT", true},
                      FolderCase{"InASubfolder", "game", "NAMES/DRIVERS.DAT", true},
                      FolderCase{"FromTheRoot", "game", "/srv/DRIVERS.DAT", false},
                      FolderCase{"FromADosRoot", "game", "\\GAME\\DRIVERS.DAT", false},
                      FolderCase{"OnADosDrive", "game", "C:\\GAME\\DRIVERS.DAT", false},
                      FolderCase{"OnADosDriveItsFolder", "game", "C:DRIVERS.DAT", false},
                      // All 32 bytes, no zero: the whole field.
                      FolderCase{"FullField", "", "names_file_with_a_32_byte_name.x", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NamesFile, IsNotLookedForWhenThePreferencesFileSaysNoOrCannotBeRead)
{
    const ScratchDir scratch;
    std::string names_path = "untouched";
    EXPECT_EQ(find_names_file(scratch.file("RIDEZIR.DAT"), names_path),
              NamesFileResult::no_preferences);
    test_support::write_file(scratch.file("RIDEZIR.DAT"), preferences("DRIVERS.DAT", 0));
    EXPECT_EQ(find_names_file(scratch.file("RIDEZIR.DAT"), names_path), NamesFileResult::names_off);
    // One byte short of the names flag.
    Bytes cut = preferences("DRIVERS.DAT", 1);
    cut.pop_back();
    test_support::write_file(scratch.file("RIDEZIR.DAT"), cut);
    EXPECT_EQ(find_names_file(scratch.file("RIDEZIR.DAT"), names_path),
              NamesFileResult::preferences_unreadable);
    EXPECT_EQ(names_path, "untouched");
}

TEST(DriverName, EndsAtTheFirstZeroOrAfterTwentyFourBytes)
{
    DriverNames names{};
    const std::string full = "A name of all 24 bytes!!";
    ASSERT_EQ(full.size(), 24u);
    std::copy(full.begin(), full.end(), names.begin());
    // Helmet 2: a name with bytes after its zero, which are not part of it.
    const std::string second = std::string("Zo\x94 Ab") + '\0' + "junk";
    std::copy(second.begin(), second.end(), names.begin() + DRIVER_NAME_BYTES);
    // Helmet 40, the last entry, full too.
    std::fill_n(names.begin() + 39 * DRIVER_NAME_BYTES, DRIVER_NAME_BYTES, 'x');

    EXPECT_EQ(driver_name(names, 0), full);
    EXPECT_EQ(driver_name(names, 1), "Zo\x94 Ab");
    EXPECT_EQ(driver_name(names, 2), "");
    EXPECT_EQ(driver_name(names, 39), std::string(24, 'x'));
}

TEST(DriverName, ReadsTheFirst960BytesAndRefusesFewer)
{
    const ScratchDir scratch;
    Bytes bytes(DRIVER_NAMES_BYTES + 10, 'n');
    bytes[DRIVER_NAMES_BYTES - 1] = 'e';
    test_support::write_file(scratch.file("names"), bytes);
    DriverNames names{};
    ASSERT_EQ(read_driver_names(scratch.file("names"), names), NamesReadResult::ok);
    EXPECT_EQ(names.back(), 'e');
    bytes.resize(DRIVER_NAMES_BYTES - 1);
    test_support::write_file(scratch.file("short"), bytes);
    EXPECT_EQ(read_driver_names(scratch.file("short"), names), NamesReadResult::too_short);
    EXPECT_EQ(read_driver_names(scratch.file("none"), names), NamesReadResult::cannot_open);
}

}  // namespace
