#include "helmtool/file_report.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/frame_codec.h"
#include "common/helmet_set.h"

namespace {

std::string header_problem(const FileReport& report)
{
    const std::uint64_t table_end =
        ANIM_HEADER_BYTES + FRAME_RECORD_BYTES * std::uint64_t{report.anim.frame_count};
    if (report.header == LoadResult::header_unreadable) {
        if (report.file_bytes < ANIM_HEADER_BYTES)
            return "the file ends inside the 10-byte header";
        return "the file ends inside the frame table, which needs " + std::to_string(table_end) +
               " bytes";
    }
    if (report.anim.frame_count == 0)
        return "the frame count is 0";
    if (report.anim.frame_count > HELMET_COUNT)
        return "the frame count " + std::to_string(report.anim.frame_count) +
               " is more than the 40 a reader holds";
    if (!std::equal(report.anim.magic.begin(), report.anim.magic.end(), ANIM_MAGIC.begin()))
        return "the magic is not \"kvpcanim\"";
    return "the first record's tag is " + std::to_string(report.frames[0].record.tag) +
           ", not 1774";
}

// The magic as text: printable bytes as they are, others as \xNN.
std::string shown_magic(const std::array<std::uint8_t, 8>& magic)
{
    std::string text;
    for (const std::uint8_t byte : magic) {
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02X", byte);
            text += escaped.data();
        }
    }
    return text;
}

std::string record_differences(const FrameRecord& held, const FrameRecord& editor)
{
    std::string fields;
    const auto note = [&fields](bool differs, const char* name) {
        if (!differs)
            return;
        fields += fields.empty() ? "" : ", ";
        fields += name;
    };
    note(held.tag != editor.tag, "tag");
    note(held.data_offset != editor.data_offset, "offset");
    note(held.reserved1 != editor.reserved1, "reserved1");
    note(held.data_size != editor.data_size, "size");
    note(held.reserved2 != editor.reserved2, "reserved2");
    note(held.width != editor.width, "width");
    note(held.height != editor.height, "height");
    return fields;
}

const char* failure_text(FrameFailure failure)
{
    switch (failure) {
    case FrameFailure::file_ends:
        return "the file ends inside it";
    case FrameFailure::run_overrun:
        return "a run gives more pixels than its row has left";
    case FrameFailure::read_error:
        return "reading it failed";
    case FrameFailure::none:
        break;
    }
    return "";
}

// What Save would write for these helmets, compared with the file's bytes
// as the reader took them in.
void compare_with_save(std::span<const std::uint8_t> file, const HelmetSet& helmets,
                       FileReport& report)
{
    CodedBuffer scratch{};
    FrameTable records{};
    build_save_records(helmets, scratch, records);
    for (int i = 0; i < report.frames_read; ++i)
        report.frames[i].editor = records[i];

    MemoryStream memory;
    if (!open_memory_stream(memory))
        return;
    const SaveResult saved = write_helmet_set(memory.stream, ANIM_MAGIC, records, helmets, scratch);
    const std::span<const std::uint8_t> save_image = memory_bytes(memory);
    if (saved == SaveResult::ok) {
        report.save_bytes = static_cast<std::uint32_t>(save_image.size());
        report.save_unchanged =
            save_image.size() == report.file_bytes &&
            std::equal(file.begin(), file.end(), save_image.begin(), save_image.end());
    }
    close_memory_stream(memory);
}

}  // namespace

bool readers_accept(const FileReport& report)
{
    return report.header == LoadResult::ok && report.failure == FrameFailure::none;
}

bool analyse_helmet_file(std::FILE* stream, FileReport& report)
{
    const bool writable = report.writable;
    report = FileReport{};
    report.writable = writable;
    if (!file_length(stream, report.file_bytes))
        return false;

    std::rewind(stream);
    const std::unique_ptr<FileBytes> bytes(new FileBytes);
    FrameTable table{};
    FrameReader reader;
    report.header = start_frames(reader, stream, *bytes, report.anim, table);
    for (int i = 0; i < HELMET_COUNT; ++i)
        report.frames[i].record = table[i];
    if (report.header != LoadResult::ok) {
        report.header_problem = header_problem(report);
        return true;
    }

    const auto helmets = std::make_unique<HelmetSet>();
    CodedBuffer recoded{};
    while (frames_left(reader)) {
        const int i = reader.frames_read;
        FrameFacts& frame = report.frames[i];
        frame.at = static_cast<std::uint32_t>(reader.next_frame);
        if (read_next_frame(reader, (*helmets)[i]) != LoadResult::ok) {
            report.failure = reader.failure == DecodeResult::run_overrun ? FrameFailure::run_overrun
                             : reader.read_failed                        ? FrameFailure::read_error
                                                                         : FrameFailure::file_ends;
            return true;
        }
        frame.coded_length = static_cast<std::uint32_t>(reader.next_frame) - frame.at;
        frame.editor_length = encode_frame((*helmets)[i], recoded);
        report.frames_read = reader.frames_read;
    }
    report.bytes_behind = report.file_bytes - reader.next_frame;

    // The helmets as the editor's loading leaves them.
    fill_missing_helmets(*helmets, report.frames_read);
    report.fill_colour = (*helmets)[0][0];
    compare_with_save(reader.file, *helmets, report);
    return true;
}

