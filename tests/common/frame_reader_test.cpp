// Reading a helmet file frame by frame, as the editor, the viewer and
// helmtool's report all read it: the file taken in whole, then each frame
// found behind the one before.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/frame_reader.h"
#include "helmet_builder.h"
#include "test_support.h"
#include "test_system.h"

namespace {

using helmet_builder::Bytes;

// Three frames: frame i all colour 10 + i, each row D1 (repeat 48) and the
// colour, so 96 bytes a frame from offset 52 (10 + 3 * 14) on. Records 1
// and 2 hold junk, which no reader looks at; four bytes follow frame 2.
Bytes three_frames()
{
    return helmet_builder::followed_by(
        helmet_builder::file_of_coded(
            {helmet_builder::plain_coded(10), helmet_builder::plain_coded(11),
             helmet_builder::plain_coded(12)},
            helmet_builder::Records::junk),
        {0xD1, 0x01, 0xD1, 0x02});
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

// What a test reads with: the reader, the room for the file, the header.
struct Reading {
    FrameReader reader;
    std::unique_ptr<FileBytes> bytes = std::make_unique<FileBytes>();
    AnimHeader header;
    FrameTable table{};
    LoadResult start(std::FILE* file) { return start_frames(reader, file, *bytes, header, table); }
};

TEST(FrameReader, ReadsEachFrameBehindTheTableAndNothingBehindTheLast)
{
    Stream stream(three_frames());
    Reading reading;
    ASSERT_EQ(reading.start(stream.file), LoadResult::ok);
    EXPECT_EQ(reading.reader.next_frame, 52u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(frames_left(reading.reader));
        FrameImage image{};
        ASSERT_EQ(read_next_frame(reading.reader, image), LoadResult::ok) << "frame " << i;
        EXPECT_EQ(image, plain(static_cast<std::uint8_t>(10 + i))) << "frame " << i;
        EXPECT_EQ(reading.reader.frames_read, i + 1);
        EXPECT_EQ(reading.reader.next_frame, 52u + 96u * (i + 1));
    }
    EXPECT_FALSE(frames_left(reading.reader));
}

struct BrokenFile {
    const char* name;
    std::size_t cut_at;   // the file is cut to this length
    std::size_t poke_at;  // and this byte replaced, when below the length
    std::uint8_t poke;
    DecodeResult failure;
};
void PrintTo(const BrokenFile& c, std::ostream* out)
{
    *out << c.name;
}

class BrokenSecondFrame : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenSecondFrame, FailsThereAndSaysWhy)
{
    const BrokenFile& c = GetParam();
    Bytes bytes = three_frames();
    bytes.resize(c.cut_at);
    if (c.poke_at < bytes.size())
        bytes[c.poke_at] = c.poke;
    Stream stream(bytes);
    Reading reading;
    ASSERT_EQ(reading.start(stream.file), LoadResult::ok);
    FrameImage image{};
    ASSERT_EQ(read_next_frame(reading.reader, image), LoadResult::ok);
    EXPECT_EQ(read_next_frame(reading.reader, image), LoadResult::frame_unreadable);
    EXPECT_EQ(reading.reader.failure, c.failure);
    EXPECT_FALSE(reading.reader.read_failed);
    EXPECT_EQ(reading.reader.frames_read, 1);
    EXPECT_EQ(reading.reader.next_frame, 148u);
}

// Frame 1 runs from byte 148 to 243.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenSecondFrame,
                         ::testing::Values(BrokenFile{"EndsAtItsFirstRunHeader", 148, 9999, 0,
                                                      DecodeResult::ends_inside},
                                           BrokenFile{"EndsInsideItsLastRun", 243, 9999, 0,
                                                      DecodeResult::ends_inside},
                                           // a literal of 128 pixels in a row of 48
                                           BrokenFile{"RunLongerThanItsRow", 1000, 148, 0x7F,
                                                      DecodeResult::run_overrun}),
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
        Reading reading;
        EXPECT_EQ(reading.start(stream.file), expected);
        EXPECT_FALSE(frames_left(reading.reader));
    }
}

// The longest file the readers accept: 40 frames of the longest
// well-formed coding, 48 rows of 48 literal runs of one pixel (4,608 bytes
// a frame), fills the room exactly; bytes behind it change nothing.
TEST(FrameReader, TakesInTheLongestFileThereIs)
{
    std::vector<Bytes> frames(40);
    for (int i = 0; i < 40; ++i)
        for (int pixel = 0; pixel < 48 * 48; ++pixel)
            frames[i].insert(frames[i].end(), {0x00, static_cast<std::uint8_t>(pixel + i)});
    Bytes bytes = helmet_builder::file_of_coded(frames);
    ASSERT_EQ(bytes.size(), HELMET_FILE_MAX_BYTES);
    bytes.insert(bytes.end(), 300000, 0x7F);

    Stream stream(bytes);
    Reading reading;
    ASSERT_EQ(reading.start(stream.file), LoadResult::ok);
    FrameImage image{};
    while (frames_left(reading.reader))
        ASSERT_EQ(read_next_frame(reading.reader, image), LoadResult::ok)
            << "frame " << reading.reader.frames_read;
    EXPECT_EQ(reading.reader.next_frame, HELMET_FILE_MAX_BYTES);
    EXPECT_EQ(image[0], 39);
    EXPECT_EQ(image[FRAME_BYTES - 1], static_cast<std::uint8_t>(FRAME_BYTES - 1 + 39));
}

// A stream that cannot be read from at all (a whole file, open for
// appending only): the reader says that the read failed, not that the file
// was short.
TEST(FrameReader, TellsAFailedReadFromAShortFile)
{
    if (test_support::built_for_windows())
        GTEST_SKIP() << "Windows' C library reads nothing from such a stream, and sets no error";
    const std::string path = ::testing::TempDir() + "frame_reader_write_only.dat";
    test_support::write_file(path, three_frames());
    std::FILE* file = std::fopen(path.c_str(), "ab");
    ASSERT_NE(file, nullptr);
    Reading reading;
    EXPECT_EQ(reading.start(file), LoadResult::header_unreadable);
    EXPECT_TRUE(reading.reader.read_failed);
    std::fclose(file);
    std::remove(path.c_str());
}

TEST(LoadMessage, OneTextForEachFailure)
{
    EXPECT_STREQ(load_message(LoadResult::header_unreadable), "%s: error reading %s header\n");
    EXPECT_STREQ(load_message(LoadResult::bad_format), "%s: %s: bad format\n");
    EXPECT_STREQ(load_message(LoadResult::frame_unreadable), "%s: error reading %s\n");
}

}  // namespace
