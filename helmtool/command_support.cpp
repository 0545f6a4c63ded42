/*
 * Loads and saves helmet sets, writes palette pictures, splits a command line and prints the
 * messages that go with failures. Messages go to stderr, and the helpers then give 1 or false, so
 * a caller has just to stop. Output follows one order on a single ReplaceFile: begin_output opens
 * it, write_set or write_png_output fills its stream, and commit_output puts the result in place.
 * finish_output may come before the commit, to bring out write errors while the old file still
 * stands. program_name is shared by the messages and is read at the moment each is printed.
 */
#include "helmtool/command_support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/failure_reason.h"
#include "common/file_handle.h"
#include "common/file_system.h"
#include "common/palette.h"
#include "helmtool/game_colours.h"

const char* program_name = "helmtool";

// line is itself the format, so a percent sign meant literally has to be doubled in it.
int usage(const char* line)
{
    std::fprintf(stderr, line, program_name);
    return 1;
}

int fail(const char* format, const char* name, const std::string& reason)
{
    // A format with a single %s after the program's name uses up both arguments; reason is kept
    // out of the format and goes through fputs, so a percent sign inside a path it quotes is
    // printed as it stands.
    std::fprintf(stderr, format, program_name, name);
    std::fputs(reason.c_str(), stderr);
    return 1;
}

std::string open_reason(const std::string& path, FileUse use)
{
    return open_failure_reason(program_name, path, path, use);
}

// Builds no std::string, so the message does not itself ask for the memory that has just run out.
int fail_for_memory()
{
    std::fprintf(stderr, "%s: not enough memory\n", program_name);
    return 1;
}

// Call this straight after the failed fopen: errno is read first, and any library call in between
// could change it.
int fail_to_open(const char* path)
{
    if (errno == ENOMEM)
        return fail_for_memory();
    return fail("%s: cannot open %s for reading\n", path, open_reason(path, FileUse::read));
}

