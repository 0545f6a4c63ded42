// Damaged and hostile PCX pictures, end to end through pcxhelm: a valid
// picture cut at every length, and headers with sizes and plane counts no
// picture of this kind has. Each run gives its one message and status 1,
// or converts; none ends by a signal, hangs, shows a sanitizer report,
// leaves a temporary file or touches an existing output it failed to
// replace.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "batch_run.h"
#include "hostile_files.h"
#include "test_support.h"

namespace {

using batch_run::Job;
using hostile::Bytes;
using test_support::RunResult;
using test_support::ScratchDir;

const std::string READ_FAILED = "PCX read failed\n";
const std::string PALETTE_FAILED = "Palette read failed\n";
const std::string NOT_8_BIT = "PCX file must be 8-bit\n";
const std::string NOT_48 = "PCX file must be 48x48 pixels\n";
const Bytes OLD_OUTPUT = {'o', 'l', 'd', ' ', 'o', 'u', 't', 'p', 'u', 't'};

struct Input {
    std::string label;
    Bytes bytes;
    std::string message;  // empty: converts
};

// The output is a one-frame helmet file as the converter writes it: count
// 1, its record, and 48 coded rows of 48 pixels that end with the file.
std::string check_one_frame_file(const Bytes& bytes)
{
    if (bytes.size() < 24 + 96)
        return "too short: " + std::to_string(bytes.size()) + " bytes";
    if (!std::equal(ANIM_MAGIC.begin(), ANIM_MAGIC.end(), bytes.begin()))
        return "no magic";
    const auto word = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    if (word(8) != 1 || word(10) != FRAME_TAG || word(12) != 24 || word(16) != 2304 ||
        word(20) != 48 || word(22) != 48)
        return "not the converter's header";
    std::size_t at = 24;
    for (int row = 0; row < FRAME_SIDE; ++row) {
        int pixels = 0;
        while (pixels < FRAME_SIDE) {
            if (at >= bytes.size())
                return "the frame ends in row " + std::to_string(row);
            const auto header = static_cast<std::int8_t>(bytes[at]);
            pixels += header >= 0 ? header + 1 : 1 - header;
            at += header >= 0 ? static_cast<std::size_t>(header) + 2 : 2;
        }
        if (pixels != FRAME_SIDE)
            return "row " + std::to_string(row) + " overruns";
    }
    return at == bytes.size() ? "" : "bytes behind the frame";
}

// Runs pcxhelm on every input, writing out<i>.dat over an existing file,
// and checks what it printed and what the output holds. Gives the number
// of runs. A converted output must equal expected_output when that is
// given.
std::size_t run_table(const std::vector<Input>& inputs, const Bytes& expected_output = {})
{
    const ScratchDir folder;
    std::vector<Job> jobs;
    std::set<std::string> names;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string picture = "in" + std::to_string(i) + ".pcx";
        const std::string output = "out" + std::to_string(i) + ".dat";
        test_support::write_file(folder.file(picture), inputs[i].bytes);
        test_support::write_file(folder.file(output), OLD_OUTPUT);
        names.insert(picture);
        names.insert(output);
        Job job;
        job.program = hostile::bin("pcxhelm");
        job.args = {"pcxhelm", picture, output};
        job.cwd = folder.path();
        jobs.push_back(job);
    }
    const std::vector<RunResult> results = batch_run::run_jobs(jobs);

    int reported = 0;
    for (std::size_t i = 0; i < inputs.size() && reported < 5; ++i) {
        const RunResult& result = results[i];
        const Input& input = inputs[i];
        const Bytes output =
            test_support::read_file(folder.file("out" + std::to_string(i) + ".dat"));
        const bool converts = input.message.empty();
        std::string output_fault;
        if (!converts && output != OLD_OUTPUT)
            output_fault = "the old output changed";
        if (converts) {
            output_fault = check_one_frame_file(output);
            if (output_fault.empty() && !expected_output.empty() && output != expected_output)
                output_fault = "not the picture converted whole";
        }
        const std::string trouble = hostile::trouble(result);
        if (trouble.empty() && result.status == (converts ? 0 : 1) && result.err == input.message &&
            output_fault.empty())
            continue;
        ADD_FAILURE() << "pcxhelm on " << input.label << ": " << trouble << " status "
                      << result.status << ", stderr \"" << result.err << "\" (want \""
                      << input.message << "\") " << output_fault;
        ++reported;
    }
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, names) << "files other than the inputs and outputs in the folder";
    return inputs.size();
}

