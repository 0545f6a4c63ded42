// Any bytes as a helmet file: read as the editor reads it (40 helmets with
// the fill rule) and as the viewer reads it (frame after frame), and the
// same bytes as one coded frame handed to the decoder directly.
#include <cstdio>
#include <cstring>

#include "common/frame_codec.h"
#include "common/helmet_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (stream == nullptr)
        return 0;

    static std::array<FrameImage, HELMET_COUNT> images;
    std::array<FrameImage*, HELMET_COUNT> helmets{};
    for (int i = 0; i < HELMET_COUNT; ++i)
        helmets[i] = &images[i];
    AnimHeader header;
    FrameTable table{};
    CodedBuffer coded{};
    FrameImage decoded{};
    if (read_helmet_set(stream, header, table, helmets, coded, decoded) == LoadResult::ok) {
        // What loads must save and load back the same.
        FrameTable records{};
        build_save_records(helmets, coded, records);
        for (int i = 0; i < HELMET_COUNT; ++i) {
            const std::uint16_t length = encode_frame(images[i], coded);
            if (length != records[i].data_size || decode_frame(coded, decoded) != images[i])
                __builtin_trap();
        }
    }

    std::rewind(stream);
    if (read_anim_header(stream, header, table) == HeaderResult::ok)
        for (int i = 0; i < header.frame_count; ++i) {
            if (read_coded_frame(stream, coded) != FrameReadResult::ok)
                break;
            decode_frame(coded, decoded);
        }
    std::fclose(stream);

    coded.fill(0);
    std::memcpy(coded.data(), data, size < coded.size() ? size : coded.size());
    decode_frame(coded, decoded);
    return 0;
}
