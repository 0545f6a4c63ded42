// The PCX reader: header tests and their order, the run scheme with its
// carry across calls and lines, and where the stream is left.
#include <gtest/gtest.h>

#include "converter/pcx_reader.h"
#include "pcx_builder.h"

namespace {

using namespace pcx_test;

// Reads bytes with a fresh image; the stream stays open for position checks.
struct Read {
    PcxImage image;
    FileHandle stream;
    PcxResult result = PcxResult::read_failed;
};

Read read_bytes(const Bytes& bytes)
{
    Read read;
    read.stream = stream_of(bytes);
    read.result = read_pcx(read.image, read.stream.get());
    return read;
}

long position(const Read& read)
{
    return std::ftell(read.stream.get());
}

std::uint8_t pixel(const PcxImage& image, int row, int column)
{
    return image.lines.at(0).at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
}

TEST(ReadPcx, DecodesEveryLineTopFirstAndStopsAtTheEndOfTheData)
{
    const Bytes data = test_picture_data();
    const Read read = read_bytes(concat({pcx_header(), data, palette_tail()}));
    ASSERT_EQ(read.result, PcxResult::ok);
    ASSERT_EQ(read.image.lines.size(), 1u);
    ASSERT_EQ(read.image.lines[0].size(), 48u);
    for (int row = 0; row < 48; ++row) {
        ASSERT_EQ(read.image.lines[0][row].size(), 48u);
        for (int column = 0; column < 48; ++column)
            ASSERT_EQ(pixel(read.image, row, column), test_pixel(row, column))
                << row << "," << column;
    }
    EXPECT_EQ(position(read), static_cast<long>(128 + data.size()));
}

// Each case: the picture data (the rest of the picture is filled with
// single bytes of value 1), and pixels expected at (row, column).
struct RunCase {
    const char* name;
    Bytes data;
    std::vector<std::array<int, 3>> expected;  // row, column, value
};

// Pixels 0..n-1 of the picture stored as single 1s.
Bytes ones(int n)
{
    return Bytes(static_cast<std::size_t>(n), 1);
}

void PrintTo(const RunCase& param, std::ostream* out)
{
    *out << param.name;
}

class ReadPcxRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(ReadPcxRuns, DecodeAsStored)
{
    const RunCase& run = GetParam();
    int pixels = 0;
    // Count what the case's data gives, to fill up to 2304 with 1s.
    for (std::size_t i = 0; i < run.data.size(); ++i) {
        if ((run.data[i] & 0xC0) == 0xC0) {
            pixels += run.data[i] & 0x3F;
            ++i;
        } else {
            ++pixels;
        }
    }
    const Read read = read_bytes(
        concat({pcx_header(), run.data, ones(pixels < 2304 ? 2304 - pixels : 0), palette_tail()}));
    ASSERT_EQ(read.result, PcxResult::ok);
    for (const auto& [row, column, value] : run.expected)
        EXPECT_EQ(pixel(read.image, row, column), value) << "row " << row << " column " << column;
}

Bytes line_then(int lines, std::initializer_list<std::uint8_t> rest)
{
    Bytes data = ones(48 * lines);
    for (const std::uint8_t byte : rest)
        data.push_back(byte);
    return data;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPcxRuns,
    ::testing::Values(
        // Line 5 gets 43 single bytes, then a run of 10 sevens: columns 43..47
        // of line 5 and 0..4 of line 6, then a 9 at column 5.
        RunCase{"RunSpansTwoLines",
                concat({ones(48 * 5 + 43), Bytes{0xCA, 7, 9}}),
                {{5, 42, 1}, {5, 43, 7}, {5, 47, 7}, {6, 0, 7}, {6, 4, 7}, {6, 5, 9}}},
        // 0xC0 0x07 gives nothing: the 5 lands at column 0.
        RunCase{"CountZeroRunGivesNoPixel", {0xC0, 7, 5, 6}, {{0, 0, 5}, {0, 1, 6}, {0, 2, 1}}},
        // Values 192..255 only through run headers: C1 v.
        RunCase{"HighValuesThroughRunHeaders",
                {0xC1, 192, 0xC1, 0xC0, 0xC1, 0xFF, 0xC3, 200},
                {{0, 0, 192}, {0, 1, 0xC0}, {0, 2, 255}, {0, 3, 200}, {0, 5, 200}, {0, 6, 1}}},
        // A run of 63 from column 40 of line 47 goes past the picture, which
        // takes 8 of it.
        RunCase{"LongestRunAtTheVeryEnd",
                line_then(47, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,    1,
                               1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0xFF, 9}),
                {{47, 39, 1}, {47, 40, 9}, {47, 47, 9}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadPcx, LeavesTheStreamAfterTheRunThatEndedTheLastLineAndDropsItsRest)
{
    // The last line ends with 5 bytes of a run of 20: the stream stands
    // after that run's value byte; a second picture read into the same image
    // starts clean and refills the same buffers.
    const Bytes first = concat({pcx_header(), ones(2304 - 5), Bytes{0xD4, 33}, palette_tail()});
    Read read = read_bytes(first);
    ASSERT_EQ(read.result, PcxResult::ok);
    EXPECT_EQ(position(read), 128 + 2299 + 2);
    EXPECT_EQ(pixel(read.image, 47, 43), 33);
    const std::uint8_t* line0 = read.image.lines[0][0].data();

    const FileHandle second =
        stream_of(concat({pcx_header(), test_picture_data(), palette_tail()}));
    ASSERT_EQ(read_pcx(read.image, second.get()), PcxResult::ok);
    EXPECT_EQ(read.image.lines[0][0].data(), line0);
    EXPECT_EQ(pixel(read.image, 0, 0), test_pixel(0, 0));
    EXPECT_EQ(pixel(read.image, 47, 47), test_pixel(47, 47));
}

TEST(ReadPcx, RewindsAStreamLeftElsewhere)
{
    const FileHandle stream =
        stream_of(concat({pcx_header(), test_picture_data(), palette_tail()}));
    ASSERT_EQ(std::fseek(stream.get(), 500, SEEK_SET), 0);
    ASSERT_EQ(std::fgetc(stream.get()) >= 0, true);
    PcxImage image;
    ASSERT_EQ(read_pcx(image, stream.get()), PcxResult::ok);
    EXPECT_EQ(pixel(image, 0, 1), test_pixel(0, 1));
}

struct HeaderCase {
    const char* name;
    HeaderFields fields;
    PcxResult expected;
};

void PrintTo(const HeaderCase& param, std::ostream* out)
{
    *out << param.name;
}

class ReadPcxHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ReadPcxHeader, TestsPlanesFirstThenBytesPerLineAndHeight)
{
    const HeaderCase& header = GetParam();
    const Read read =
        read_bytes(concat({pcx_header(header.fields), test_picture_data(), palette_tail()}));
    EXPECT_EQ(read.result, header.expected);
    if (header.expected == PcxResult::ok)
        EXPECT_EQ(pixel(read.image, 47, 46), test_pixel(47, 46));
    else
        EXPECT_TRUE(read.image.lines.empty()) << "nothing is allocated for a refused picture";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPcxHeader,
    ::testing::Values(
        HeaderCase{"Standard", {}, PcxResult::ok},
        HeaderCase{"OnlyTheHeightCounts", {.y_min = 100, .y_max = 147}, PcxResult::ok},
        HeaderCase{"HeightWrapsIn16Bits", {.y_min = 0xFFFF, .y_max = 46}, PcxResult::ok},
        HeaderCase{"Width47Stored48", {.x_max = 46}, PcxResult::ok},
        HeaderCase{"FewerBitsPerPixel", {.bits_per_pixel = 4}, PcxResult::ok},
        HeaderCase{"OneBitPerPixel", {.bits_per_pixel = 1}, PcxResult::ok},
        HeaderCase{"ThreePlanes", {.planes = 3}, PcxResult::not_one_plane},
        HeaderCase{"FourPlanes",
                   {.planes = 4, .bytes_per_line = 24, .bits_per_pixel = 1},
                   PcxResult::not_one_plane},
        HeaderCase{"PlanesMinusOne", {.planes = 0xFF}, PcxResult::not_one_plane},
        HeaderCase{"NoPlanes", {.planes = 0}, PcxResult::not_one_plane},
        HeaderCase{"PlaneAndSizeBothWrong",
                   {.planes = 3, .bytes_per_line = 49, .y_max = 10},
                   PcxResult::not_one_plane},
        HeaderCase{"49BytesALine", {.bytes_per_line = 49}, PcxResult::wrong_size},
        HeaderCase{"24BytesALine", {.bytes_per_line = 24}, PcxResult::wrong_size},
        HeaderCase{"49Lines", {.y_max = 48}, PcxResult::wrong_size},
        HeaderCase{"HugeHeight", {.y_max = 0xFFFE}, PcxResult::wrong_size},
        HeaderCase{"YMinAboveYMax", {.y_min = 47, .y_max = 0}, PcxResult::wrong_size}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadPcx, FewerBitsPerPixelTakesEachByteAsOnePixel)
{
    const Read read = read_bytes(
        concat({pcx_header({.bits_per_pixel = 4}), test_picture_data(), palette_tail()}));
    ASSERT_EQ(read.result, PcxResult::ok);
    EXPECT_EQ(pixel(read.image, 3, 40), test_pixel(3, 40));
}

struct CutCase {
    const char* name;
    Bytes file;
};

void PrintTo(const CutCase& param, std::ostream* out)
{
    *out << param.name;
}

class ReadPcxCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(ReadPcxCut, FailsAsARead)
{
    EXPECT_EQ(read_bytes(GetParam().file).result, PcxResult::read_failed);
}

Bytes header_cut(std::size_t length, HeaderFields fields = {})
{
    Bytes header = pcx_header(fields);
    header.resize(length);
    return header;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPcxCut,
    ::testing::Values(
        CutCase{"Empty", {}}, CutCase{"HeaderOf127Bytes", header_cut(127)},
        // A short header fails before its planes are looked at.
        CutCase{"ShortHeaderOfThreePlanes", header_cut(100, {.planes = 3})},
        CutCase{"NoData", pcx_header()},
        CutCase{"InsideTheData", concat({pcx_header(), ones(2303)})},
        CutCase{"BetweenRunHeaderAndValue", concat({pcx_header(), ones(2300), Bytes{0xC4}})},
        // A count-0 run right before the end still needs a byte after it.
        CutCase{"AfterACountZeroRun", concat({pcx_header(), ones(2303), Bytes{0xC0, 5}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadPcx, MessagesForEachResult)
{
    EXPECT_EQ(pcx_result_message(PcxResult::ok), nullptr);
    EXPECT_STREQ(pcx_result_message(PcxResult::not_one_plane), "PCX file must be 8-bit\n");
    EXPECT_STREQ(pcx_result_message(PcxResult::wrong_size), "PCX file must be 48x48 pixels\n");
    EXPECT_STREQ(pcx_result_message(PcxResult::read_failed), "PCX read failed\n");
    EXPECT_STREQ(pcx_result_message(PcxResult::no_memory), "PCX read failed\n");
}

TEST(PcxFetchRun, SplitsARunAtTheLimitAndCarriesTheRest)
{
    const FileHandle stream = stream_of({0xFF, 9, 4});  // 63 nines, then a single 4
    PcxRunCarry carry;
    std::uint16_t value = 0;
    std::uint16_t count = 0;

    ASSERT_EQ(pcx_fetch_run(carry, value, count, stream.get(), 48), FetchResult::run);
    EXPECT_EQ(count, 48);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(carry.count, 15);
    // The rest is split again by a smaller limit, with no byte read.
    ASSERT_EQ(pcx_fetch_run(carry, value, count, stream.get(), 10), FetchResult::run);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(std::ftell(stream.get()), 2);
    ASSERT_EQ(pcx_fetch_run(carry, value, count, stream.get(), 48), FetchResult::run);
    EXPECT_EQ(count, 5);
    ASSERT_EQ(pcx_fetch_run(carry, value, count, stream.get(), 48), FetchResult::run);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(pcx_fetch_run(carry, value, count, stream.get(), 48), FetchResult::end);
}

TEST(PcxFetchRun, NullStreamOnlyClearsTheCarry)
{
    const FileHandle stream = stream_of({0xC5, 3, 8});
    PcxRunCarry carry;
    std::uint16_t value = 0;
    std::uint16_t count = 0;
    ASSERT_EQ(pcx_fetch_run(carry, value, count, stream.get(), 2), FetchResult::run);
    ASSERT_EQ(carry.count, 3);
    EXPECT_EQ(pcx_fetch_run(carry, value, count, nullptr, 48), FetchResult::end);
    EXPECT_EQ(carry.count, 0);
    ASSERT_EQ(pcx_fetch_run(carry, value, count, stream.get(), 48), FetchResult::run);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(count, 1);
}

TEST(UnpackPcxHeader, ReadsWordsLittleEndianAndPlanesSigned)
{
    Bytes bytes =
        pcx_header({.planes = 0xFE, .bytes_per_line = 0x1234, .y_min = 0x0102, .y_max = 0xFFFF});
    bytes[4] = 0x34;
    bytes[5] = 0x12;
    const PcxHeader header =
        unpack_pcx_header(std::span<const std::uint8_t, 128>(bytes.data(), 128));
    EXPECT_EQ(header.manufacturer, 10);
    EXPECT_EQ(header.x_min, 0x1234);
    EXPECT_EQ(header.y_min, 0x0102);
    EXPECT_EQ(header.y_max, 0xFFFF);
    EXPECT_EQ(header.planes, -2);
    EXPECT_EQ(header.bytes_per_line, 0x1234);
    EXPECT_EQ(pcx_height(header), static_cast<std::uint16_t>(0xFFFF - 0x0102 + 1));
}

}  // namespace

namespace {

// Damaged pictures: bytes of a good file changed at random (seeded, so a
// failure repeats) and the file cut at random lengths. The reader must
// never touch memory it does not own (the sanitizers watch), and a picture
// it accepts always has its 48 lines of 48 bytes.
TEST(ReadPcx, DamagedFilesAreReadOrRefusedSafely)
{
    const Bytes good = concat({pcx_header(), test_picture_data(), palette_tail()});
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    PcxImage reused;
    for (int round = 0; round < 400; ++round) {
        Bytes damaged = good;
        const int changes = 1 + static_cast<int>(next() % 8);
        for (int c = 0; c < changes; ++c) {
            // Half the changes hit the header, whose tests decide the most.
            const std::size_t at = next() % 2 ? next() % 128 : next() % damaged.size();
            damaged[at] = static_cast<std::uint8_t>(next());
        }
        if (next() % 3 == 0)
            damaged.resize(next() % damaged.size());
        const FileHandle stream = stream_of(damaged);
        const PcxResult result = read_pcx(reused, stream.get());
        if (result == PcxResult::ok) {
            ASSERT_EQ(reused.lines.at(0).size(), 48u);
            for (const PcxLine& line : reused.lines[0])
                ASSERT_EQ(line.size(), 48u);
        }
        PcxImage fresh;
        const FileHandle again = stream_of(damaged);
        ASSERT_EQ(read_pcx(fresh, again.get()), result) << "round " << round;
        if (result != PcxResult::ok && result != PcxResult::read_failed) {
            EXPECT_TRUE(fresh.lines.empty());
        }
    }
}

}  // namespace
