// helmtool end to end: the fixture that runs the real program on files in a
// scratch folder, shared by the test files of its commands.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "helmtool/png_file.h"
#include "test_support.h"
#include "tool_helpers.h"

namespace tool_test {

inline constexpr const char* PROGRAM = "helmtool";

inline std::string tool_fixture(const std::string& name)
{
    return test_support::fixtures_dir() + "/helmtool/" + name;
}

class HelmtoolTest : public ::testing::Test {
protected:
    test_support::ScratchDir dir;

    // Runs helmtool in the scratch folder, so messages name relative paths.
    test_support::RunResult helmtool(const std::vector<std::string>& args)
    {
        std::vector<std::string> words{PROGRAM};
        words.insert(words.end(), args.begin(), args.end());
        test_support::RunOptions options;
        options.cwd = dir.path();
        return test_support::run_program(PROGRAM, words, options);
    }

    void put(const std::string& name, const Bytes& bytes)
    {
        test_support::write_file(dir.file(name), bytes);
    }
    void put_fixture(const std::string& name)
    {
        put(name, test_support::read_file(tool_fixture(name)));
    }
    Bytes get(const std::string& name) { return test_support::read_file(dir.file(name)); }

    // The picture of a PNG in the scratch folder, which must be width x height.
    PngPicture png(const std::string& name, std::uint32_t width = FRAME_SIDE,
                   std::uint32_t height = FRAME_SIDE)
    {
        PngPicture picture;
        std::string why;
        std::FILE* file = std::fopen(dir.file(name).c_str(), "rb");
        EXPECT_NE(file, nullptr) << name;
        if (file == nullptr)
            return picture;
        EXPECT_EQ(read_png(file, width, height, picture, why), PngReadResult::ok)
            << name << ": " << why;
        std::fclose(file);
        return picture;
    }

    Helmets helmets_of(const std::string& name)
    {
        Helmets set;
        EXPECT_EQ(read_set(dir.file(name), set), LoadResult::ok) << name;
        return set;
    }
};

inline void expect_ok(const test_support::RunResult& run)
{
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

}  // namespace tool_test
