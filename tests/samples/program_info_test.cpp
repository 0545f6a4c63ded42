// The --help and --version answers shared by the three programs.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/program_info.h"

namespace {

const char* const HELP = "usage: helmed dat-file [ dat-file ]\nEdits helmets.\n";

// The answer to --version, with the version this build was made with.
std::string version_line(const std::string& program)
{
    return program + " (helmet toolset) " + TOOLSET_VERSION + "\n";
}

struct InfoCase {
    const char* label;
    std::vector<std::string> args;  // argv, program name first
    const char* help;
    bool answered;
    std::string out;
};

void PrintTo(const InfoCase& c, std::ostream* os)
{
    *os << c.label;
}

class AnswerInfoOption : public ::testing::TestWithParam<InfoCase> {};

TEST_P(AnswerInfoOption, AnswersOnlyALoneOption)
{
    const InfoCase& c = GetParam();
    std::vector<std::string> storage = c.args;
    std::vector<char*> argv;
    for (std::string& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    ::testing::internal::CaptureStdout();
    const bool answered = answer_info_option(static_cast<int>(storage.size()), argv.data(), c.help);
    const std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(answered, c.answered);
    EXPECT_EQ(out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerInfoOption,
    ::testing::Values(
        InfoCase{"help", {"helmed", "--help"}, HELP, true, HELP},
        InfoCase{"help_gets_final_newline", {"pcxhelm", "--help"}, "usage: x", true, "usage: x\n"},
        InfoCase{"version", {"helmview", "--version"}, HELP, true, version_line("helmview")},
        InfoCase{"version_drops_folders",
                 {"./build/bin/pcxhelm", "--version"},
                 HELP,
                 true,
                 version_line("pcxhelm")},
        // Ordinary command lines go on to the program's own checks.
        InfoCase{"no_arguments", {"helmed"}, HELP, false, ""},
        InfoCase{"file_argument", {"helmed", "HELMETS.DAT"}, HELP, false, ""},
        InfoCase{"help_with_file", {"helmed", "--help", "A.DAT"}, HELP, false, ""},
        InfoCase{"file_then_version", {"helmed", "A.DAT", "--version"}, HELP, false, ""},
        InfoCase{"short_form_is_a_file_name", {"helmed", "-h"}, HELP, false, ""},
        InfoCase{"case_matters", {"helmed", "--HELP"}, HELP, false, ""},
        InfoCase{"prefix_is_not_enough", {"helmed", "--help=all"}, HELP, false, ""}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.label); });

}  // namespace
