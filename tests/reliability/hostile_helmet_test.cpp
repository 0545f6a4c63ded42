// Damaged and hostile helmet files, end to end through helmview and helmed:
// every prefix of a 40-frame file over its header and table, the frame
// boundaries and a stride through the frames; counts the readers cannot
// hold; runs that overrun their row; preferences and names files without
// zero bytes. Each run must give its one message and status 1, or work
// where the file is readable, and never end by a signal, hang, show a
// sanitizer report or change the file it read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ostream>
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

enum class Program { viewer, editor };

const char* program_of(Program program)
{
    return program == Program::viewer ? "helmview" : "helmed";
}

void PrintTo(Program program, std::ostream* out)
{
    *out << program_of(program);
}

// The viewer names the file as given, the editor in upper case.
std::string shown_name(Program program, const std::string& file)
{
    if (program == Program::viewer)
        return file;
    std::string upper = file;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Two keys for the viewer's two waits; the editor quits at its first key.
const char* const SCRIPT = "key a\nkey q\n";

enum class Outcome { works, header, bad_format, frame, cannot_open };

// What the second line of the message says the file is.
enum class Why { nothing, empty, cut_short, no_helmet_file, not_a_file };

const char* why_text(Why why)
{
    switch (why) {
    case Why::nothing:
        break;
    case Why::empty:
        return " is empty; helmet files begin with kvpcanim";
    case Why::cut_short:
        return " is cut short inside its header";
    case Why::no_helmet_file:
        return " is no helmet file; helmet files begin with kvpcanim";
    case Why::not_a_file:
        return " is not a regular file";
    }
    return "";
}

std::string message_for(Program program, Outcome outcome, Why why, const std::string& file)
{
    const std::string prefix = std::string(program_of(program)) + ": ";
    // Each line names the file as the first does: the editor opens its
    // files before it turns their names to upper case.
    const std::string name = outcome == Outcome::cannot_open ? file : shown_name(program, file);
    const std::string second = why == Why::nothing ? "" : prefix + name + why_text(why) + "\n";
    switch (outcome) {
    case Outcome::works:
        return "";
    case Outcome::header:
        return prefix + "error reading " + name + " header\n" + second;
    case Outcome::bad_format:
        return prefix + name + ": bad format\n" + second;
    case Outcome::frame:
        return prefix + "error reading " + name + "\n" + second;
    case Outcome::cannot_open:
        return prefix + "cannot open " + file +
               (program == Program::viewer ? " for reading\n" : " for update\n") + second;
    }
    return "";
}

struct Input {
    std::string label;  // for the failure report
    Bytes bytes;
    Outcome outcome;
    Why why = Why::nothing;
    bool pipe = false;  // a named pipe instead of a file, which no program writes to
};

enum class Leaks { checked, not_checked };

// Runs the program on every input, each a file of its own in one folder,
// and checks status, standard error and the file afterwards. Gives the
// number of runs; reports at most a few failures in full. The long tables
// leave out the leak check at exit, which takes a third of each run; the
// short ones keep it.
std::size_t run_table(Program program, const std::vector<Input>& inputs,
                      Leaks leaks = Leaks::checked)
{
    const ScratchDir folder;
    std::vector<Job> jobs;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string file = "in" + std::to_string(i) + ".dat";
        if (inputs[i].pipe)
            mkfifo(folder.file(file).c_str(), 0600);
        else
            test_support::write_file(folder.file(file), inputs[i].bytes);
        files.push_back(file);
        jobs.push_back(hostile::scripted_job(folder.path(), "run" + std::to_string(i),
                                             program_of(program), {file}, SCRIPT));
        if (leaks == Leaks::not_checked)
            jobs.back().env["ASAN_OPTIONS"] = "detect_leaks=0";
    }
    // A run waiting on a pipe would wait for ever: the time limit marks it.
    const std::vector<RunResult> results = batch_run::run_jobs(jobs, 20);

    int reported = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const RunResult& result = results[i];
        const Input& input = inputs[i];
        const std::string expected = message_for(program, input.outcome, input.why, files[i]);
        const int expected_status = input.outcome == Outcome::works ? 0 : 1;
        const std::string trouble = hostile::trouble(result);
        const bool unchanged =
            input.pipe || test_support::read_file(folder.file(files[i])) == input.bytes;
        if (trouble.empty() && result.status == expected_status && result.err == expected &&
            unchanged)
            continue;
        ADD_FAILURE() << program_of(program) << " on " << input.label << ": " << trouble
                      << " status " << result.status << " (want " << expected_status
                      << "), stderr \"" << result.err << "\" (want \"" << expected << "\")"
                      << (unchanged ? "" : ", the file changed");
        if (++reported == 5) {
            ADD_FAILURE() << "further failures not shown";
            break;
        }
    }
    return inputs.size();
}

