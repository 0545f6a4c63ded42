// The frame codec's speed, as ns per frame over the 40 sample helmets in
// turn (never one frame over and over: the branch predictor would learn it),
// and as a ratio to the floor measured in the same run, memcpy of the same
// 2,304 bytes a frame. Run: make bench, or build-release/bin/codec_bench
// with Google Benchmark's own flags (which come after the defaults below).
//
//   memcpy            copy each decoded helmet into one picture
//   walk headers      follow each coded frame's run headers one after the
//                     other, and nothing else: the least a decoder of bytes
//                     from anywhere has to do; and the same for the two
//                     halves of the picture side by side, as the decoder of
//                     checked frames goes
//   decode_frame      the decoder for bytes from anywhere, and the one for
//                     frames that read_coded_frame has checked
//   visit runs        the encoder's search for each row's runs and a step
//                     to each run, writing nothing: the least an encoder
//                     that goes run by run has to do
//   encode_frame      each decoded helmet into one coded buffer, with the
//                     processor's search for runs and with the plain C++ one
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/frame_codec.h"
#include "common/frame_scan.h"

namespace {

// Every buffer of the benchmarks starts on a cache line: where a buffer
// starts changes the speed of memcpy and of the codec, and the heap and the
// stack put them elsewhere from one build or run of the program to the next.
template <typename Buffer>
struct alignas(64) OnCacheLine : Buffer {};

struct Samples {
    std::vector<OnCacheLine<CheckedFrame>> checked;
    std::vector<OnCacheLine<CodedBuffer>> coded;  // the same bytes, unchecked
    std::vector<std::size_t> lower_half;          // where row 24 begins in each
    std::vector<OnCacheLine<FrameImage>> images;
};

// The offset behind the first rows of a well-formed coded frame.
std::size_t offset_of_row(const CodedBuffer& coded, int rows)
{
    std::size_t in = 0;
    for (int pixels = 0; pixels < rows * FRAME_SIDE;) {
        const auto header = static_cast<std::int8_t>(coded[in]);
        in += header >= 0 ? static_cast<std::size_t>(header) + 2 : 2;
        pixels += header >= 0 ? header + 1 : 1 - header;
    }
    return in;
}

// The sample helmets, read as the programs read them; ends the program when
// the file does not read.
const Samples& samples()
{
    static const Samples loaded = [] {
        Samples s;
        std::FILE* file = std::fopen(HELMET_SAMPLES_DAT, "rb");
        AnimHeader header;
        FrameTable table{};
        if (file == nullptr || read_anim_header(file, header, table) != HeaderResult::ok) {
            std::fprintf(stderr, "codec_bench: cannot read %s\n", HELMET_SAMPLES_DAT);
            std::exit(1);
        }
        s.checked.resize(header.frame_count);
        s.coded.resize(header.frame_count);
        s.images.resize(header.frame_count);
        for (int i = 0; i < header.frame_count; ++i) {
            if (read_coded_frame(file, s.checked[i]) != FrameReadResult::ok) {
                std::fprintf(stderr, "codec_bench: cannot read %s\n", HELMET_SAMPLES_DAT);
                std::exit(1);
            }
            static_cast<CodedBuffer&>(s.coded[i]) = s.checked[i].bytes();
            s.lower_half.push_back(offset_of_row(s.coded[i], FRAME_SIDE / 2));
            decode_frame(s.coded[i], s.images[i]);
        }
        std::fclose(file);
        return s;
    }();
    return loaded;
}

// One iteration handles every sample once; the figures are per frame.
void count_frames(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(samples().images.size()));
}

void copy(benchmark::State& state)
{
    const Samples& s = samples();
    alignas(64) FrameImage out{};
    for (auto _ : state)
        for (const FrameImage& image : s.images) {
            std::memcpy(out.data(), image.data(), FRAME_BYTES);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    count_frames(state);
}

// The run headers' chain alone: each header says where the next one is.
std::size_t walk_headers(const CodedBuffer& coded)
{
    std::size_t in = 0;
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int filled = 0; filled < FRAME_SIDE;) {
            const auto header = static_cast<std::int8_t>(coded[in]);
            in += header >= 0 ? static_cast<std::size_t>(header) + 2 : 2;
            filled += header >= 0 ? header + 1 : 1 - header;
        }
    return in;
}

void walk(benchmark::State& state)
{
    const Samples& s = samples();
    for (auto _ : state)
        for (const CodedBuffer& coded : s.coded)
            benchmark::DoNotOptimize(walk_headers(coded));
    count_frames(state);
}

// The same chain in the two halves of the picture at once.
std::size_t walk_halves(const CodedBuffer& coded, std::size_t lower_half)
{
    constexpr int HALF = FRAME_BYTES / 2;
    std::size_t upper = 0;
    std::size_t lower = lower_half;
    int upper_pixels = 0;
    int lower_pixels = 0;
    auto step = [&coded](std::size_t& in, int& pixels) {
        const auto header = static_cast<std::int8_t>(coded[in]);
        in += header >= 0 ? static_cast<std::size_t>(header) + 2 : 2;
        pixels += header >= 0 ? header + 1 : 1 - header;
    };
    while (upper_pixels < HALF && lower_pixels < HALF) {
        step(upper, upper_pixels);
        step(lower, lower_pixels);
    }
    while (upper_pixels < HALF)
        step(upper, upper_pixels);
    while (lower_pixels < HALF)
        step(lower, lower_pixels);
    return upper + lower;
}

