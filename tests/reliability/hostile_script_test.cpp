// Hostile scripts for the script driver, end to end through helmed and
// helmview: numbers at the top of their range, waits of years, files that
// never end. Each run ends by itself with its status and message (2 for a
// script the driver refuses), never by a signal, a hang or a sanitizer
// report.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "batch_run.h"
#include "hostile_files.h"
#include "test_support.h"

namespace {

using test_support::RunResult;
using test_support::ScratchDir;

std::string repeated(const std::string& part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

struct ScriptCase {
    const char* name;
    const char* program;
    std::string script;       // the script's text, or
    const char* script_path;  // a file to use as the script instead
    int status;
    std::string err;  // after "PROGRAM: "; "SCRIPT" stands for the script's path
};

void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(HostileScript, EndsByItselfWithItsStatusAndMessage)
{
    const ScriptCase& c = GetParam();
    const ScratchDir folder;
    test_support::write_file(folder.file("HELMETS.DAT"),
                             hostile::helmet_file(hostile::pictures(40)));
    batch_run::Job job =
        hostile::scripted_job(folder.path(), "run", c.program, {"HELMETS.DAT"}, c.script);
    if (c.script_path != nullptr)
        job.env["HELMET_SCRIPT"] = c.script_path;
    const RunResult r = batch_run::run_jobs({job})[0];

    std::string err = c.err;
    if (const std::size_t at = err.find("SCRIPT"); at != std::string::npos)
        err.replace(at, 6, job.env["HELMET_SCRIPT"]);
    EXPECT_EQ(hostile::trouble(r), "");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, err.empty() ? "" : std::string(c.program) + ": " + err);
}

// The editor's quit dialog after a change waits in read_key; 33 waits of
// 4,294,967,295 ticks before its answer put the clock some 250 years on,
// and the editor goes on reading the tick count after a No.
const std::string DIALOG_AFTER_YEARS =
    "click left 260 9\nkey q\n" + repeated("wait 4294967295; ", 33) + "\nkey n\nkey q\nkey y\n";

INSTANTIATE_TEST_SUITE_P(
    Scripts, HostileScript,
    ::testing::Values(
        ScriptCase{"EditorDialogAfterYears", "helmed", DIALOG_AFTER_YEARS, nullptr, 0, ""},
        // Polled through by the editor: the clock jumps ahead.
        ScriptCase{"EditorPollsThroughALongWait", "helmed", "wait 4294967295\nkey q\n", nullptr, 0,
                   ""},
        ScriptCase{"ViewerWaitsYears", "helmview",
                   repeated("wait 4294967295\n", 33) + "key a\nkey b\n", nullptr, 0, ""},
        ScriptCase{"EditorOnAnEndlessScript", "helmed", "", "/dev/zero", 2,
                   "script SCRIPT is larger than 16 MiB\n"},
        ScriptCase{"ViewerOnAnEndlessScript", "helmview", "", "/dev/zero", 2,
                   "script SCRIPT is larger than 16 MiB\n"},
        ScriptCase{"WaitPastItsRange", "helmed", "key q\nwait 4294967296\n", nullptr, 2,
                   "SCRIPT:2: wait needs a tick count 0..4294967295\n"},
        ScriptCase{"LineOfMoreThanAMebibyte", "helmview",
                   "type " + std::string(1 << 20, 'x') + "\n", nullptr, 2,
                   "SCRIPT:1: line longer than 1 MiB\n"}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

}  // namespace