bool ends_with(const std::string& text, const char* ending)
{
    const std::size_t length = std::strlen(ending);
    if (text.size() < length)
        return false;
    // Compares the tail from its first letter on, folding A to Z in text but not in ending, so an
    // ending with a capital never matches. For "A.DAT" and ".dat" the offset is 5 - 4 = 1, and
    // '.', 'D', 'A', 'T' become '.', 'd', 'a', 't'. An empty ending matches any text.
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[text.size() - length + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}

// For commands with no use for the header, which is read into a local and dropped.
bool load_set(const char* path, MissingFile missing, HelmetSet& set)
{
    AnimHeader header;
    return load_set(path, missing, set, header);
}

bool load_set(const char* path, MissingFile missing, HelmetSet& set, AnimHeader& header)
{
    // The path is classified before it is opened, so a folder or a device is refused by name
    // instead of being handed to fopen, and a missing file can be treated as the command wishes.
    switch (look_at(path, FollowLinks::yes).kind) {
    case PathKind::missing:
        if (missing == MissingFile::made_new) {
            // No file is opened on this path, and header stays as the caller passed it.
            for (FrameImage& image : set)
                image.fill(0);
            return true;
        }
        if (missing == MissingFile::needs_new)
            fail("%s: %s does not exist (add --new to make a new helmet file)\n", path);
        else
            fail("%s: cannot open %s for reading\n", path, open_reason(path, FileUse::read));
        return false;
    case PathKind::unreachable:
        fail("%s: cannot open %s for reading\n", path, open_reason(path, FileUse::read));
        return false;
    case PathKind::folder:
    case PathKind::link:
    case PathKind::other:
        fail("%s: %s is not a regular file\n", path);
        return false;
    case PathKind::regular:
        break;
    }
    // FileHandle owns the stream, so the returns below need no close of their own.
    const FileHandle file(std::fopen(path, "rb"));
    if (!file) {
        fail("%s: cannot open %s for reading\n", path, open_reason(path, FileUse::read));
        return false;
    }
    // No rewrite in place while it is read, nor a copy of one under way.
    wait_for_lock(file.get(), LockKind::shared);
    std::fputs(kept_copies_notice(program_name, path, path).c_str(), stderr);
    FrameTable table{};
    const std::unique_ptr<FileBytes> bytes(new FileBytes);
    const LoadResult result = read_helmet_set(file.get(), header, table, set, *bytes);
    if (result != LoadResult::ok) {
        // load_message supplies the format for this result, and the reason is worked out while the
        // file is still open, since helmet_file_reason takes its handle.
        fail(load_message(result), path,
             helmet_file_reason(program_name, path, path, file.get(), result));
        return false;
    }
    return true;
}

// On false the message is already out and file must not be written to. use affects just the
// wording of the reason, not how the file is opened.
bool begin_output(const std::string& path, ReplaceFile& file, ReplaceName name, FileUse use)
{
    switch (begin_replace(path, file, name)) {
    case ReplaceResult::ok:
        return true;
    case ReplaceResult::not_regular_file:
        fail("%s: %s is not a regular file\n", path.c_str());
        return false;
    case ReplaceResult::target_not_writable:
    case ReplaceResult::no_temp_file:
    case ReplaceResult::failed:
        fail("%s: cannot open %s for writing\n", path.c_str(), open_reason(path, use));
        return false;
    }
    // Reached only by a value outside the enumerators; it counts as failure.
    return false;
}

bool commit_output(ReplaceFile& file, const std::string& path, ReplaceSync sync)
{
    // The error line comes first and the report on a kept copy after it, so the report reads as a
    // sequel to the failure.
    if (commit_replace(file, sync) != ReplaceResult::ok) {
        fail("%s: error writing %s\n", path.c_str());
        report_kept_copy(program_name, file);
        return false;
    }
    // take_stream hands the stream over, so closing it falls to this function, and only after the
    // replacement has succeeded.
    std::fclose(file.take_stream());
    return true;
}

bool finish_output(ReplaceFile& file, const std::string& path)
{
    if (finish_writing(file, ReplaceSync::durable) == ReplaceResult::ok)
        return true;
    fail("%s: error writing %s\n", path.c_str());
    return false;
}

bool is_the_input(const std::string& output, const char* input)
{
    // Compares the files behind the two paths, not their spelling, so it has to run before output
    // is begun.
    if (!same_file_at(output, input))
        return false;
    std::fprintf(stderr, "%s: the output %s is the input %s\n", program_name, output.c_str(),
                 input);
    return true;
}

bool write_set(ReplaceFile& file, const std::string& path, const HelmetSet& set)
{
    CodedBuffer scratch{};
    FrameTable records{};
    // Fills records and scratch together; write_helmet_set needs both, unchanged, along with the
    // same set.
    build_save_records(set, scratch, records);
    const SaveResult result = write_helmet_set(file.stream, ANIM_MAGIC, records, set, scratch);
    // Asked before the switch, because a write that failed for want of memory would otherwise be
    // reported as a plain write error.
    if (result != SaveResult::ok && replace_out_of_memory(file)) {
        fail_for_memory();
        return false;
    }
    switch (result) {
    case SaveResult::ok:
        return true;
    case SaveResult::header_failed:
        fail("%s: can't write to %s\n", path.c_str());
        return false;
    case SaveResult::frame_failed:
        fail("%s: error writing %s\n", path.c_str());
        return false;
    }
    return false;
}

bool save_set(const std::string& path, const HelmetSet& set)
{
    // A helmet file that is there is being edited; one made by --new is new.
    const FileUse use = look_at(path, FollowLinks::yes).kind == PathKind::regular ? FileUse::update
                                                                                  : FileUse::write;
    ReplaceFile file;
    // The chain stops at the first step that fails, so one message is printed and a set written in
    // part is never committed.
    return begin_output(path, file, ReplaceName::user_named, use) && write_set(file, path, set) &&
           commit_output(file, path);
}

bool write_png_output(ReplaceFile& file, const std::string& path, std::uint32_t width,
                      std::uint32_t height, std::span<const std::uint8_t> pixels,
                      std::optional<std::uint8_t> transparent_index)
{
    std::string why;
    if (write_indexed_png(file.stream, width, height, pixels, game_palette_8bit(),
                          PngDeflateMemory::small, why, transparent_index) != PngWriteResult::ok) {
        fail("%s: error writing %s\n", path.c_str());
        return false;
    }
    return true;
}

// Prints nothing on failure, so the caller shows its usage line. words and options may be partly
// filled by then, and options must arrive with given false, or the first use counts as a repeat.
bool split_arguments(int argc, char** argv, std::span<Option> options,
                     std::vector<const char*>& words)
{
    // Skips argv[0], the program, and argv[1], the command.
    for (int i = 2; i < argc; ++i) {
        // Two dashes make an option, so "-" and "-x" are words; an empty argument stops at the
        // first test.
        if (argv[i][0] != '-' || argv[i][1] != '-') {
            words.push_back(argv[i]);
            continue;
        }
        Option* option = nullptr;
        for (Option& candidate : options)
            if (std::strcmp(argv[i], candidate.name) == 0)
                option = &candidate;
        if (option == nullptr || option->given)
            return false;
        option->given = true;
        if (option->takes_value) {
            if (i + 1 >= argc)
                return false;
            // Takes the next argument whatever it looks like and steps past it: "--sheet out.png"
            // gives value "out.png", and the loop goes on after it.
            option->value = argv[++i];
        }
    }
    return true;
}
