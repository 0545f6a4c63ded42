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

    static HelmetSet helmets;
    AnimHeader header;
    FrameTable table{};
    CheckedFrame checked{};
    CodedBuffer coded{};
    FrameImage decoded{};
    if (read_helmet_set(stream, header, table, helmets, checked) == LoadResult::ok) {
        // What loads must save and load back the same.
        FrameTable records{};
        build_save_records(helmets, coded, records);
        for (int i = 0; i < HELMET_COUNT; ++i) {
            const std::uint16_t length = encode_frame(helmets[i], coded);
            if (length != records[i].data_size || decode_frame(coded, decoded) != helmets[i])
                __builtin_trap();
        }
    }

    std::rewind(stream);
    FrameReader reader;
    LoadResult result = start_frames(reader, stream, header, table);
    while (result == LoadResult::ok && frames_left(reader))
        result = read_next_frame(reader, checked, decoded);
    std::fclose(stream);

    coded.fill(0);
    std::memcpy(coded.data(), data, size < coded.size() ? size : coded.size());
    decode_frame(coded, decoded);
    return 0;
}
