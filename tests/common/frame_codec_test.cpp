// The frame code: the worked rows, round trips over many pictures, and
// streams that end or run over inside a frame.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <random>
#include <vector>

#include "common/frame_codec.h"
#include "common/frame_scan.h"
#include "test_support.h"

namespace {

using Row = std::vector<std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;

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

// The given coded bytes as read_coded_frame reads them into a CheckedFrame.
CheckedFrame checked_frame(const Bytes& bytes)
{
    const FileHandle stream = test_support::stream_of(bytes);
    CheckedFrame frame;
    EXPECT_EQ(read_coded_frame(stream.get(), frame), FrameReadResult::ok);
    return frame;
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
    CodedBuffer coded{};
    const std::uint16_t length = encode_frame(image, coded);
    ASSERT_EQ(length, c.coded.size() * 48);
    for (int y = 0; y < FRAME_SIDE; ++y)
        EXPECT_EQ(
            Bytes(coded.begin() + y * c.coded.size(), coded.begin() + (y + 1) * c.coded.size()),
            c.coded)
            << "row " << y;
    FrameImage back{};
    EXPECT_EQ(decode_frame(coded, back), image);
    const CheckedFrame frame = checked_frame(Bytes(coded.begin(), coded.begin() + length));
    EXPECT_EQ(frame.length(), length);
    FrameImage fast{};
    EXPECT_EQ(decode_frame(frame, fast), image);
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
    CodedBuffer coded{};
    EXPECT_EQ(encode_frame(image, coded), 96);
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

TEST(FrameCodec, RoundTripsAndReadsExactlyTheCodedLength)
{
    std::mt19937 random(20261222);
    for (int picture = 0; picture < 600; ++picture) {
        const FrameImage image = random_picture(random, picture % 3);
        CodedBuffer coded{};
        const std::uint16_t length = encode_frame(image, coded);
        ASSERT_GE(length, 96);
        ASSERT_LE(length, 3072);
        FrameImage back{};
        ASSERT_EQ(decode_frame(coded, back), image) << "picture " << picture;

        // The coded frame in a stream, followed by a marker byte.
        Bytes bytes(coded.begin(), coded.begin() + length);
        bytes.push_back(0x5A);
        const FileHandle stream = test_support::stream_of(bytes);
        CodedBuffer copied{};
        ASSERT_EQ(read_coded_frame(stream.get(), copied), FrameReadResult::ok);
        EXPECT_EQ(std::ftell(stream.get()), length);
        EXPECT_TRUE(std::equal(copied.begin(), copied.begin() + length, coded.begin()));
        EXPECT_EQ(std::fgetc(stream.get()), 0x5A);

        // The same through a CheckedFrame and the decoder that trusts it.
        std::rewind(stream.get());
        CheckedFrame frame;
        ASSERT_EQ(read_coded_frame(stream.get(), frame), FrameReadResult::ok);
        EXPECT_EQ(frame.length(), length);
        EXPECT_EQ(std::ftell(stream.get()), length);
        FrameImage fast{};
        ASSERT_EQ(decode_frame(frame, fast), image) << "picture " << picture;
    }
}

// The encoder's search for runs, in the processor's form and in plain C++:
// each hand-worked row gives the pairs of equal neighbours shown, in every
// row of a frame, and never a pair across two rows.
struct PairCase {
    const char* name;
    Row row;
    std::uint64_t pairs;  // bit x: pixels x and x + 1 equal
};
void PrintTo(const PairCase& c, std::ostream* out)
{
    *out << c.name;
}

struct PairSearch {
    void (*find)(const FrameImage&, RowPairs&);
    const char* name;
};
void PrintTo(const PairSearch& search, std::ostream* out)
{
    *out << search.name;
}

class PairSearches : public ::testing::TestWithParam<std::tuple<PairSearch, PairCase>> {};

TEST_P(PairSearches, FindTheEqualNeighboursOfEachRow)
{
    const auto& [search, c] = GetParam();
    ASSERT_EQ(c.row.size(), 48u);
    // Row y is the row plus 23 y, so that the last pixel of each row (which
    // each case makes its first plus 23) equals the first of the next.
    FrameImage image{};
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x)
            image[y * FRAME_SIDE + x] = static_cast<std::uint8_t>(c.row[x] + 23 * y);
    RowPairs pairs{};
    search.find(image, pairs);
    for (int y = 0; y < FRAME_SIDE; ++y)
        EXPECT_EQ(pairs[y], c.pairs) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PairSearches,
    ::testing::Combine(::testing::Values(PairSearch{find_equal_pairs, "Processor"},
                                         PairSearch{find_equal_pairs_portable, "Portable"}),
                       ::testing::Values(
                           // 0, 0, 1, 1, ... 23, 23: pairs at 0, 2, ... 46.
                           PairCase{"Halves",
                                    [] {
                                        Row row;
                                        for (int x = 0; x < 48; ++x)
                                            row.push_back(static_cast<std::uint8_t>(x / 2));
                                        return row;
                                    }(),
                                    0x0000555555555555},
                           // 1, 2, 2 sixteen times, but the last pixel 24: pairs at 1, 4,
                           // ... 43, not at 46.
                           PairCase{"OneTwoTwo", join({repeat({1, 2, 2}, 15), {1, 2, 24}}),
                                    0x0000092492492492},
                           // 47 pixels of 5, then 28: pairs at 0 to 45.
                           PairCase{"LongStretch", join({Row(47, 5), {28}}), 0x00003FFFFFFFFFFF},
                           // 100, 101, ... 146, then 123: no pair.
                           PairCase{"AllDifferent", join({iota_row(100, 47), {123}}), 0})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// Frames that stress the search: each pixel on its own, pairs everywhere,
// stretches across row ends, and random pictures of every kind.
TEST(EncodeFrame, ProcessorSearchGivesThePortableBytes)
{
    std::vector<FrameImage> frames;
    auto add = [&](auto pixel) {
        FrameImage image{};
        for (std::size_t p = 0; p < FRAME_BYTES; ++p)
            image[p] = static_cast<std::uint8_t>(pixel(p));
        frames.push_back(image);
    };
    add([](std::size_t p) { return p % 3 == 0 ? 1 : 2; });       // the longest coding
    add([](std::size_t p) { return p % 48 % 3 == 0 ? 1 : 2; });  // the same in every row
    add([](std::size_t p) { return p; });                        // no pairs
    add([](std::size_t p) { return p / 2; });                    // pairs everywhere
    add([](std::size_t p) { return p / 48 + (p % 48 == 47); });  // rows end in another colour
    add([](std::size_t p) { return (p + 1) / 48; });             // a pixel of the next row's colour
    add([](std::size_t p) { return p % 48 == 0 || p % 48 == 47; });  // equal pixels at row ends
    std::mt19937 random(20261224);
    for (int picture = 0; picture < 600; ++picture)
        frames.push_back(random_picture(random, picture % 3));

    for (std::size_t i = 0; i < frames.size(); ++i) {
        CodedBuffer processor{};
        CodedBuffer portable{};
        const std::uint16_t length = encode_frame(frames[i], processor);
        ASSERT_EQ(encode_frame_portable(frames[i], portable), length) << "frame " << i;
        ASSERT_TRUE(std::equal(processor.begin(), processor.begin() + length, portable.begin()))
            << "frame " << i;
    }
}

TEST(DecodeFrame, TakesRunsTheEncoderWouldNotMake)
{
    CodedBuffer coded{};
    std::size_t at = 0;
    // Every row: two repeats of 24 (E9) of the same colour.
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (std::uint8_t b : {0xE9, 0x21, 0xE9, 0x21})
            coded[at++] = b;
    FrameImage image{};
    decode_frame(coded, image);
    EXPECT_EQ(image, frame_of_rows(Row(48, 0x21)));
    EXPECT_EQ(decode_frame(checked_frame(Bytes(coded.begin(), coded.begin() + at)), image),
              frame_of_rows(Row(48, 0x21)));

    // A literal run holding equal neighbours.
    at = 0;
    for (int y = 0; y < FRAME_SIDE; ++y) {
        coded[at++] = 0x2F;
        for (int x = 0; x < 48; ++x)
            coded[at++] = static_cast<std::uint8_t>(x / 2);
    }
    decode_frame(coded, image);
    Row halves;
    for (int x = 0; x < 48; ++x)
        halves.push_back(static_cast<std::uint8_t>(x / 2));
    EXPECT_EQ(image, frame_of_rows(halves));
    EXPECT_EQ(decode_frame(checked_frame(Bytes(coded.begin(), coded.begin() + at)), image),
              frame_of_rows(halves));
}

TEST(DecodeFrame, MalformedInputStaysInsideItsBuffers)
{
    // Literal headers of 128 pixels all the way: every run overruns its row,
    // and the buffer ends in the middle of a run.
    CodedBuffer coded{};
    coded.fill(0x7F);
    FrameImage image{};
    decode_frame(coded, image);  // sanitizers catch any stray access
    // Each row took 48 of a run's 128 bytes of 0x7F.
    EXPECT_EQ(image[0], 0x7F);

    // Repeat headers of 129 pixels each.
    coded.fill(0x80);
    decode_frame(coded, image);
    EXPECT_EQ(image[FRAME_BYTES - 1], 0x80);
}

struct CutCase {
    const char* name;
    Bytes bytes;
};
// Test names show the case, not its bytes.
void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.name;
}

class CutStreams : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutStreams, FailReadingACodedFrame)
{
    const FileHandle stream = test_support::stream_of(GetParam().bytes);
    CodedBuffer coded{};
    EXPECT_EQ(read_coded_frame(stream.get(), coded), FrameReadResult::failed);
}

Bytes one_colour_rows(int rows)
{
    Bytes bytes;
    for (int y = 0; y < rows; ++y) {
        bytes.push_back(0xD1);
        bytes.push_back(0x03);
    }
    return bytes;
}

Bytes with(Bytes bytes, Bytes tail)
{
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, CutStreams,
    ::testing::Values(
        CutCase{"Empty", {}},
        // 47 rows, then the stream ends where the last row's header should be.
        CutCase{"EndsAtARunHeader", one_colour_rows(47)},
        // The last row's literal of 48 has only 10 of its bytes.
        CutCase{"EndsInsideALiteral", with(one_colour_rows(47), with({0x2F}, Bytes(10, 1)))},
        // The last row's repeat has no value byte.
        CutCase{"EndsBeforeARepeatValue", with(one_colour_rows(47), {0xD1})},
        // A literal of 49 pixels (header 48) overruns its row.
        CutCase{"LiteralOverrunsItsRow", with({0x30}, Bytes(200, 1))},
        // A repeat of 2 after 47 pixels overruns the row by one.
        CutCase{"RepeatOverrunsItsRow", with({0xD2, 0x05, 0xFF, 0x05}, one_colour_rows(48))},
        // Repeat headers of 129 pixels (0x80).
        CutCase{"LongestRepeatHeader", Bytes(9000, 0x80)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadCodedFrame, StreamEndingRightAfterTheFrameSucceedsOnceOnly)
{
    const FileHandle stream = test_support::stream_of(one_colour_rows(48));
    CodedBuffer coded{};
    EXPECT_EQ(read_coded_frame(stream.get(), coded), FrameReadResult::ok);
    EXPECT_EQ(read_coded_frame(stream.get(), coded), FrameReadResult::failed);
}

TEST(ReadCodedFrame, LongestWellFormedFrameFitsTheBuffer)
{
    // 48 literal runs of one pixel a row: 96 bytes a row, 4,608 in all.
    Bytes bytes;
    for (int i = 0; i < 48 * 48; ++i) {
        bytes.push_back(0x00);
        bytes.push_back(static_cast<std::uint8_t>(i));
    }
    const FileHandle stream = test_support::stream_of(bytes);
    CodedBuffer coded{};
    ASSERT_EQ(read_coded_frame(stream.get(), coded), FrameReadResult::ok);
    EXPECT_EQ(std::ftell(stream.get()), 4608);
    FrameImage image{};
    decode_frame(coded, image);
    for (int i = 0; i < 48 * 48; ++i)
        ASSERT_EQ(image[i], static_cast<std::uint8_t>(i));
    FrameImage fast{};
    decode_frame(checked_frame(bytes), fast);
    EXPECT_EQ(fast, image);
}

// The checked decoder copies runs in wide steps that read on behind a run;
// frames longer than 4,577 bytes leave it no room for that and are decoded
// the careful way. Both sides of that length decode to their pictures. The
// frames: 47 rows of 48 literal runs of one pixel (96 bytes a row), then a
// last row of a literal of 17, one-pixel literals, and a literal of 16 or 15
// that makes the row 65 or 66 bytes long.
class LongFrames : public ::testing::TestWithParam<int> {};

TEST_P(LongFrames, DecodeOnEitherSideOfTheWideLength)
{
    const int short_literals = GetParam();  // 15 or 16, so the last literal is 16 or 15
    Bytes bytes;
    FrameImage expected{};
    std::size_t pixel = 0;
    auto literal = [&](int length) {
        bytes.push_back(static_cast<std::uint8_t>(length - 1));
        for (int i = 0; i < length; ++i, ++pixel) {
            const auto value = static_cast<std::uint8_t>(pixel * 7 + 3);
            bytes.push_back(value);
            expected[pixel] = value;
        }
    };
    for (int i = 0; i < 47 * 48; ++i)
        literal(1);
    literal(17);
    for (int i = 0; i < short_literals; ++i)
        literal(1);
    literal(31 - short_literals);
    ASSERT_EQ(pixel, FRAME_BYTES);
    ASSERT_EQ(bytes.size(), 4562u + short_literals);  // 4,577 or 4,578

    const CheckedFrame frame = checked_frame(bytes);
    EXPECT_EQ(frame.length(), bytes.size());
    FrameImage image{};
    EXPECT_EQ(decode_frame(frame, image), expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongFrames, ::testing::Values(15, 16), [](const auto& info) {
    return info.param == 15 ? std::string("Of4577Bytes") : std::string("Of4578Bytes");
});

TEST(CheckedFrame, HoldsNoFrameAfterAFailedRead)
{
    // A good frame of one colour, then the start of another that ends early.
    Bytes bytes = one_colour_rows(48);
    bytes.insert(bytes.end(), {0x2F, 9, 9, 9});
    const FileHandle stream = test_support::stream_of(bytes);
    CheckedFrame frame;
    FrameImage image{};
    EXPECT_EQ(decode_frame(frame, image), FrameImage{});  // never read: all zero bytes
    ASSERT_EQ(read_coded_frame(stream.get(), frame), FrameReadResult::ok);
    EXPECT_EQ(frame.length(), 96u);
    ASSERT_EQ(read_coded_frame(stream.get(), frame), FrameReadResult::failed);
    EXPECT_EQ(frame.length(), 0u);
    // What is left is decoded as bytes from anywhere, never on trust.
    FrameImage careful{};
    EXPECT_EQ(decode_frame(frame, image), decode_frame(frame.bytes(), careful));
}

}  // namespace
