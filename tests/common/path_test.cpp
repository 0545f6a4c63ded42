// Paths taken apart as the system takes them: the folder a path names a
// file in, and the file's own name, the one base-name rule of the toolset.
#include <gtest/gtest.h>

#include <string>

#include "common/file_system.h"
#include "test_system.h"

namespace {

struct PathCase {
    const char* path;
    const char* folder;  // on POSIX systems
    const char* name;
    const char* windows_folder;
    const char* windows_name;
};
void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.path;
}

class PathParts : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathParts, AreTheFolderAndTheNameTheSystemSees)
{
    const PathCase& c = GetParam();
    const bool windows = test_support::built_for_windows();
    EXPECT_EQ(folder_of(c.path), windows ? c.windows_folder : c.folder);
    EXPECT_EQ(name_of(c.path), windows ? c.windows_name : c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathParts,
    ::testing::Values(PathCase{"a.dat", ".", "a.dat", ".", "a.dat"},
                      PathCase{"dir/sub/a.dat", "dir/sub", "a.dat", "dir/sub", "a.dat"},
                      PathCase{"/a.dat", "/", "a.dat", "/", "a.dat"},
                      PathCase{"dir/", "dir", "", "dir", ""},
                      // A backslash or a colon is a letter of a name outside Windows.
                      PathCase{"dos\\a.dat", ".", "dos\\a.dat", "dos", "a.dat"},
                      PathCase{"C:\\GAME\\a.dat", ".", "C:\\GAME\\a.dat", "C:\\GAME", "a.dat"},
                      PathCase{"C:a.dat", ".", "C:a.dat", "C:", "a.dat"},
                      PathCase{"C:\\a.dat", ".", "C:\\a.dat", "C:\\", "a.dat"},
                      PathCase{"dir/x\\a.dat", "dir", "x\\a.dat", "dir/x", "a.dat"}));

}  // namespace