class CutFile : public ::testing::TestWithParam<Program> {};

// A valid 40-frame file cut at a length: within the header or the table
// the header cannot be read; from the end of the table on a frame cannot,
// also where the cut falls exactly between two frames; only the whole file
// reads.
TEST_P(CutFile, GivesTheMessageOfWhereItEnds)
{
    const std::vector<FrameImage> frames = hostile::pictures(HELMET_COUNT);
    const Bytes whole = hostile::helmet_file(frames);
    constexpr std::size_t TABLE_END = 10 + 14 * HELMET_COUNT;  // 570

    std::set<std::size_t> lengths;
    for (std::size_t length = 0; length <= TABLE_END; ++length)
        lengths.insert(length);
    // Through the first rows of frame 0, run by run.
    for (std::size_t length = TABLE_END; length < TABLE_END + 60; ++length)
        lengths.insert(length);
    // Around the end of every frame, and a stride through the rest.
    std::size_t frame_end = TABLE_END;
    for (const FrameImage& frame : frames) {
        frame_end += hostile::coded(frame).size();
        for (const std::size_t length : {frame_end - 1, frame_end, frame_end + 1})
            if (length <= whole.size())
                lengths.insert(length);
    }
    ASSERT_EQ(frame_end, whole.size());
    for (std::size_t length = TABLE_END; length < whole.size(); length += 997)
        lengths.insert(length);

    std::vector<Input> inputs;
    for (const std::size_t length : lengths) {
        const Outcome outcome = length < TABLE_END      ? Outcome::header
                                : length < whole.size() ? Outcome::frame
                                                        : Outcome::works;
        const Why why = length == 0          ? Why::empty
                        : length < TABLE_END ? Why::cut_short
                                             : Why::nothing;
        inputs.push_back({"the first " + std::to_string(length) + " bytes",
                          hostile::cut(whole, length), outcome, why});
    }
    const std::size_t tried = run_table(GetParam(), inputs, Leaks::not_checked);
    RecordProperty("inputs_tried", static_cast<int>(tried));
    std::printf("%s: %zu cut files tried\n", program_of(GetParam()), tried);
}