TEST(HostilePcx, ACutAtAnyLengthGivesTheMessageOfWhereItEnds)
{
    const Bytes whole = hostile::pcx_file();
    const std::size_t data_end = 128 + hostile::pcx_picture_data().size();
    ASSERT_EQ(whole.size(), data_end + 769);

    // Every length through the header, the picture data and the first
    // palette bytes; within the palette, which is read as one block, every
    // 16th and the last few.
    std::set<std::size_t> lengths;
    for (std::size_t length = 0; length <= data_end + 20; ++length)
        lengths.insert(length);
    for (std::size_t length = data_end; length < whole.size(); length += 16)
        lengths.insert(length);
    for (std::size_t length = whole.size() - 3; length <= whole.size(); ++length)
        lengths.insert(length);

    std::vector<Input> inputs;
    for (const std::size_t length : lengths) {
        // The empty file, the first input, is in0.pcx; the second line says
        // what it is. Every longer cut begins as a PCX picture does.
        const std::string message = length == 0 ? READ_FAILED + "pcxhelm: in0.pcx is empty\n"
                                    : length < data_end     ? READ_FAILED
                                    : length < whole.size() ? PALETTE_FAILED
                                                            : "";
        inputs.push_back({"the first " + std::to_string(length) + " bytes",
                          hostile::cut(whole, length), message});
    }

    // The picture converted whole is the reference for the one that works.
    const ScratchDir folder;
    test_support::write_file(folder.file("whole.pcx"), whole);
    const RunResult reference = test_support::run_program(
        hostile::bin("pcxhelm"), {"pcxhelm", folder.file("whole.pcx"), folder.file("whole.dat")});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const Bytes converted = test_support::read_file(folder.file("whole.dat"));
    ASSERT_EQ(check_one_frame_file(converted), "");

    const std::size_t tried = run_table(inputs, converted);
    RecordProperty("inputs_tried", static_cast<int>(tried));
    std::printf("pcxhelm: %zu cut PCX files tried\n", tried);
}

TEST(HostilePcx, SizesAndPlaneCountsNoSuchPictureHasAreRefused)
{
    struct HeaderCase {
        const char* label;
        hostile::PcxFields fields;
        std::string message;
    };
    const std::vector<HeaderCase> cases = {
        {"y_max 65535 (height 0)", {.y_max = 65535}, NOT_48},
        {"y_max 60000", {.y_max = 60000}, NOT_48},
        {"y_min above y_max", {.y_min = 48, .y_max = 47}, NOT_48},
        {"y_min 65535, y_max 46: 48 lines in 16 bits", {.y_min = 65535, .y_max = 46}, ""},
        {"y_min 100, y_max 147", {.y_min = 100, .y_max = 147}, ""},
        {"bytes_per_line 0", {.bytes_per_line = 0}, NOT_48},
        {"bytes_per_line 65535", {.bytes_per_line = 65535}, NOT_48},
        {"bytes_per_line 49", {.bytes_per_line = 49}, NOT_48},
        {"planes 0xFF", {.planes = 0xFF}, NOT_8_BIT},
        {"planes 0", {.planes = 0}, NOT_8_BIT},
        {"planes 0x80", {.planes = 0x80}, NOT_8_BIT},
        {"planes 0xFF and bytes_per_line 65535",
         {.planes = 0xFF, .bytes_per_line = 65535},
         NOT_8_BIT},
        {"planes 3, y_max 65535", {.planes = 3, .y_max = 65535}, NOT_8_BIT},
    };
    // Each header whole, cut inside the header, cut right behind it and cut
    // inside the picture data: the header's own test comes before any
    // picture byte is needed.
    std::vector<Input> inputs;
    for (const HeaderCase& c : cases) {
        const Bytes whole = hostile::pcx_file(c.fields);
        inputs.push_back({std::string(c.label) + ", whole", whole, c.message});
        inputs.push_back(
            {std::string(c.label) + ", 127 bytes", hostile::cut(whole, 127), READ_FAILED});
        inputs.push_back({std::string(c.label) + ", 128 bytes", hostile::cut(whole, 128),
                          c.message.empty() ? READ_FAILED : c.message});
        inputs.push_back({std::string(c.label) + ", 300 bytes", hostile::cut(whole, 300),
                          c.message.empty() ? READ_FAILED : c.message});
    }
    // A last run longer than the last line: its rest is dropped and the
    // palette follows its value byte.
    Bytes long_last_run = hostile::pcx_header();
    for (int line = 0; line < 47; ++line)
        long_last_run.insert(long_last_run.end(), {0xF0, 3});
    long_last_run.insert(long_last_run.end(), {0xF9, 5});  // 57 of 5, 48 taken
    const Bytes tail = hostile::pcx_palette_tail();
    long_last_run.insert(long_last_run.end(), tail.begin(), tail.end());
    inputs.push_back({"a last run of 57", long_last_run, ""});
    // Runs of count 0 only: they give no pixel, and the data ends.
    Bytes empty_runs = hostile::pcx_header();
    for (int i = 0; i < 2000; ++i)
        empty_runs.insert(empty_runs.end(), {0xC0, 1});
    inputs.push_back({"2000 runs of count 0", empty_runs, READ_FAILED});

    const std::size_t tried = run_table(inputs);
    RecordProperty("inputs_tried", static_cast<int>(tried));
    std::printf("pcxhelm: %zu hostile PCX headers tried\n", tried);
}

}  // namespace
