// The frame codec's speed and what reading a helmet file costs beside it,
// as ns per frame over the 40 sample helmets in turn (never one frame over
// and over: the branch predictor would learn it), each as a ratio to a
// floor measured in the same run. Run: make bench, or
// build-release/bin/codec_bench with Google Benchmark's own flags (which
// come after the defaults below).
//
//   memcpy         copy each decoded helmet into one picture: the floor of
//                  the codec's figures
//   decode_frame   each coded frame of the file into one picture
//   encode_frame   each decoded helmet into one coded buffer
//   read           the sample file read as the programs read it
//                  (read_helmet_set on the open file: one read of it whole,
//                  the header, then every frame decoded), per frame; its
//                  floor is decode_frame, the part of it no reader can skip
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/frame_codec.h"
#include "common/helmet_set.h"

namespace {

// Every buffer of the benchmarks starts on a cache line: where a buffer
// starts changes the speed of memcpy and of the codec, and the heap and the
// stack put them elsewhere from one build or run of the program to the next.
template <typename Buffer>
struct alignas(64) OnCacheLine : Buffer {};

struct Samples {
    std::FILE* file = nullptr;                         // open for the reading benchmark
    std::unique_ptr<OnCacheLine<FileBytes>> bytes;     // the file as read_helmet_set read it
    std::vector<std::span<const std::uint8_t>> coded;  // each frame's coded bytes in it
    std::vector<OnCacheLine<FrameImage>> images;
};

[[noreturn]] void cannot_read()
{
    std::fprintf(stderr, "codec_bench: cannot read %s\n", HELMET_SAMPLES_DAT);
    std::exit(1);
}

// The sample helmets, read as the programs read them; ends the program when
// the file does not read.
const Samples& samples()
{
    static const Samples loaded = [] {
        Samples s;
        s.file = std::fopen(HELMET_SAMPLES_DAT, "rb");
        s.bytes = std::make_unique<OnCacheLine<FileBytes>>();
        if (s.file == nullptr)
            cannot_read();
        AnimHeader header;
        FrameTable table{};
        FrameReader reader;
        LoadResult result = start_frames(reader, s.file, *s.bytes, header, table);
        FrameImage image{};
        while (result == LoadResult::ok && frames_left(reader)) {
            const std::size_t start = reader.next_frame;
            result = read_next_frame(reader, image);
            s.coded.push_back(reader.file.subspan(start, reader.next_frame - start));
            s.images.emplace_back();
            static_cast<FrameImage&>(s.images.back()) = image;
        }
        if (result != LoadResult::ok)
            cannot_read();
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

void decode(benchmark::State& state)
{
    const Samples& s = samples();
    alignas(64) FrameImage out{};
    for (auto _ : state)
        for (const std::span<const std::uint8_t> coded : s.coded) {
            benchmark::DoNotOptimize(decode_frame(coded, out));
            benchmark::ClobberMemory();
        }
    count_frames(state);
}

void encode(benchmark::State& state)
{
    const Samples& s = samples();
    alignas(64) CodedBuffer coded{};
    for (auto _ : state)
        for (const FrameImage& image : s.images) {
            benchmark::DoNotOptimize(encode_frame(image, coded));
            benchmark::ClobberMemory();
        }
    count_frames(state);
}

void read(benchmark::State& state)
{
    const Samples& s = samples();
    const auto helmets = std::make_unique<HelmetSet>();
    const auto bytes = std::make_unique<OnCacheLine<FileBytes>>();
    AnimHeader header;
    FrameTable table{};
    for (auto _ : state) {
        if (read_helmet_set(s.file, header, table, *helmets, *bytes) != LoadResult::ok)
            cannot_read();
        benchmark::ClobberMemory();
    }
    count_frames(state);
}

BENCHMARK(copy);
BENCHMARK(decode);
BENCHMARK(encode);
BENCHMARK(read);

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

// A line of the table: a benchmark, what it measures, the benchmark it is
// a ratio to and the target, if any.
struct Line {
    const char* name;
    const char* what;
    const char* floor;
    const char* floor_name;
    const char* goal;
};

const Line LINES[] = {
    {"decode", "decode_frame", "copy", "memcpy", ""},
    {"encode", "encode_frame", "copy", "memcpy", ""},
    {"read", "reading a helmet file's frames", "decode", "decoding", "target <= 2 x"},
};

void print_ratios(const MedianReporter& reporter, std::size_t frames)
{
    const auto& times = reporter.ns_per_frame;
    std::printf("\ncodec: ns per frame over the %zu sample helmets in turn, medians of %lld runs\n",
                frames, static_cast<long long>(reporter.runs_per_median));
    if (times.count("copy") != 0)
        std::printf("    %-32s %8.1f ns\n", "memcpy of 2,304 bytes", times.at("copy"));
    for (const Line& line : LINES) {
        if (times.count(line.name) == 0)
            continue;
        std::printf("    %-32s %8.1f ns", line.what, times.at(line.name));
        if (times.count(line.floor) != 0)
            std::printf(" %6.2f x %-8s %s", times.at(line.name) / times.at(line.floor),
                        line.floor_name, line.goal);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Defaults first, so that flags given on the command line win: medians
    // of several short runs, each benchmark's runs interleaved with the
    // others', so that a slow moment of the machine falls on all alike.
    std::vector<char*> args = {argv[0]};
    std::string defaults[] = {"--benchmark_repetitions=15", "--benchmark_min_time=0.1",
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
