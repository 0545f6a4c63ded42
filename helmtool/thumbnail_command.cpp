// helmtool thumbnail: the picture of a helmet file that a file manager
// shows, as the freedesktop.org thumbnailer of helmet files runs it
// (desktop/helmet-toolset.thumbnailer): helmtool thumbnail %i %o --size %s.
#include <memory>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "helmtool/command_support.h"
#include "helmtool/commands.h"
#include "helmtool/thumbnail.h"

int run_thumbnail(int argc, char** argv)
{
    std::vector<const char*> words;
    std::array<Option, 1> options = {{{"--size", true}}};
    if (!split_arguments(argc, argv, options, words) || words.size() != 2)
        return usage(THUMBNAIL_USAGE);
    const char* dat_path = words[0];
    const std::string out_path = words[1];
    int side = THUMBNAIL_DEFAULT_SIDE;
    if (options[0].given && !parse_whole_number(options[0].value, 1, THUMBNAIL_MAX_SIDE, side))
        return fail("%s: size %s is not 1 to 4096\n", options[0].value);

    auto set = std::make_unique<HelmetSet>();
    AnimHeader header;
    if (!load_set(dat_path, MissingFile::unreadable, *set, header))
        return 1;
    const Thumbnail thumbnail = draw_thumbnail(*set, header.frame_count, side);

    // A thumbnail is made again whenever it is missing: it is renamed into
    // place whole, without waiting for the disk.
    ReplaceFile file;
    const auto pixels = static_cast<std::uint32_t>(side);
    return begin_output(out_path, file) &&
                   write_png_output(file, out_path, pixels, pixels, thumbnail.pixels,
                                    thumbnail.clear) &&
                   commit_output(file, out_path, ReplaceSync::atomic_only)
               ? 0
               : 1;
}
