#include "test_support.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace test_support {

namespace {

// A setting of the test leg: the environment variable, else the value the
// build was configured with.
std::string setting(const char* name, const char* configured)
{
    const char* from_environment = std::getenv(name);
    return from_environment != nullptr ? from_environment : configured;
}

}  // namespace

std::string bin_dir()
{
    const std::string programs = setting("HELMET_TEST_PROGRAMS", HELMET_TEST_PROGRAMS);
    return programs.empty() ? HELMET_BIN : programs;
}
std::string host_bin_dir()
{
    return HELMET_BIN;
}
bool target_is_windows()
{
    return setting("HELMET_TEST_TARGET", HELMET_TEST_TARGET) == "windows";
}
bool target_is_node()
{
    return setting("HELMET_TEST_TARGET", HELMET_TEST_TARGET) == "node";
}
bool target_names_by_base_name()
{
    return target_is_windows() || target_is_node();
}

std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::vector<std::string> runner_words()
{
    return words_of(setting("HELMET_TEST_RUNNER", HELMET_TEST_RUNNER));
}

std::string fixtures_dir()
{
    return HELMET_FIXTURES;
}

ScratchDir::ScratchDir()
{
    // A name no folder has yet, readable by its owner only, as mkdtemp
    // makes it.
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return;
    std::random_device random;
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        std::string name = "helmet-test-";
        for (int i = 0; i < 6; ++i)
            name += LETTERS[random() % 36];
        const std::filesystem::path candidate = temporary / name;
        if (std::filesystem::create_directory(candidate, error)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
            path_ = candidate.string();
        }
    }
}

ScratchDir::~ScratchDir()
{
    if (path_.empty())
        return;
    std::error_code ignored;
    // Folders a test made read-only must be writable again to be removed,
    // and on Windows files too. Links are left alone: what they lead to
    // may lie outside.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        if (!entry.is_symlink(ignored) &&
            (entry.is_directory(ignored) || entry.is_regular_file(ignored)))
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

void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string first_line(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

}  // namespace test_support
