#include "common/failure_reason.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>

#include "common/anim_file.h"

namespace {

// One message line: the program's name, ": ", the formatted text and a
// newline.
std::string line(const char* program, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

std::string line(const char* program, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.pop_back();  // vsnprintf's zero
    return std::string(program) + ": " + text + "\n";
}

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view start)
{
    return bytes.size() >= start.size() &&
           std::equal(start.begin(), start.end(), bytes.begin(),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// The folder a file would be made in, as a message names it.
std::string folder_words(const std::string& shown)
{
    const std::string folder = folder_of(shown);
    return folder == "." ? std::string("the current folder") : "the folder " + folder;
}

}  // namespace

std::string message_text(const char* format, const char* program, const std::string& subject)
{
    const int length = std::snprintf(nullptr, 0, format, program, subject.c_str());
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, program, subject.c_str());
    text.pop_back();  // snprintf's zero
    return text;
}

FileContent content_of(std::span<const std::uint8_t> first)
{
    if (first.empty())
        return FileContent::empty;
    const std::size_t held = std::min(first.size(), ANIM_MAGIC.size());
    if (std::equal(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(held),
                   ANIM_MAGIC.begin()))
        return FileContent::helmet_file;
    if (starts_with(first, "\x89PNG\r\n\x1a\n"))
        return FileContent::png;
    if (starts_with(first, "GIF87a") || starts_with(first, "GIF89a"))
        return FileContent::gif;
    if (starts_with(first, "\xff\xd8\xff"))
        return FileContent::jpeg;
    if (starts_with(first, "BM"))
        return FileContent::bmp;
    // Manufacturer 10, version 0, 2, 3, 4 or 5, encoding 0 or 1: as much
    // of it as the file holds.
    if (first[0] == 10 && (first.size() < 2 || first[1] == 0 || (first[1] >= 2 && first[1] <= 5)) &&
        (first.size() < 3 || first[2] <= 1))
        return FileContent::pcx;
    return FileContent::other;
}

FileContent content_of(std::FILE* stream)
{
    std::clearerr(stream);
    if (std::fseek(stream, 0, SEEK_SET) != 0)
        return FileContent::unreadable;
    std::array<std::uint8_t, 8> first{};
    const std::size_t got = std::fread(first.data(), 1, first.size(), stream);
    if (got == 0 && std::ferror(stream))
        return FileContent::unreadable;
    return content_of(std::span(first.data(), got));
}

const char* picture_name(FileContent content)
{
    switch (content) {
    case FileContent::png:
        return "a PNG picture";
    case FileContent::gif:
        return "a GIF picture";
    case FileContent::jpeg:
        return "a JPEG picture";
    case FileContent::bmp:
        return "a BMP picture";
    case FileContent::pcx:
        return "a PCX picture";
    case FileContent::unreadable:
    case FileContent::empty:
    case FileContent::helmet_file:
    case FileContent::other:
        break;
    }
    return nullptr;
}

std::string open_failure_reason(const char* program, const std::string& shown,
                                const std::string& path, FileUse use)
{
    const char* name = shown.c_str();
    switch (path_trouble(path, use)) {
    case PathTrouble::none:
        break;
    case PathTrouble::missing:
        return line(program, "%s does not exist", name);
    case PathTrouble::folder_missing:
        return line(program, "%s does not exist", folder_words(shown).c_str());
    case PathTrouble::folder_closed:
        return line(program, "%s lies in a folder that may not be opened", name);
    case PathTrouble::folder:
        return line(program, "%s is a folder", name);
    case PathTrouble::not_a_file:
        return line(program, "%s is not a regular file", name);
    case PathTrouble::no_reading:
        return line(program, "%s may not be read", name);
    case PathTrouble::no_writing:
        if (use == FileUse::update)
            return line(program,
                        "%s may not be written; copy it to a folder of your own to edit it", name);
        return line(program, "%s may not be written", name);
    case PathTrouble::no_access:
        return line(program, "%s may be neither read nor written", name);
    case PathTrouble::no_new_file:
        return line(program, "no file may be made in %s", folder_words(shown).c_str());
    }
    return "";
}

std::string helmet_file_reason(const char* program, const std::string& shown,
                               const std::string& path, std::FILE* stream, LoadResult result)
{
    if (result != LoadResult::header_unreadable && result != LoadResult::bad_format)
        return "";  // a frame that cannot be read is told by the first line
    const char* name = shown.c_str();
    const FileContent content = content_of(stream);
    switch (content) {
    case FileContent::unreadable:
        return open_failure_reason(program, shown, path, FileUse::read);
    case FileContent::empty:
        return line(program, "%s is empty; helmet files begin with kvpcanim", name);
    case FileContent::helmet_file: {
        // A bad format behind the right beginning is told by the first
        // line; a short header is the file's end only when reading it again
        // comes to that end.
        if (result != LoadResult::header_unreadable || std::fseek(stream, 0, SEEK_SET) != 0)
            return "";
        std::array<std::uint8_t, ANIM_HEADER_BYTES + FRAME_RECORD_BYTES * HELMET_COUNT> start{};
        const std::size_t got = std::fread(start.data(), 1, start.size(), stream);
        AnimHeader header;
        FrameTable table{};
        if (!std::ferror(stream) && read_anim_header(std::span(start.data(), got), header, table) ==
                                        HeaderResult::short_read)
            return line(program, "%s is cut short inside its header", name);
        return "";
    }
    case FileContent::png:
        return line(program, "%s is a PNG picture, not a helmet file; helmtool import reads PNG",
                    name);
    case FileContent::pcx:
        return line(program, "%s is a PCX picture, not a helmet file; pcxhelm converts it", name);
    case FileContent::gif:
    case FileContent::jpeg:
    case FileContent::bmp:
        return line(program, "%s is %s, not a helmet file; helmet files begin with kvpcanim", name,
                    picture_name(content));
    case FileContent::other:
        break;
    }
    return line(program, "%s is no helmet file; helmet files begin with kvpcanim", name);
}

std::string pcx_file_reason(const char* program, const std::string& shown, const std::string& path,
                            std::FILE* stream)
{
    const char* name = shown.c_str();
    const FileContent content = content_of(stream);
    switch (content) {
    case FileContent::unreadable:
        return open_failure_reason(program, shown, path, FileUse::read);
    case FileContent::empty:
        return line(program, "%s is empty", name);
    case FileContent::helmet_file:
        return line(program, "%s is a helmet file, not a PCX picture", name);
    case FileContent::png:
    case FileContent::gif:
    case FileContent::jpeg:
    case FileContent::bmp:
        return line(program, "%s is %s, not a PCX picture; helmtool import reads PNG", name,
                    picture_name(content));
    case FileContent::pcx:
        return "";  // the first line says what is wrong with it
    case FileContent::other:
        break;
    }
    return line(program, "%s is not a PCX picture", name);
}
