// Any bytes as a helmet file: read as the editor reads it (40 helmets with
// the fill rule) and as the viewer reads it (frame after frame), from a
// stream of exactly those bytes.
#include <cstdio>
#include <memory>
#include <span>

#include "common/file_system.h"
#include "common/frame_codec.h"
#include "common/helmet_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* stream = open_bytes(std::span<const std::uint8_t>(data, size));
    if (stream == nullptr)
        return 0;

    static HelmetSet helmets;
    static FileBytes bytes;
    AnimHeader header;
    FrameTable table{};
    CodedBuffer coded{};
    FrameImage decoded{};
    if (read_helmet_set(stream, header, table, helmets, bytes) == LoadResult::ok) {
        // What loads must save and load back the same.
        FrameTable records{};
        build_save_records(helmets, coded, records);
        for (int i = 0; i < HELMET_COUNT; ++i) {
            const std::uint16_t length = encode_frame(helmets[i], coded);
            const Decoded back = decode_frame(std::span(coded).first(length), decoded);
            if (length != records[i].data_size || back.result != DecodeResult::ok ||
                back.length != length || decoded != helmets[i])
                __builtin_trap();
        }
    }

    std::rewind(stream);
    FrameReader reader;
    LoadResult result = start_frames(reader, stream, bytes, header, table);
    while (result == LoadResult::ok && frames_left(reader))
        result = read_next_frame(reader, decoded);
    if (reader.next_frame > size)
        __builtin_trap();
    std::fclose(stream);
    return 0;
}
