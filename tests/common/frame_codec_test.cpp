// The frame code: the worked rows, round trips over many pictures, and
// coded bytes that end or run over inside a frame. The bytes are handed to
// the decoder in buffers of exactly their length, so that the sanitizers
// catch a read behind them, and the buffers around are filled with a
// marker, so that a write behind a run shows.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "common/frame_codec.h"

namespace {

using Row = std::vector<std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t MARKER = 0xA5;

Row iota_row(int first, int count)
{
    Row row;
    for (int i = 0; i < count; ++i)
        row.push_back(static_cast<std::uint8_t>(first + i));
    return row;
}

Row join(std::initializer_list<Row> parts)
{
    Row row;
    for (const Row& part : parts)
        row.insert(row.end(), part.begin(), part.end());
    return row;
}

Row repeat(Row part, int times)
{
    Row row;
    for (int i = 0; i < times; ++i)
        row.insert(row.end(), part.begin(), part.end());
    return row;
}

// A frame whose 48 rows are all the given row.
FrameImage frame_of_rows(const Row& row)
{
    FrameImage image{};
    for (int y = 0; y < FRAME_SIDE; ++y)
        std::copy(row.begin(), row.end(), image.begin() + y * FRAME_SIDE);
    return image;
}

// The coded frame of the picture, coded from a picture that stands at the
// end of its own allocation (a read behind it would be caught) into a
// buffer filled with the marker, which must stay behind the coded bytes.
Bytes coded_frame(const FrameImage& picture)
{
    const auto image = std::make_unique<FrameImage>(picture);
    CodedBuffer coded{};
    coded.fill(MARKER);
    const std::uint16_t length = encode_frame(*image, coded);
    EXPECT_TRUE(std::all_of(coded.begin() + length, coded.end(), [](std::uint8_t b) {
        return b == MARKER;
    })) << "written behind the coded frame";
    return Bytes(coded.begin(), coded.begin() + length);
}

// The bytes decoded into a picture filled with the marker.
Decoded decode(const Bytes& bytes, FrameImage& image)
{
    image.fill(MARKER);
    return decode_frame(bytes, image);
}

struct RowCase {
    const char* name;
    Row row;
    Bytes coded;
};
// Test names show the case, not its bytes.
void PrintTo(const RowCase& c, std::ostream* out)
{
    *out << c.name;
}

class WorkedRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(WorkedRows, CodeToTheGivenBytesAndBack)
{
    const RowCase& c = GetParam();
    ASSERT_EQ(c.row.size(), 48u);
    const FrameImage image = frame_of_rows(c.row);
    const Bytes coded = coded_frame(image);
    ASSERT_EQ(coded.size(), c.coded.size() * 48);
    for (int y = 0; y < FRAME_SIDE; ++y)
        EXPECT_EQ(
            Bytes(coded.begin() + y * c.coded.size(), coded.begin() + (y + 1) * c.coded.size()),
            c.coded)
            << "row " << y;
    FrameImage back{};
    const Decoded decoded = decode(coded, back);
    EXPECT_EQ(decoded.result, DecodeResult::ok);
    EXPECT_EQ(decoded.length, coded.size());
    EXPECT_EQ(back, image);
}

// Each coded row worked out by hand: header byte, then the run's data.
INSTANTIATE_TEST_SUITE_P(
    Rows, WorkedRows,
    ::testing::Values(
        // A: one repeat of 48 (header -47 = D1).
        RowCase{"A", Row(48, 220), {0xD1, 0xDC}},
        // B: one literal of 48 (header 47 = 2F).
        RowCase{"B", iota_row(0, 48), join({{0x2F}, iota_row(0, 48)})},
        // C: repeat of 46 (D3), then a literal of the last two.
        RowCase{"C", join({Row(46, 5), {7, 9}}), {0xD3, 0x05, 0x01, 0x07, 0x09}},
        // D: literal of two, then a repeat of 46.
        RowCase{"D", join({{3, 4}, Row(46, 0)}), {0x01, 0x03, 0x04, 0xD3, 0x00}},
        // E: repeat of 47 (D2), the last pixel a literal of one.
        RowCase{"E", join({Row(47, 8), {9}}), {0xD2, 0x08, 0x00, 0x09}},
        // F: literal of one, then a repeat of 47.
        RowCase{"F", join({{9}, Row(47, 1)}), {0x00, 0x09, 0xD2, 0x01}},
        // G: the longest coding, 1 / 2 2 sixteen times.
        RowCase{"G", repeat({1, 2, 2}, 16), repeat({0x00, 0x01, 0xFF, 0x02}, 16)},
        // H: the literal stops before the last pair, which is a repeat of 2.
        RowCase{"H", join({iota_row(0, 46), {9, 9}}),
                join({{0x2D}, iota_row(0, 46), {0xFF, 0x09}})},
        // I: literal 2, repeat 3 (FE), literal 1, repeat 42 (D7).
        RowCase{"I",
                join({{10, 11, 12, 12, 12, 13}, Row(42, 14)}),
                {0x01, 0x0A, 0x0B, 0xFE, 0x0C, 0x00, 0x0D, 0xD7, 0x0E}},
        // J: alternating pixels, one literal of 48.
        RowCase{"J", repeat({7, 8}, 24), join({{0x2F}, repeat({7, 8}, 24)})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeFrame, OneColourTakesNinetySixBytes)
{
    FrameImage image{};
    image.fill(17);
    EXPECT_EQ(coded_frame(image).size(), 96u);
}

FrameImage random_picture(std::mt19937& random, int kind)
{
    FrameImage image{};
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> few(0, 2);
    std::uniform_int_distribution<int> run(1, 60);
    switch (kind) {
    case 0:  // noise
        for (auto& p : image)
            p = static_cast<std::uint8_t>(byte(random));
        break;
    case 1:  // few colours, many short runs and pairs
        for (auto& p : image)
            p = static_cast<std::uint8_t>(few(random));
        break;
    default: {  // long runs that cross rows
        std::size_t i = 0;
        while (i < image.size()) {
            const auto value = static_cast<std::uint8_t>(byte(random));
            for (int n = run(random); n > 0 && i < image.size(); --n)
                image[i++] = value;
        }
    }
    }
    return image;
}

// Pictures that stress the search for runs: each pixel on its own, pairs
// everywhere, stretches that end at a row's end or begin the next row.
std::vector<FrameImage> hard_pictures()
{
    std::vector<FrameImage> frames;
    auto add = [&](auto pixel) {
        FrameImage image{};
        for (std::size_t p = 0; p < FRAME_BYTES; ++p)
            image[p] = static_cast<std::uint8_t>(pixel(p));
        frames.push_back(image);
    };
    add([](std::size_t p) { return p % 3 == 0 ? 1 : 2; });           // runs across rows
    add([](std::size_t p) { return p % 48 % 3 == 0 ? 1 : 2; });      // the longest coding
    add([](std::size_t p) { return p; });                            // no pairs
    add([](std::size_t p) { return p / 2; });                        // pairs everywhere
    add([](std::size_t p) { return p / 48 + (p % 48 == 47); });      // rows end in another colour
    add([](std::size_t p) { return (p + 1) / 48; });                 // the next row's colour
    add([](std::size_t p) { return p % 48 == 0 || p % 48 == 47; });  // equal pixels at row ends
    return frames;
}

TEST(FrameCodec, RoundTripsAndTakesExactlyTheCodedLength)
{
    std::vector<FrameImage> pictures = hard_pictures();
    std::mt19937 random(20261222);
    for (int picture = 0; picture < 600; ++picture)
        pictures.push_back(random_picture(random, picture % 3));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        const Bytes coded = coded_frame(pictures[i]);
        ASSERT_GE(coded.size(), 96u);
        ASSERT_LE(coded.size(), 3072u);
        // The next frame's bytes behind it are left alone.
        Bytes followed = coded;
        followed.insert(followed.end(), {0x7F, 0x80, 0x5A});
        FrameImage back{};
        const Decoded decoded = decode(followed, back);
        ASSERT_EQ(decoded.result, DecodeResult::ok);
        EXPECT_EQ(decoded.length, coded.size());
        ASSERT_EQ(back, pictures[i]);
    }
}

TEST(DecodeFrame, TakesRunsTheEncoderWouldNotMake)
{
    // Every row: two repeats of 24 (E9) of the same colour.
    Bytes bytes;
    for (int y = 0; y < FRAME_SIDE; ++y)
        bytes.insert(bytes.end(), {0xE9, 0x21, 0xE9, 0x21});
    FrameImage image{};
    EXPECT_EQ(decode(bytes, image).result, DecodeResult::ok);
    EXPECT_EQ(image, frame_of_rows(Row(48, 0x21)));

    // A literal run holding equal neighbours.
    Row halves;
    for (int x = 0; x < 48; ++x)
        halves.push_back(static_cast<std::uint8_t>(x / 2));
    bytes.clear();
    for (int y = 0; y < FRAME_SIDE; ++y) {
        bytes.push_back(0x2F);
        bytes.insert(bytes.end(), halves.begin(), halves.end());
    }
    EXPECT_EQ(decode(bytes, image).result, DecodeResult::ok);
    EXPECT_EQ(image, frame_of_rows(halves));
}

TEST(DecodeFrame, TakesTheLongestWellFormedFrame)
{
    // 48 literal runs of one pixel a row: 96 bytes a row, 4,608 in all.
    Bytes bytes;
    for (int i = 0; i < 48 * 48; ++i) {
        bytes.push_back(0x00);
        bytes.push_back(static_cast<std::uint8_t>(i * 7));
    }
    FrameImage image{};
    const Decoded decoded = decode(bytes, image);
    ASSERT_EQ(decoded.result, DecodeResult::ok);
    EXPECT_EQ(decoded.length, CODED_BUFFER_BYTES);
    for (int i = 0; i < 48 * 48; ++i)
        ASSERT_EQ(image[i], static_cast<std::uint8_t>(i * 7));
}

// A frame cut anywhere before its end fails with ends_inside, and the
// picture holds the pixels of the runs before the cut and nothing more.
TEST(DecodeFrame, RefusesEveryCutOfAFrame)
{
    // Rows of every kind of run: noise, pairs, long stretches.
    std::mt19937 random(20260103);
    FrameImage picture{};
    for (int y = 0; y < FRAME_SIDE; ++y) {
        const FrameImage row_source = random_picture(random, y % 3);
        std::copy(row_source.begin(), row_source.begin() + FRAME_SIDE,
                  picture.begin() + y * FRAME_SIDE);
    }
    const Bytes coded = coded_frame(picture);
    for (std::size_t cut = 0; cut < coded.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Bytes bytes(coded.begin(), coded.begin() + static_cast<long>(cut));
        FrameImage image{};
        const Decoded decoded = decode(bytes, image);
        ASSERT_EQ(decoded.result, DecodeResult::ends_inside);
        EXPECT_EQ(decoded.length, cut);
        // The pixels of the whole runs before the cut, then the marker.
        std::size_t decoded_pixels = 0;
        for (std::size_t at = 0;;) {
            const auto header = static_cast<std::int8_t>(coded[at]);
            const std::size_t data = header >= 0 ? static_cast<std::size_t>(header) + 1 : 1;
            if (at + 1 + data > cut)
                break;
            at += 1 + data;
            decoded_pixels += header >= 0 ? data : static_cast<std::size_t>(1 - header);
        }
        ASSERT_TRUE(std::equal(image.begin(), image.begin() + decoded_pixels, picture.begin()));
        ASSERT_TRUE(std::all_of(image.begin() + decoded_pixels, image.end(),
                                [](std::uint8_t b) { return b == MARKER; }));
    }
}

struct BadCase {
    const char* name;
    Bytes bytes;
    DecodeResult result;
    std::size_t stops_at;     // Decoded::length
    std::size_t pixels_kept;  // pixels written before the failure
};
// Test names show the case, not its bytes.
void PrintTo(const BadCase& c, std::ostream* out)
{
    *out << c.name;
}

Bytes one_colour_rows(int rows)
{
    Bytes bytes;
    for (int y = 0; y < rows; ++y)
        bytes.insert(bytes.end(), {0xD1, 0x03});
    return bytes;
}

Bytes with(Bytes bytes, Bytes tail)
{
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

class BadFrames : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFrames, AreRefusedWithoutAWriteBehindTheLastWholeRun)
{
    const BadCase& c = GetParam();
    FrameImage image{};
    const Decoded decoded = decode(c.bytes, image);
    EXPECT_EQ(decoded.result, c.result);
    EXPECT_EQ(decoded.length, c.stops_at);
    EXPECT_TRUE(std::all_of(image.begin(), image.begin() + c.pixels_kept,
                            [](std::uint8_t b) { return b != MARKER; }));
    EXPECT_TRUE(std::all_of(image.begin() + c.pixels_kept, image.end(),
                            [](std::uint8_t b) { return b == MARKER; }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFrames,
    ::testing::Values(
        BadCase{"Empty", {}, DecodeResult::ends_inside, 0, 0},
        // 47 rows, then the bytes end where the last row's header should be.
        BadCase{"EndsAtARunHeader", one_colour_rows(47), DecodeResult::ends_inside, 94, 47 * 48},
        // The last row's literal of 48 has only 10 of its bytes.
        BadCase{"EndsInsideALiteral", with(one_colour_rows(47), with({0x2F}, Bytes(10, 1))),
                DecodeResult::ends_inside, 105, 47 * 48},
        // The last row's repeat has no value byte.
        BadCase{"EndsBeforeARepeatValue", with(one_colour_rows(47), {0xD1}),
                DecodeResult::ends_inside, 95, 47 * 48},
        // A literal of 49 pixels (header 48) overruns the first row.
        BadCase{"LiteralOverrunsItsRow", with({0x30}, Bytes(200, 1)), DecodeResult::run_overrun, 0,
                0},
        // A repeat of 2 after 47 pixels overruns the row by one.
        BadCase{"RepeatOverrunsItsRow", with({0xD2, 0x05, 0xFF, 0x05}, one_colour_rows(48)),
                DecodeResult::run_overrun, 2, 47},
        // Repeat headers of 129 pixels (0x80), the longest.
        BadCase{"LongestRepeatHeader", Bytes(9000, 0x80), DecodeResult::run_overrun, 0, 0},
        // Literal headers of 128 pixels (0x7F) in the second row.
        BadCase{"LongestLiteralHeader", with(one_colour_rows(1), Bytes(9000, 0x7F)),
                DecodeResult::run_overrun, 2, 48}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
