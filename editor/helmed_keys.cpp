// helmed_keys: prints the editor's key and mouse lists, made from its
// command table (key_lists.h), or brings the committed files up to date.
//
//   helmed_keys LIST [ out-file ]      one list on standard output, or into out-file
//   helmed_keys --update source-dir    the lists in README.md, docs/helmed.1.in and
//                                      windows/README.txt.in, rewritten where they differ
//
// The web build writes the site's commands.js with it, make run prints its
// banner with it, and a test fails while a committed list differs from it.
// A developer's tool: it is not installed.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/file_handle.h"
#include "common/platform.h"
#include "key_lists.h"

namespace {

constexpr const char* PROGRAM = "helmed_keys";

int usage()
{
    std::fprintf(stderr,
                 "usage: %s LIST [ out-file ]\n       %s --update source-dir\nLIST is one of:",
                 PROGRAM, PROGRAM);
    for (const ListName& list : LIST_NAMES)
        std::fprintf(stderr, " %s", list.name);
    std::fputc('\n', stderr);
    return 1;
}

bool read_whole(const std::string& path, std::string& text)
{
    const FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    text.clear();
    char block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0)
        text.append(block, got);
    return std::ferror(file.get()) == 0;
}

bool write_whole(const std::string& path, std::string_view text)
{
    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    return std::fclose(file.release()) == 0 && written;
}

// Rewrites the lists of every committed file under source where they
// differ; 0, or 1 after a message.
int update(const std::string& source)
{
    for (const GeneratedList& list : GENERATED_LISTS) {
        const std::string path = source + "/" + list.file;
        std::string text;
        if (!read_whole(path, text)) {
            std::fprintf(stderr, "%s: cannot read %s\n", PROGRAM, path.c_str());
            return 1;
        }
        std::size_t begin = 0;
        std::size_t end = 0;
        std::string why;
        if (!find_list(text, list, begin, end, why)) {
            std::fprintf(stderr, "%s: %s\n", PROGRAM, why.c_str());
            return 1;
        }
        const std::string contents = list_contents(list);
        if (text.compare(begin, end - begin, contents) == 0)
            continue;
        text.replace(begin, end - begin, contents);
        if (!write_whole(path, text)) {
            std::fprintf(stderr, "%s: cannot write %s\n", PROGRAM, path.c_str());
            return 1;
        }
        std::printf("%s: %s: \"%s\" list brought up to date\n", PROGRAM, list.file, list.first);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    start_program(argc, argv, ProgramKind::console);
    if (argc == 3 && std::strcmp(argv[1], "--update") == 0)
        return update(argv[2]);
    if (argc != 2 && argc != 3)
        return usage();
    for (const ListName& list : LIST_NAMES) {
        if (std::strcmp(argv[1], list.name) != 0)
            continue;
        const std::string text = make_list(list.format);
        if (argc == 2) {
            std::fputs(text.c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (!write_whole(argv[2], text)) {
            std::fprintf(stderr, "%s: cannot write %s\n", PROGRAM, argv[2]);
            return 1;
        }
        return 0;
    }
    return usage();
}