// Counts, runs and records a reader must refuse or take as they are.
std::vector<Input> hostile_headers_and_runs()
{
    const std::vector<FrameImage> frames = hostile::pictures(HELMET_COUNT);
    std::vector<Input> inputs;

    auto with_count = [](const Bytes& bytes, std::uint16_t count) {
        return helmet_builder::with_word(bytes, 8, count);
    };
    std::vector<FrameImage> forty_one = frames;
    forty_one.push_back(hostile::picture(40));
    inputs.push_back(
        {"count 41 with 41 whole frames", hostile::helmet_file(forty_one), Outcome::bad_format});
    inputs.push_back({"count 65535 and nothing behind it",
                      hostile::cut(with_count(hostile::helmet_file(frames), 65535), 10),
                      Outcome::bad_format});
    inputs.push_back({"count 65535 in front of 40 frames",
                      with_count(hostile::helmet_file(frames), 65535), Outcome::bad_format});
    inputs.push_back({"count 0", with_count(hostile::helmet_file({hostile::picture(0)}), 0),
                      Outcome::bad_format});

    Bytes upper_magic = hostile::helmet_file({hostile::picture(0)});
    std::copy_n("KVPCANIM", 8, upper_magic.begin());
    inputs.push_back(
        {"the magic in upper case", upper_magic, Outcome::bad_format, Why::no_helmet_file});
    Bytes wrong_tag = hostile::helmet_file({hostile::picture(0)});
    wrong_tag[10] = 0xEF;  // 1775
    inputs.push_back({"first tag 1775", wrong_tag, Outcome::bad_format});
    Bytes cut_wrong_magic = hostile::cut(upper_magic, 20);
    inputs.push_back(
        {"wrong magic in a cut table", cut_wrong_magic, Outcome::header, Why::no_helmet_file});

    // Runs that give more pixels than their row has left.
    const auto literal = [](int pixels) {
        Bytes run = {static_cast<std::uint8_t>(pixels - 1)};
        for (int i = 0; i < pixels; ++i)
            run.push_back(static_cast<std::uint8_t>(40 + i));
        return run;
    };
    const auto repeat = [](int pixels) { return Bytes{static_cast<std::uint8_t>(1 - pixels), 77}; };
    const auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct RowCase {
        const char* label;
        int row;
        Bytes row_bytes;
        Outcome outcome;
    };
    const std::vector<RowCase> rows = {
        {"a literal run of 49 in row 0", 0, literal(49), Outcome::frame},
        {"a literal run of 128 in row 0", 0, literal(128), Outcome::frame},
        {"a repeat run of 49 in the last row", 47, repeat(49), Outcome::frame},
        {"a repeat run of 129 in row 0", 0, repeat(129), Outcome::frame},
        {"one pixel, then a literal run of 48", 3, join(literal(1), literal(48)), Outcome::frame},
        {"47 pixels, then a repeat run of 2", 9, join(repeat(47), repeat(2)), Outcome::frame},
        {"one pixel, then a repeat run of the 47 left", 3, join(literal(1), repeat(47)),
         Outcome::works},
        {"two repeat runs of 24 of one colour", 20, join(repeat(24), repeat(24)), Outcome::works},
    };
    for (const RowCase& row : rows) {
        inputs.push_back(
            {std::string(row.label) + ", one frame",
             hostile::file_of_coded({hostile::plain_frame_with_row(row.row, row.row_bytes)}),
             row.outcome});
    }
    // The same in the last frame of a full file, read after the viewer's
    // page break.
    std::vector<Bytes> coded_frames;
    for (const FrameImage& frame : frames)
        coded_frames.push_back(hostile::coded(frame));
    coded_frames.back() = hostile::plain_frame_with_row(30, join(repeat(40), literal(9)));
    inputs.push_back({"a run overrunning row 30 of frame 39", hostile::file_of_coded(coded_frames),
                      Outcome::frame});

    Bytes trailing = hostile::helmet_file(frames);
    trailing.insert(trailing.end(), 5000, 0x80);  // bytes behind the last frame are never read
    inputs.push_back({"5000 bytes behind the last frame", trailing, Outcome::works});
    Bytes junk_records = hostile::helmet_file(frames);
    for (std::size_t at = 24; at < 570; ++at)
        junk_records[at] = static_cast<std::uint8_t>(at * 13);
    inputs.push_back({"junk in records 1 to 39", junk_records, Outcome::works});
    // Reading a named pipe waits for a writer that never comes.
    inputs.push_back({"a named pipe", {}, Outcome::cannot_open, Why::not_a_file, true});
    return inputs;
}

TEST_P(CutFile, HostileCountsAndRunsGiveTheirMessages)
{
    const std::size_t tried = run_table(GetParam(), hostile_headers_and_runs());
    RecordProperty("inputs_tried", static_cast<int>(tried));
    std::printf("%s: %zu hostile helmet files tried\n", program_of(GetParam()), tried);
}

INSTANTIATE_TEST_SUITE_P(Readers, CutFile, ::testing::Values(Program::viewer, Program::editor),
                         [](const auto& info) { return std::string(program_of(info.param)); });

// ---- the game's preferences file and its names file ----

constexpr int NAME_BYTES = 24;  // one entry of the names file
constexpr std::size_t NAMES_PATH_AT = 1034;
constexpr std::size_t NAMES_FLAG_AT = 1130;
// 32 bytes, the whole field, with no zero byte behind them in the field.
const std::string FULL_PATH = "names-file-of-thirty-two-bytes.b";

// A preferences file whose path field is FULL_PATH; the bytes behind the
// field up to the flag are letters too, so a path read past its field
// would name some other file.
Bytes preferences_with_full_path()
{
    Bytes bytes(1200, 'x');
    std::copy(FULL_PATH.begin(), FULL_PATH.end(), bytes.begin() + NAMES_PATH_AT);
    bytes[NAMES_FLAG_AT] = 1;
    return bytes;
}

// 40 names of 24 letters each, no zero byte anywhere.
Bytes names_without_zero_bytes()
{
    Bytes bytes;
    for (int k = 0; k < HELMET_COUNT; ++k)
        for (int i = 0; i < NAME_BYTES; ++i)
            bytes.push_back(static_cast<std::uint8_t>('A' + (k + i) % 26));
    return bytes;
}

std::string name_of_entry(int k)
{
    const Bytes names = names_without_zero_bytes();
    return std::string(names.begin() + k * NAME_BYTES, names.begin() + (k + 1) * NAME_BYTES);
}

RunResult run_editor(const ScratchDir& folder, const std::string& script)
{
    test_support::write_text(folder.file("run.script"), script);
    test_support::RunOptions options;
    options.cwd = folder.path();
    options.env["HELMET_SCRIPT"] = folder.file("run.script");
    options.timeout_seconds = 20;  // a run that waits on a pipe waits for ever
    return test_support::run_program(hostile::bin("helmed"), {"helmed", "a.dat"}, options);
}

