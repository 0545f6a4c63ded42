// Reading a helmet file frame by frame, as the editor, the viewer and
// helmtool's report all read it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/frame_reader.h"
#include "test_system.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put_word(Bytes& bytes, int value)
{
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Three frames: frame i all colour 10 + i, each row D1 (repeat 48) and the
// colour, so 96 bytes a frame from offset 52 (10 + 3 * 14) on. Records 1
// and 2 hold junk, which no reader looks at; four bytes follow frame 2.
Bytes three_frames()
{
    Bytes bytes = {'k', 'v', 'p', 'c', 'a', 'n', 'i', 'm'};
    put_word(bytes, 3);
    for (const int word : {1774, 52, 0, 96, 0, 48, 48})
        put_word(bytes, word);
    for (int record = 1; record < 3; ++record)
        for (const int word : {0xBEEF, 7, 1, 2, 3, 4, 5})
            put_word(bytes, word);
    for (int i = 0; i < 3; ++i)
        for (int row = 0; row < 48; ++row) {
            bytes.push_back(0xD1);
            bytes.push_back(static_cast<std::uint8_t>(10 + i));
        }
    bytes.insert(bytes.end(), {0xD1, 0x01, 0xD1, 0x02});
    return bytes;
}

struct Stream {
    std::FILE* file = test_support::scratch_file();
    explicit Stream(const Bytes& bytes)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    ~Stream() { std::fclose(file); }
};

FrameImage plain(std::uint8_t colour)
{
    FrameImage image{};
    image.fill(colour);
    return image;
}

TEST(FrameReader, ReadsEachFrameBehindTheTableAndNothingBehindTheLast)
{
    Stream stream(three_frames());
    FrameReader reader;
    AnimHeader header;
    FrameTable table{};
    ASSERT_EQ(start_frames(reader, stream.file, header, table), LoadResult::ok);
    CheckedFrame coded{};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(frames_left(reader));
        FrameImage image{};
        ASSERT_EQ(read_next_frame(reader, coded, image), LoadResult::ok) << "frame " << i;
        EXPECT_EQ(image, plain(static_cast<std::uint8_t>(10 + i))) << "frame " << i;
        EXPECT_EQ(reader.frames_read, i + 1);
        EXPECT_EQ(std::ftell(stream.file), 52 + 96 * (i + 1));
    }
    EXPECT_FALSE(frames_left(reader));
}

struct BrokenFile {
    const char* name;
    std::size_t cut_at;   // the file is cut to this length
    std::size_t poke_at;  // and this byte replaced, when below the length
    std::uint8_t poke;
    bool ends;  // the stream's end flag tells the failure
};
void PrintTo(const BrokenFile& c, std::ostream* out)
{
    *out << c.name;
}

class BrokenSecondFrame : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenSecondFrame, FailsThereLeavingItsImageAlone)
{
    const BrokenFile& c = GetParam();
    Bytes bytes = three_frames();
    bytes.resize(c.cut_at);
    if (c.poke_at < bytes.size())
        bytes[c.poke_at] = c.poke;
    Stream stream(bytes);
    FrameReader reader;
    AnimHeader header;
    FrameTable table{};
    ASSERT_EQ(start_frames(reader, stream.file, header, table), LoadResult::ok);
    CheckedFrame coded{};
    FrameImage image{};
    ASSERT_EQ(read_next_frame(reader, coded, image), LoadResult::ok);
    FrameImage second = plain(0xAA);
    EXPECT_EQ(read_next_frame(reader, coded, second), LoadResult::frame_unreadable);
    EXPECT_EQ(second, plain(0xAA));
    EXPECT_EQ(reader.frames_read, 1);
    EXPECT_EQ(std::feof(stream.file) != 0, c.ends);
}

// Frame 1 runs from byte 148 to 243.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenSecondFrame,
    ::testing::Values(BrokenFile{"EndsAtItsFirstRunHeader", 148, 9999, 0, true},
                      BrokenFile{"EndsInsideItsLastRun", 243, 9999, 0, true},
                      // a literal of 128 pixels in a row of 48
                      BrokenFile{"RunLongerThanItsRow", 1000, 148, 0x7F, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameReader, HeaderFailuresComeBeforeAnyFrame)
{
    Bytes bad_magic = three_frames();
    bad_magic[0] = 'K';
    Bytes cut_table = three_frames();
    cut_table.resize(30);
    for (const auto& [bytes, expected] : {std::pair{bad_magic, LoadResult::bad_format},
                                          std::pair{cut_table, LoadResult::header_unreadable}}) {
        Stream stream(bytes);
        FrameReader reader;
        AnimHeader header;
        FrameTable table{};
        EXPECT_EQ(start_frames(reader, stream.file, header, table), expected);
        EXPECT_FALSE(frames_left(reader));
    }
}

TEST(LoadMessage, OneTextForEachFailure)
{
    EXPECT_STREQ(load_message(LoadResult::header_unreadable), "%s: error reading %s header\n");
    EXPECT_STREQ(load_message(LoadResult::bad_format), "%s: %s: bad format\n");
    EXPECT_STREQ(load_message(LoadResult::frame_unreadable), "%s: error reading %s\n");
}

}  // namespace
