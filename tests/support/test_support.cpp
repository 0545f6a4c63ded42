#include "test_support.h"

#include "child_process.h"

#include <unistd.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace test_support {

std::string bin_dir()
{
    return HELMET_BIN;
}
std::string fixtures_dir()
{
    return HELMET_FIXTURES;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options)
{
    ChildSpec launch;
    launch.program = program;
    launch.args = args;
    launch.cwd = options.cwd;
    launch.env = options.env;
    launch.unset_env = options.unset_env;
    launch.input.kind = ChildStream::Kind::pipe;
    launch.output.kind = ChildStream::Kind::pipe;
    launch.error.kind = ChildStream::Kind::pipe;
    Child child;
    if (!child.start(launch)) {
        RunResult result;
        result.status = 127;
        result.err = child.failure();
        return result;
    }
    return child.finish(options.input, options.timeout_seconds);
}

ScratchDir::ScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "helmet-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    if (path_.empty())
        return;
    std::error_code ignored;
    // Folders a test made read-only must be writable again to be removed.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        if (entry.is_directory(ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

Bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& path)
{
    const Bytes bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

Bytes stream_bytes(std::FILE* stream)
{
    std::rewind(stream);
    Bytes bytes;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream))
        bytes.push_back(static_cast<std::uint8_t>(c));
    return bytes;
}

void write_file(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void write_text(const std::string& path, const std::string& text)
{
    write_file(path, Bytes(text.begin(), text.end()));
}

bool file_exists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::string find_tool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

XServer::XServer()
{
    const std::string xvfb = find_tool("Xvfb");
    if (xvfb.empty())
        return;
    // Xvfb picks a free display number and writes it to its standard
    // output once it accepts clients.
    ChildSpec launch;
    launch.program = xvfb;
    launch.args = {"Xvfb",         "-displayfd", "1",   "-screen", "0",
                   "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
    launch.output.kind = ChildStream::Kind::pipe;
    if (!server.start(launch))
        return;
    std::string number;
    if (server.next_line(number, 10000) && !number.empty())
        display = ":" + number;
}

XServer::~XServer()
{
    server.stop();
}

RunResult XServer::xdotool(const std::vector<std::string>& args, int timeout_seconds) const
{
    RunOptions options;
    options.env = {{"DISPLAY", display}};
    options.timeout_seconds = timeout_seconds;
    std::vector<std::string> words = {"xdotool"};
    words.insert(words.end(), args.begin(), args.end());
    return run_program(find_tool("xdotool"), words, options);
}

bool read_dump(const std::string& name, ScreenDump& dump, std::string* why)
{
    auto fail = [&](const std::string& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const std::string png_path = name + ".png";
    std::FILE* file = std::fopen(png_path.c_str(), "rb");
    if (!file)
        return fail("no " + png_path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return fail("damaged " + png_path);
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const auto width = png_get_image_width(png, info);
    const auto height = png_get_image_height(png, info);
    const int colour_type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (width != 320 || height != 200 || colour_type != PNG_COLOR_TYPE_PALETTE || depth != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return fail(png_path + " is not a 320 x 200 8-bit palette PNG");
    }
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    dump.palette.fill(0);
    for (int i = 0; i < count && i < 256; ++i) {
        dump.palette[3 * i] = colours[i].red;
        dump.palette[3 * i + 1] = colours[i].green;
        dump.palette[3 * i + 2] = colours[i].blue;
    }
    for (int y = 0; y < 200; ++y)
        png_read_row(png, dump.pixels.data() + 320 * y, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);

    std::ifstream text(name + ".txt");
    if (!text)
        return fail("no " + name + ".txt");
    dump.text.clear();
    for (std::string line; std::getline(text, line);)
        dump.text.push_back(line);
    if (dump.text.size() != 25)
        return fail(name + ".txt has " + std::to_string(dump.text.size()) + " lines, not 25");
    return true;
}

}  // namespace test_support
