// The sample files under samples/: laid out as the programs expect them,
// pictures that look like helmets rather than noise, and loaded by the
// three programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/file_handle.h"
#include "common/anim_file.h"
#include "common/frame_codec.h"
#include "common/palette.h"
#include "helmet_builder.h"
#include "test_support.h"

namespace {

using test_support::Bytes;
using test_support::read_file;
using test_support::run_program;
using test_support::RunOptions;
using test_support::ScratchDir;

const std::string SAMPLES = HELMET_SAMPLES;
const std::array<const char*, 4> SAMPLE_FILES = {"HELMETS.DAT", "HELMET.PCX", "DRIVERS.DAT",
                                                 "RIDEZIR.DAT"};

std::uint16_t word_at(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The helmets of a helmet file, read the way the programs read them.
std::vector<FrameImage> read_helmets(const std::string& path)
{
    const helmet_builder::ReadBack back = helmet_builder::read_back(test_support::read_file(path));
    return back.result == LoadResult::ok ? back.frames : std::vector<FrameImage>{};
}

// A PCX picture decoded line by line; each run must end within its line,
// as every ordinary PCX writer keeps them.
struct PcxPicture {
    bool ok = false;
    std::string why;
    FrameImage pixels{};
    std::size_t data_end = 0;  // offset of the first byte after the picture data
};

PcxPicture decode_pcx(const Bytes& bytes)
{
    PcxPicture pic;
    std::size_t at = 128;
    for (int y = 0; y < FRAME_SIDE; ++y) {
        int x = 0;
        while (x < FRAME_SIDE) {
            if (at >= bytes.size()) {
                pic.why = "data ends in line " + std::to_string(y);
                return pic;
            }
            int count = 1;
            std::uint8_t value = bytes[at++];
            if ((value & 0xC0) == 0xC0) {
                count = value & 0x3F;
                if (at >= bytes.size()) {
                    pic.why = "run header at the end";
                    return pic;
                }
                value = bytes[at++];
            }
            if (count == 0 || x + count > FRAME_SIDE) {
                pic.why = "run of " + std::to_string(count) + " at x " + std::to_string(x) +
                          " of line " + std::to_string(y);
                return pic;
            }
            for (int k = 0; k < count; ++k)
                pic.pixels[static_cast<std::size_t>(y * FRAME_SIDE + x + k)] = value;
            x += count;
        }
    }
    pic.ok = true;
    pic.data_end = at;
    return pic;
}

// ---------------------------------------------------------------- HELMETS.DAT

// The frame table is exactly what the editor's Save writes: 40 records, each
// data_offset the running sum from 570, each data_size the frame's coded
// length, and nothing behind the last frame.
TEST(SampleHelmets, LaidOutAsTheEditorSavesThem)
{
    const std::string path = SAMPLES + "/HELMETS.DAT";
    const Bytes file = test_support::read_file(path);
    const helmet_builder::ReadBack back = helmet_builder::read_back(file);
    ASSERT_EQ(back.result, LoadResult::ok) << path;
    ASSERT_EQ(back.header.frame_count, HELMET_COUNT);

    for (int i = 0; i < HELMET_COUNT; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const FrameRecord& r = back.table[static_cast<std::size_t>(i)];
        const std::size_t start = back.starts[static_cast<std::size_t>(i)];
        const std::size_t end =
            i + 1 < HELMET_COUNT ? back.starts[static_cast<std::size_t>(i) + 1] : back.end;
        const std::size_t length = end - start;
        EXPECT_EQ(r.tag, FRAME_TAG);
        EXPECT_EQ(r.data_offset, start);
        EXPECT_EQ(r.data_size, length);
        EXPECT_EQ(r.reserved1, 0);
        EXPECT_EQ(r.reserved2, 0);
        EXPECT_EQ(r.width, FRAME_SIDE);
        EXPECT_EQ(r.height, FRAME_SIDE);
        // The coded bytes are the encoder's own, as Save would write them.
        CodedBuffer again{};
        ASSERT_EQ(encode_frame(back.frames[static_cast<std::size_t>(i)], again), length);
        EXPECT_TRUE(std::equal(again.begin(), again.begin() + static_cast<long>(length),
                               file.begin() + static_cast<long>(start)));
    }
    EXPECT_EQ(back.end, file.size()) << "bytes behind the last frame";
}

// Pictures that a person would take for helmets: a single solid shape on
// black, well inside the picture, shaded, and made of broad areas of colour
// rather than scattered pixels.
TEST(SampleHelmets, EachIsOneShapeOnABlackGround)
{
    const std::vector<FrameImage> helmets = read_helmets(SAMPLES + "/HELMETS.DAT");
    ASSERT_EQ(helmets.size(), static_cast<std::size_t>(HELMET_COUNT));
    for (std::size_t k = 0; k < helmets.size(); ++k) {
        SCOPED_TRACE("helmet " + std::to_string(k + 1));
        const FrameImage& h = helmets[k];
        // The editor fills missing helmets with helmet 1's top-left pixel,
        // and every corner is ground.
        for (int corner :
             {0, FRAME_SIDE - 1, FRAME_SIDE * (FRAME_SIDE - 1), FRAME_SIDE * FRAME_SIDE - 1})
            EXPECT_EQ(h[static_cast<std::size_t>(corner)], 0);
        EXPECT_NE(h[24 * FRAME_SIDE + 24], 0) << "the centre is part of the helmet";

        // Count the shape and its colours, and flood it from the centre:
        // every non-ground pixel must be reached, so there are no specks.
        int shape = 0;
        std::set<int> colours;
        for (std::uint8_t p : h)
            if (p != 0) {
                ++shape;
                colours.insert(p);
            }
        EXPECT_GT(shape, FRAME_BYTES * 45 / 100);
        EXPECT_LT(shape, FRAME_BYTES * 85 / 100);
        EXPECT_GE(colours.size(), 10u);
        // Broad areas of one colour: noise codes to 2,352 bytes or more.
        CodedBuffer coded{};
        EXPECT_LT(encode_frame(h, coded), 1700);

        std::vector<bool> seen(FRAME_BYTES, false);
        std::vector<int> todo = {24 * FRAME_SIDE + 24};
        seen[static_cast<std::size_t>(todo[0])] = true;
        int reached = 0;
        while (!todo.empty()) {
            const int at = todo.back();
            todo.pop_back();
            ++reached;
            const int x = at % FRAME_SIDE;
            const int y = at / FRAME_SIDE;
            const std::array<std::array<int, 2>, 4> steps = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
            for (const auto& s : steps) {
                const int nx = x + s[0];
                const int ny = y + s[1];
                if (nx < 0 || ny < 0 || nx >= FRAME_SIDE || ny >= FRAME_SIDE)
                    continue;
                const auto n = static_cast<std::size_t>(ny * FRAME_SIDE + nx);
                if (!seen[n] && h[n] != 0) {
                    seen[n] = true;
                    todo.push_back(static_cast<int>(n));
                }
            }
        }
        EXPECT_EQ(reached, shape) << "pixels apart from the shell";
    }
}

TEST(SampleHelmets, AllFortyAndThePcxPictureDiffer)
{
    std::vector<FrameImage> pictures = read_helmets(SAMPLES + "/HELMETS.DAT");
    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(HELMET_COUNT));
    const PcxPicture pcx = decode_pcx(read_file(SAMPLES + "/HELMET.PCX"));
    ASSERT_TRUE(pcx.ok) << pcx.why;
    pictures.push_back(pcx.pixels);
    for (std::size_t a = 0; a < pictures.size(); ++a)
        for (std::size_t b = a + 1; b < pictures.size(); ++b) {
            int differing = 0;
            for (std::size_t i = 0; i < FRAME_BYTES; ++i)
                differing += pictures[a][i] != pictures[b][i];
            // Not one changed pixel: a different design.
            EXPECT_GT(differing, 100) << "pictures " << a << " and " << b;
        }
}

// ---------------------------------------------------------------- HELMET.PCX

TEST(SamplePcx, IsAStandard48By48EightBitPicture)
{
    const Bytes bytes = read_file(SAMPLES + "/HELMET.PCX");
    ASSERT_GT(bytes.size(), 128u + 769u);
    EXPECT_EQ(bytes[0], 10);  // ZSoft
    EXPECT_EQ(bytes[1], 5);   // version 5
    EXPECT_EQ(bytes[2], 1);   // run-length coded
    EXPECT_EQ(bytes[3], 8);   // bits per pixel
    EXPECT_EQ(word_at(bytes, 4), 0);
    EXPECT_EQ(word_at(bytes, 6), 0);
    EXPECT_EQ(word_at(bytes, 8), 47);
    EXPECT_EQ(word_at(bytes, 10), 47);
    EXPECT_EQ(bytes[65], 1);  // one plane
    EXPECT_EQ(word_at(bytes, 66), 48);

    const PcxPicture pic = decode_pcx(bytes);
    ASSERT_TRUE(pic.ok) << pic.why;
    ASSERT_EQ(bytes.size(), pic.data_end + 1 + PALETTE_BYTES) << "marker and palette end the file";
    EXPECT_EQ(bytes[pic.data_end], 0x0C);
    // The palette is the game palette in 8-bit components.
    for (std::size_t i = 0; i < PALETTE_BYTES; ++i) {
        const int c = GamePalette[i];
        ASSERT_EQ(bytes[pic.data_end + 1 + i], (c << 2) | (c >> 4)) << "palette byte " << i;
    }
}

// With the game palette as its own, the picture converts index for index.
TEST(SamplePcx, ConvertsToTheSamePictureWithPcxhelm)
{
    ScratchDir dir;
    const auto result =
        run_program("pcxhelm", {"pcxhelm", SAMPLES + "/HELMET.PCX", dir.file("ONE.DAT")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<FrameImage> frames = read_helmets(dir.file("ONE.DAT"));
    ASSERT_EQ(frames.size(), 1u);
    const PcxPicture pic = decode_pcx(read_file(SAMPLES + "/HELMET.PCX"));
    ASSERT_TRUE(pic.ok) << pic.why;
    EXPECT_EQ(frames[0], pic.pixels);
}

// ---------------------------------------------------------------- names

TEST(SampleNames, FortyDistinctZeroPaddedNames)
{
    const Bytes names = read_file(SAMPLES + "/DRIVERS.DAT");
    ASSERT_EQ(names.size(), 960u);
    std::set<std::string> seen;
    for (std::size_t k = 0; k < 40; ++k) {
        SCOPED_TRACE("name " + std::to_string(k));
        const auto first = names.begin() + static_cast<long>(24 * k);
        const auto end = first + 24;
        const auto zero = std::find(first, end, 0);
        ASSERT_NE(zero, end) << "no terminating zero";
        const std::string name(first, zero);
        EXPECT_GE(name.size(), 3u);
        for (char c : name)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "not printable: " << int(c);
        EXPECT_TRUE(std::all_of(zero, end, [](std::uint8_t b) { return b == 0; }))
            << "padding is not zero";
        EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
    }
}

TEST(SampleNames, PreferencesPointAtTheNamesFile)
{
    const Bytes prefs = read_file(SAMPLES + "/RIDEZIR.DAT");
    ASSERT_GE(prefs.size(), 1131u);
    const auto field = prefs.begin() + 1034;
    const auto zero = std::find(field, field + 32, 0);
    ASSERT_NE(zero, field + 32);
    const std::string path(field, zero);
    EXPECT_EQ(path, "DRIVERS.DAT") << "a name relative to the folder the editor runs in";
    EXPECT_TRUE(test_support::file_exists(SAMPLES + "/" + path));
    EXPECT_EQ(prefs[1130], 1);
}

// ---------------------------------------------------------------- generator

// The committed samples are what the generator writes today.
TEST(SampleGenerator, RewritesTheCommittedSamplesExactly)
{
    ScratchDir dir;
    const auto result = run_program("make_samples", {"make_samples", dir.path()});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* name : SAMPLE_FILES)
        EXPECT_EQ(read_file(dir.file(name)), read_file(SAMPLES + "/" + name))
            << name << " differs: regenerate with make_samples samples";
}

TEST(SampleGenerator, RefusesBadCommandLinesAndUnwritableFolders)
{
    const auto usage = run_program("make_samples", {"make_samples"});
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.err, "usage: make_samples out-dir [ --preview sheet.png ]\n");

    const auto missing = run_program("make_samples", {"make_samples", "/nonexistent/folder"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "make_samples: cannot write /nonexistent/folder/HELMETS.DAT\n");
}

}  // namespace
