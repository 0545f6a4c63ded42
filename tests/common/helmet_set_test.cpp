// Reading a helmet file into 40 helmets and writing the 40 back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/helmet_set.h"
#include "test_support.h"
#include "test_system.h"

namespace {

std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

TEST(HelmetSet, FortyOneColourHelmetsGiveTheSmallestFile)
{
    HelmetSet set{};
    for (int i = 0; i < HELMET_COUNT; ++i)
        set[i].fill(static_cast<std::uint8_t>(i));
    CodedBuffer scratch{};
    FrameTable records{};
    build_save_records(set, scratch, records);
    std::FILE* file = test_support::scratch_file();
    ASSERT_EQ(write_helmet_set(file, ANIM_MAGIC, records, set, scratch), SaveResult::ok);
    const auto bytes = test_support::stream_bytes(file);
    ASSERT_EQ(bytes.size(), 4410u);
    EXPECT_EQ(word_at(bytes, 8), 40);
    for (int i = 0; i < HELMET_COUNT; ++i) {
        const std::size_t record = 10 + 14 * i;
        EXPECT_EQ(word_at(bytes, record), FRAME_TAG);
        EXPECT_EQ(word_at(bytes, record + 2), 570 + 96 * i);
        EXPECT_EQ(word_at(bytes, record + 6), 96);
        EXPECT_EQ(word_at(bytes, record + 10), 48);
        EXPECT_EQ(word_at(bytes, record + 12), 48);
    }

    HelmetSet back{};
    AnimHeader header;
    FrameTable table{};
    const auto room = std::make_unique<FileBytes>();
    ASSERT_EQ(read_helmet_set(file, header, table, back, *room), LoadResult::ok);
    EXPECT_EQ(back, set);
    std::fclose(file);
}

TEST(HelmetSet, OffsetsWrapPastSixteenBits)
{
    // Rows of 1, 2, 2: every frame takes the longest coding, 3,072 bytes.
    HelmetSet set{};
    for (auto& image : set)
        for (std::size_t p = 0; p < FRAME_BYTES; ++p)
            image[p] = (p % 3 == 0) ? 1 : 2;
    CodedBuffer scratch{};
    FrameTable records{};
    build_save_records(set, scratch, records);
    EXPECT_EQ(records[21].data_offset, 570 + 3072 * 21);
    EXPECT_EQ(records[22].data_offset, (570 + 3072 * 22) % 65536);
    EXPECT_EQ(records[39].data_size, 3072);
}

TEST(HelmetSet, AShortFileIsFilledWithTheFirstPixel)
{
    HelmetSet set{};
    for (auto& image : set)
        image.fill(9);
    set[0][0] = 77;
    CodedBuffer scratch{};
    FrameTable records{};
    build_save_records(set, scratch, records);
    std::FILE* file = test_support::scratch_file();
    // A one-frame file: the header, one record, one frame.
    ASSERT_EQ(write_anim_header(file, ANIM_MAGIC, 1, std::span(records).first(1)), WriteResult::ok);
    const std::uint16_t length = encode_frame(set[0], scratch);
    std::fwrite(scratch.data(), 1, length, file);

    HelmetSet back{};
    for (auto& image : back)
        image.fill(200);
    AnimHeader header;
    FrameTable table{};
    const auto room = std::make_unique<FileBytes>();
    ASSERT_EQ(read_helmet_set(file, header, table, back, *room), LoadResult::ok);
    EXPECT_EQ(back[0], set[0]);
    for (int i = 1; i < HELMET_COUNT; ++i) {
        FrameImage plain{};
        plain.fill(77);
        EXPECT_EQ(back[i], plain) << "helmet " << i;
    }
    std::fclose(file);
}

TEST(HelmetSet, ReportsWhereAWriteFailed)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no file size limits";
    HelmetSet set{};
    CodedBuffer scratch{};
    FrameTable records{};
    build_save_records(set, scratch, records);
    struct Case {
        std::uint64_t limit;
        SaveResult expected;
    };
    for (const Case c :
         {Case{100, SaveResult::header_failed}, Case{1000, SaveResult::frame_failed}}) {
        std::FILE* file = test_support::scratch_file();
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(test_support::limit_file_size(c.limit));
        const SaveResult result = write_helmet_set(file, ANIM_MAGIC, records, set, scratch);
        test_support::end_file_size_limit();
        std::fclose(file);
        EXPECT_EQ(result, c.expected) << "limit " << c.limit;
    }
}

}  // namespace
