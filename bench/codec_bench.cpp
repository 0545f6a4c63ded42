// Encode and decode speed of three kinds of frame, against memcpy of the
// same 2,304 bytes for scale. Run: make bench.
#include <benchmark/benchmark.h>

#include <cstring>

#include "common/frame_codec.h"

namespace {

FrameImage one_colour()
{
    FrameImage image{};
    image.fill(220);
    return image;
}

// Rows of 1, 2, 2: the longest coding, 64 bytes a row.
FrameImage worst_case()
{
    FrameImage image{};
    for (std::size_t p = 0; p < FRAME_BYTES; ++p)
        image[p] = (p % 3 == 0) ? 1 : 2;
    return image;
}

// A round shell with a visor and two stripes on a plain background.
FrameImage typical_helmet()
{
    FrameImage image{};
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x) {
            const int dx = x - 24, dy = y - 26;
            std::uint8_t colour = 0;
            if (dx * dx + dy * dy < 20 * 20) {
                colour = 220;
                if (y > 20 && y < 30 && x > 26)
                    colour = 8;  // visor
                if (x >= 14 && x < 18)
                    colour = 104;  // stripes
                if (x >= 20 && x < 22)
                    colour = 211;
            }
            image[y * FRAME_SIDE + x] = colour;
        }
    return image;
}

FrameImage picture(int kind)
{
    switch (kind) {
    case 0:
        return one_colour();
    case 1:
        return worst_case();
    default:
        return typical_helmet();
    }
}

const char* const kinds[] = {"one colour", "worst case", "typical helmet"};

void encode(benchmark::State& state)
{
    const FrameImage image = picture(static_cast<int>(state.range(0)));
    CodedBuffer coded{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(encode_frame(image, coded));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FRAME_BYTES));
    state.SetLabel(kinds[state.range(0)]);
}

void decode(benchmark::State& state)
{
    const FrameImage image = picture(static_cast<int>(state.range(0)));
    CodedBuffer coded{};
    encode_frame(image, coded);
    FrameImage out{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode_frame(coded, out));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FRAME_BYTES));
    state.SetLabel(kinds[state.range(0)]);
}

void copy(benchmark::State& state)
{
    const FrameImage image = typical_helmet();
    FrameImage out{};
    for (auto _ : state) {
        std::memcpy(out.data(), image.data(), FRAME_BYTES);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FRAME_BYTES));
}

BENCHMARK(encode)->DenseRange(0, 2);
BENCHMARK(decode)->DenseRange(0, 2);
BENCHMARK(copy);

}  // namespace

BENCHMARK_MAIN();
