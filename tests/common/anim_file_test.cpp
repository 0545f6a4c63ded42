// Reading and writing the header and frame table of helmet files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "common/anim_file.h"
#include "common/frame_codec.h"
#include "helmet_builder.h"
#include "test_support.h"

namespace {

using helmet_builder::Bytes;
using helmet_builder::cut;
using helmet_builder::Records;
using helmet_builder::with_magic;
using helmet_builder::with_word;

// A file of count frames of one colour each, frame i in colour i.
Bytes helmet_file(int count, Records records = Records::exact)
{
    // A count of 0 leaves this empty, so the file has no frame records, which the CountZero case
    // relies on. Nothing here caps the count, so 41 can be built as well.
    std::vector<Bytes> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(helmet_builder::plain_coded(static_cast<std::uint8_t>(i)));
    return helmet_builder::file_of_coded(frames, records);
}

// Changes only the count field, so the count can be made to disagree with the records and data
// that really follow.
Bytes with_count(const Bytes& bytes, std::uint16_t count)
{
    // The count is the 16-bit word right after the eight bytes of magic.
    return with_word(bytes, 8, count);
}

struct HeaderCase {
    // Also becomes the suffix of the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    Bytes bytes;
    HeaderResult expected;
};
// Test names show the case, not its bytes.
void PrintTo(const HeaderCase& c, std::ostream* out)
{
    *out << c.name;
}

// Checks the result alone; the values read are checked in the ReadAnimHeader test below.
class ReadHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ReadHeader, GivesItsResult)
{
    AnimHeader header;
    FrameTable table{};
    EXPECT_EQ(read_anim_header(GetParam().bytes, header, table), GetParam().expected);
}

// The cases pin the order of the checks where a file has two faults. A count outside 1 to 40 comes
// before the table's length: 41 records would need 10 + 14 * 41 = 584 bytes, yet the short file
// gives bad_format. The table's length in turn comes before the magic. CutInTable keeps 43 of the
// 52 bytes that three records need, and CountLargerThanFile keeps 38 of them.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadHeader,
    ::testing::Values(
        HeaderCase{"OneFrame", helmet_file(1), HeaderResult::ok},
        HeaderCase{"FortyFrames", helmet_file(40), HeaderResult::ok},
        HeaderCase{"JunkInLaterRecords", helmet_file(5, Records::junk), HeaderResult::ok},
        HeaderCase{"Empty", {}, HeaderResult::short_read},
        HeaderCase{"CutInMagic", cut(helmet_file(1), 5), HeaderResult::short_read},
        HeaderCase{"CutInCount", cut(helmet_file(1), 9), HeaderResult::short_read},
        HeaderCase{"CutInTable", cut(helmet_file(3), 10 + 14 * 2 + 5), HeaderResult::short_read},
        // The table is short, so that is reported even though the magic is wrong.
        HeaderCase{"CutInTableWithWrongMagic", with_magic(cut(helmet_file(3), 30), "KVPCANIM"),
                   HeaderResult::short_read},
        HeaderCase{"CountLargerThanFile", with_count(cut(helmet_file(2), 10 + 28), 3),
                   HeaderResult::short_read},
        HeaderCase{"UpperCaseMagic", with_magic(helmet_file(1), "KVPCANIM"),
                   HeaderResult::bad_format},
        HeaderCase{"OneByteOfMagicWrong", with_magic(helmet_file(1), "kvpcanin"),
                   HeaderResult::bad_format},
        HeaderCase{"WrongFirstTag", with_word(helmet_file(2), 10, 1775), HeaderResult::bad_format},
        HeaderCase{"CountZero", helmet_file(0), HeaderResult::bad_format},
        HeaderCase{"CountFortyOne", helmet_file(41), HeaderResult::bad_format},
        HeaderCase{"CountFortyOneInShortFile", with_count(helmet_file(1), 41),
                   HeaderResult::bad_format},
        HeaderCase{"Count65535", with_count(helmet_file(1), 65535), HeaderResult::bad_format}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadAnimHeader, FillsTheRecordsOfTheCountAndNoMore)
{
    // Three frames with junk in records 1 and 2, then bytes that would make
    // a fourth record.
    Bytes bytes = helmet_file(3, Records::junk);
    // Offset 52 is where the third record ends. A reader that went one record too far would take
    // 0x1111 from here as the tag of table[3].
    bytes.insert(bytes.begin() + 10 + 14 * 3, 14, 0x11);
    AnimHeader header;
    FrameTable table{};
    // A marker that differs from the inserted bytes, so that any write to this entry shows.
    table[3].tag = 0x2222;
    ASSERT_EQ(read_anim_header(bytes, header, table), HeaderResult::ok);
    EXPECT_EQ(header.frame_count, 3);
    EXPECT_EQ(header.magic, ANIM_MAGIC);
    EXPECT_EQ(table[0].tag, FRAME_TAG);
    // The data starts right after the table: 10 + 14 * 3 = 52.
    EXPECT_EQ(table[0].data_offset, 52);
    EXPECT_EQ(table[0].data_size, 96);
    for (int i = 1; i < 3; ++i) {
        // Records 1 and 2 start at bytes 24 and 38. The tag is the record's first word, the data
        // offset its second and the height its last.
        const std::size_t at = 10 + 14 * static_cast<std::size_t>(i);
        // Makes sure the junk really differs from a valid tag; otherwise the test would not show
        // that later tags go unchecked.
        EXPECT_NE(table[i].tag, FRAME_TAG);
        EXPECT_EQ(table[i].tag, helmet_builder::word_at(bytes, at));
        EXPECT_EQ(table[i].data_offset, helmet_builder::word_at(bytes, at + 2));
        EXPECT_EQ(table[i].height, helmet_builder::word_at(bytes, at + 12));
    }
    EXPECT_EQ(table[3].tag, 0x2222);
}