void walk_two(benchmark::State& state)
{
    const Samples& s = samples();
    for (auto _ : state)
        for (std::size_t i = 0; i < s.coded.size(); ++i)
            benchmark::DoNotOptimize(walk_halves(s.coded[i], s.lower_half[i]));
    count_frames(state);
}

void decode_any(benchmark::State& state)
{
    const Samples& s = samples();
    alignas(64) FrameImage out{};
    for (auto _ : state)
        for (const CodedBuffer& coded : s.coded) {
            benchmark::DoNotOptimize(decode_frame(coded, out));
            benchmark::ClobberMemory();
        }
    count_frames(state);
}

void decode_checked(benchmark::State& state)
{
    const Samples& s = samples();
    alignas(64) FrameImage out{};
    for (auto _ : state)
        for (const CheckedFrame& frame : s.checked) {
            benchmark::DoNotOptimize(decode_frame(frame, out));
            benchmark::ClobberMemory();
        }
    count_frames(state);
}

// The start of every run, found as encode_frame finds it.
std::uint64_t visit_runs(const FrameImage& image)
{
    RowPairs pairs;
    find_equal_pairs(image, pairs);
    std::uint64_t sum = 0;
    for (const std::uint64_t row_pairs : pairs)
        for (std::uint64_t starts = run_starts(row_pairs); starts != 0; starts &= starts - 1)
            sum += static_cast<std::uint64_t>(std::countr_zero(starts));
    return sum;
}

void visit(benchmark::State& state)
{
    const Samples& s = samples();
    for (auto _ : state)
        for (const FrameImage& image : s.images)
            benchmark::DoNotOptimize(visit_runs(image));
    count_frames(state);
}

template <std::uint16_t (*ENCODE)(const FrameImage&, CodedBuffer&)>
void encode(benchmark::State& state)
{
    const Samples& s = samples();
    alignas(64) CodedBuffer coded{};
    for (auto _ : state)
        for (const FrameImage& image : s.images) {
            benchmark::DoNotOptimize(ENCODE(image, coded));
            benchmark::ClobberMemory();
        }
    count_frames(state);
}

BENCHMARK(copy);
BENCHMARK(walk);
BENCHMARK(walk_two);
BENCHMARK(decode_any);
BENCHMARK(decode_checked);
BENCHMARK(visit);
BENCHMARK(encode<encode_frame>)->Name("encode");
BENCHMARK(encode<encode_frame_portable>)->Name("encode_portable");

// Keeps each benchmark's median CPU time per frame, and how many runs it is
// the median of, for the table at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns_per_frame;
    std::int64_t runs_per_median = 1;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median ||
                (run.run_type != Run::RT_Aggregate && !ns_per_frame.count(run.run_name.str())))
                ns_per_frame[run.run_name.str()] =
                    run.GetAdjustedCPUTime() / static_cast<double>(samples().images.size());
            if (median)
                runs_per_median = run.repetitions;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The table: a heading (name empty) or a benchmark with what it measures
// and the target or floor it stands for.
struct Line {
    const char* name;
    const char* what;
    const char* goal;
};

const Line LINES[] = {
    {"", "decode", ""},
    {"walk", "walking the run headers alone", "floor"},
    {"walk_two", "the same, two halves side by side", "floor of the checked decoder"},
    {"decode_checked", "decode_frame, checked frame", "target <= 12 x"},
    {"decode_any", "decode_frame, bytes from anywhere", ""},
    {"", "encode", ""},
    {"visit", "visiting each row's runs alone", "floor of a run-by-run encoder"},
    {"encode", "encode_frame", "target <= 10 x"},
    {"encode_portable", "encode_frame, plain C++ search", ""},
};

void print_ratios(const MedianReporter& reporter, std::size_t frames)
{
    const auto copy = reporter.ns_per_frame.find("copy");
    if (copy == reporter.ns_per_frame.end())
        return;  // memcpy was filtered out: no ratios
    std::printf(
        "\ncodec: ns per frame over the %zu sample helmets in turn, medians of %lld runs,\n"
        "and each as a ratio to memcpy of 2,304 bytes: %.1f ns\n",
        frames, static_cast<long long>(reporter.runs_per_median), copy->second);
    for (const Line& line : LINES) {
        if (line.name[0] == '\0') {
            std::printf("  %s\n", line.what);
            continue;
        }
        const auto found = reporter.ns_per_frame.find(line.name);
        if (found != reporter.ns_per_frame.end())
            std::printf("    %-36s %8.1f ns %6.1f x   %s\n", line.what, found->second,
                        found->second / copy->second, line.goal);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Defaults first, so that flags given on the command line win: medians
    // of several short runs, each benchmark's runs interleaved with the
    // others', so that a slow moment of the machine falls on all alike.
    std::vector<char*> args = {argv[0]};
    std::string defaults[] = {"--benchmark_repetitions=9", "--benchmark_min_time=0.2",
                              "--benchmark_report_aggregates_only=true",
                              "--benchmark_enable_random_interleaving=true"};
    for (std::string& flag : defaults)
        args.push_back(flag.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_ratios(reporter, samples().images.size());
    benchmark::Shutdown();
    return 0;
}
