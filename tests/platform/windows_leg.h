// What the Windows leg's own tests share: whether there are Windows
// programs to test, and how to start one that is not in bin_dir().
#pragma once

#include <string>
#include <vector>

#include "test_support.h"

namespace windows_leg {

// Why a test of the Windows programs cannot run, or empty when it can.
inline std::string skip_reason()
{
    if (!test_support::target_is_windows())
        return "the programs under test are no Windows programs";
    if (test_support::runner_words().empty())
        return "needs the runner that starts Windows programs (scripts/wine-run.sh)";
    return "";
}

// Runs a Windows program that is not in bin_dir() through the runner.
inline test_support::RunResult run(const std::string& exe, const std::vector<std::string>& args,
                                   const test_support::RunOptions& options)
{
    std::vector<std::string> words = test_support::runner_words();
    words.push_back(exe);
    words.insert(words.end(), args.begin(), args.end());
    return test_support::run_program(words[0], words, options);
}

}  // namespace windows_leg