TEST(WriteAnimHeader, WritesTheExactBytes)
{
    std::FILE* file = test_support::scratch_file();
    // The second record has a foreign tag and a different value in each field, so swapped fields
    // or a corrected tag would show. Each field is written as a 16-bit word, low byte first: 2304
    // is 0x0900 and becomes 0x00, 0x09.
    const std::array<FrameRecord, 2> records = {FrameRecord{FRAME_TAG, 38, 0, 2304, 0, 48, 48},
                                                FrameRecord{0x1234, 0xFFFF, 1, 2, 3, 4, 5}};
    ASSERT_EQ(write_anim_header(file, ANIM_MAGIC, 2, records), WriteResult::ok);
    const Bytes expected = {'k',  'v',  'p', 'c',  'a',  'n', 'i', 'm', 2, 0,  0xEE, 0x06, 38,
                            0,    0,    0,   0x00, 0x09, 0,   0,   48,  0, 48, 0,    0x34, 0x12,
                            0xFF, 0xFF, 1,   0,    2,    0,   3,   0,   4, 0,  5,    0};
    EXPECT_EQ(test_support::stream_bytes(file), expected);
    std::fclose(file);
}

TEST(WriteAnimHeader, ReportsAFullDevice)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no device that is always full";
    std::FILE* file = std::fopen(test_support::full_device().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Must come before the first write to the stream. With a buffer, these 24 bytes could be
    // accepted and the error appear only at a later flush.
    std::setvbuf(file, nullptr, _IONBF, 0);  // every write reaches the device
    const std::array<FrameRecord, 1> records = {FrameRecord{FRAME_TAG, 24, 0, 2304, 0, 48, 48}};
    EXPECT_EQ(write_anim_header(file, ANIM_MAGIC, 1, records), WriteResult::failed);
    std::fclose(file);
}

TEST(WriteAnimHeader, ReportsAFileSizeLimitAtEachPart)
{
    // With the limit at 4, 9 and 20 bytes the magic, the count and the
    // records fall short in turn.
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no file size limits";
    // The whole output is 24 bytes: magic in bytes 0 to 7, count in 8 and 9, the one record in 10
    // to 23.
    for (const std::uint64_t limit : {4, 9, 20}) {
        std::FILE* file = test_support::scratch_file();
        ASSERT_NE(file, nullptr);
        std::setvbuf(file, nullptr, _IONBF, 0);
        ASSERT_TRUE(test_support::limit_file_size(limit));
        const std::array<FrameRecord, 1> records = {FrameRecord{FRAME_TAG, 24, 0, 2304, 0, 48, 48}};
        // The result is kept and compared only after the limit has ended, so nothing between can
        // leave the test with the limit still on.
        const WriteResult result = write_anim_header(file, ANIM_MAGIC, 1, records);
        test_support::end_file_size_limit();
        std::fclose(file);
        EXPECT_EQ(result, WriteResult::failed) << "limit " << limit;
    }
}

}  // namespace