TEST(NamesFile, APathFieldWithoutZeroByteIsTakenWholeAndNoFurther)
{
    ScratchDir folder;
    test_support::write_file(folder.file("a.dat"), hostile::helmet_file({hostile::picture(0)}));
    test_support::write_file(folder.file("RIDEZIR.DAT"), preferences_with_full_path());

    // Without the names file, the message names exactly the 32 bytes.
    RunResult result = run_editor(folder, "key q\n");
    EXPECT_EQ(hostile::trouble(result), "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "helmed: cannot open " + FULL_PATH +
                              " for reading\nhelmed: " + FULL_PATH + " does not exist\n");

    // With it, the names come from it.
    test_support::write_file(folder.file(FULL_PATH), names_without_zero_bytes());
    result = run_editor(folder, "dump first\nkey q\n");
    EXPECT_EQ(hostile::trouble(result), "");
    ASSERT_EQ(result.status, 0) << result.err;
    test_support::ScreenDump dump;
    std::string why;
    ASSERT_TRUE(test_support::read_dump(folder.file("first"), dump, &why)) << why;
    EXPECT_EQ(dump.text[0].substr(0, 27), " 1 " + name_of_entry(0));
}

// Every name fills its 24 bytes: the title shows all 24 and nothing of the
// next entry, also for the last entry, behind which nothing follows.
TEST(NamesFile, NamesWithoutZeroBytesAreShownWholeAndAlone)
{
    ScratchDir folder;
    test_support::write_file(folder.file("a.dat"), hostile::helmet_file({hostile::picture(0)}));
    Bytes preferences(1131, 0);
    const std::string path = "names.bin";
    std::copy(path.begin(), path.end(), preferences.begin() + NAMES_PATH_AT);
    preferences[NAMES_FLAG_AT] = 1;
    test_support::write_file(folder.file("RIDEZIR.DAT"), preferences);
    test_support::write_file(folder.file("names.bin"), names_without_zero_bytes());

    std::string script = "dump first\n";
    for (int k = 1; k < HELMET_COUNT; ++k)
        script += "key +\n";
    script += "dump last\nkey q\n";
    const RunResult result = run_editor(folder, script);
    EXPECT_EQ(hostile::trouble(result), "");
    ASSERT_EQ(result.status, 0) << result.err;

    for (const auto& [dump_name, title] : {std::pair{"first", " 1 " + name_of_entry(0)},
                                           std::pair{"last", "40 " + name_of_entry(39)}}) {
        test_support::ScreenDump dump;
        std::string why;
        ASSERT_TRUE(test_support::read_dump(folder.file(dump_name), dump, &why)) << why;
        EXPECT_EQ(dump.text[0].substr(0, 28), title + " ") << dump_name;
    }
}

// A preferences file that is a named pipe counts as one that cannot be
// opened: no message, and blank names.
TEST(NamesFile, APreferencesFileThatIsAPipeCountsAsMissing)
{
    ScratchDir folder;
    test_support::write_file(folder.file("a.dat"), hostile::helmet_file({hostile::picture(0)}));
    ASSERT_EQ(mkfifo(folder.file("RIDEZIR.DAT").c_str(), 0600), 0);
    const RunResult result = run_editor(folder, "dump first\nkey q\n");
    EXPECT_EQ(hostile::trouble(result), "");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    test_support::ScreenDump dump;
    std::string why;
    ASSERT_TRUE(test_support::read_dump(folder.file("first"), dump, &why)) << why;
    EXPECT_EQ(dump.text[0].substr(0, 27), " 1" + std::string(25, ' '));
}

// A names file that is a named pipe cannot be opened.
TEST(NamesFile, ANamesFileThatIsAPipeCannotBeOpened)
{
    ScratchDir folder;
    test_support::write_file(folder.file("a.dat"), hostile::helmet_file({hostile::picture(0)}));
    Bytes preferences(1131, 0);
    const std::string path = "names.pipe";
    std::copy(path.begin(), path.end(), preferences.begin() + NAMES_PATH_AT);
    preferences[NAMES_FLAG_AT] = 1;
    test_support::write_file(folder.file("RIDEZIR.DAT"), preferences);
    ASSERT_EQ(mkfifo(folder.file(path).c_str(), 0600), 0);
    const RunResult result = run_editor(folder, "key q\n");
    EXPECT_EQ(hostile::trouble(result), "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.err,
        "helmed: cannot open names.pipe for reading\nhelmed: names.pipe is not a regular file\n");
}

}  // namespace
