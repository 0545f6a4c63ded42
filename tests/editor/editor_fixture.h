// A scratch folder that is the current folder for the test (start-up looks
// for the preferences file there), and the editor's state started on files
// in it the way the command line names them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "helmet_files.h"
#include "test_support.h"
#include "test_system.h"

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_folder = std::filesystem::current_path();
        std::filesystem::current_path(scratch.path());
    }
    void TearDown() override { std::filesystem::current_path(old_folder); }

    // start_up on the words after the program name "helmed".
    void start(std::vector<std::string> files)
    {
        words = {"helmed"};
        words.insert(words.end(), files.begin(), files.end());
        argv.clear();
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        start_up(state, static_cast<int>(words.size()), argv.data());
    }

    // The helmets as they stand in memory.
    std::vector<FrameImage> helmets() const
    {
        std::vector<FrameImage> images;
        for (const auto& helmet : *state.helmets)
            images.push_back(helmet);
        return images;
    }

    // The names in a folder (the scratch folder by default).
    static std::set<std::string> entries(const std::string& folder = ".")
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    static std::uint64_t inode_of(const std::string& path)
    {
        return test_support::file_identity(path);
    }

    test_support::ScratchDir scratch;
    std::filesystem::path old_folder;
    std::vector<std::string> words;
    std::vector<char*> argv;
    EditorState state;
};