void print_file_report(std::FILE* out, const char* name, const FileReport& report)
{
    std::fprintf(out, "%s: %llu bytes\n", name, static_cast<unsigned long long>(report.file_bytes));
    if (report.file_bytes >= ANIM_HEADER_BYTES)
        std::fprintf(out, "header: magic \"%s\", %u %s\n", shown_magic(report.anim.magic).c_str(),
                     report.anim.frame_count, report.anim.frame_count == 1 ? "frame" : "frames");

    const bool accepted = readers_accept(report);
    if (report.header == LoadResult::ok) {
        std::fprintf(out, "frame      at   coded  record offset    size  editor offset    size\n");
        int differing = 0;
        int recoded = 0;
        for (int i = 0; i < report.frames_read; ++i) {
            const FrameFacts& frame = report.frames[i];
            const std::string differences =
                accepted ? record_differences(frame.record, frame.editor) : std::string();
            differing += differences.empty() ? 0 : 1;
            recoded += frame.coded_length == frame.editor_length ? 0 : 1;
            if (accepted)
                std::fprintf(out, "%5d %7u %7u %13u %7u %14u %7u%s%s\n", i + 1, frame.at,
                             frame.coded_length, frame.record.data_offset, frame.record.data_size,
                             frame.editor.data_offset, frame.editor.data_size,
                             differences.empty() ? "" : "  differs: ", differences.c_str());
            else
                // The editor writes nothing for a file it cannot load.
                std::fprintf(out, "%5d %7u %7u %13u %7u %14s %7s\n", i + 1, frame.at,
                             frame.coded_length, frame.record.data_offset, frame.record.data_size,
                             "-", "-");
        }
        if (!accepted) {
            std::fprintf(out, "%5d %7u  unreadable: %s\n", report.frames_read + 1,
                         report.frames[report.frames_read].at, failure_text(report.failure));
        } else {
            std::fprintf(out, "behind the last frame: %llu bytes\n",
                         static_cast<unsigned long long>(report.bytes_behind));
            if (differing == 0)
                std::fprintf(out, "records: as the editor writes them\n");
            else
                std::fprintf(out, "records: %d of %d differ from what the editor writes\n",
                             differing, report.frames_read);
            if (recoded == 0)
                std::fprintf(out, "coding: every frame as the editor codes it\n");
            else
                std::fprintf(out,
                             "coding: %d of %d frames coded otherwise than the editor codes them\n",
                             recoded, report.frames_read);
        }
    }

    if (!accepted) {
        const std::string why = report.header != LoadResult::ok
                                    ? report.header_problem
                                    : "frame " + std::to_string(report.frames_read + 1) +
                                          " is unreadable: " + failure_text(report.failure);
        std::fprintf(out, "editor: refuses it: %s\n", why.c_str());
        std::fprintf(out, "viewer: refuses it: %s\n", why.c_str());
        std::fprintf(out, "game: refuses it: %s (taken to read files as the viewer does)\n",
                     why.c_str());
        return;
    }
    if (!report.writable)
        std::fprintf(
            out, "editor: refuses it: it opens files for update, and this one is not writable\n");
    else if (report.frames_read < HELMET_COUNT)
        std::fprintf(out, "editor: accepts it; helmets %d to 40 start as colour %u\n",
                     report.frames_read + 1, report.fill_colour);
    else
        std::fprintf(out, "editor: accepts it\n");
    std::fprintf(out, "viewer: accepts it, %d %s\n", report.frames_read,
                 report.frames_read == 1 ? "frame" : "frames");
    std::fprintf(out, "game: accepts it (taken to read files as the viewer does)\n");
    if (report.save_unchanged)
        std::fprintf(out, "save: the editor's Save writes the same bytes back\n");
    else
        std::fprintf(out, "save: the editor's Save writes a different file of %u bytes\n",
                     report.save_bytes);
}
