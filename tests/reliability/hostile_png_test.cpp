// Hostile and piped pictures, end to end through helmtool import: PNG files
// that make a reader allocate or inflate without bound, and pictures that
// come through a pipe, which cannot seek back. Each run gives its one
// message and status 1, or imports the picture; none ends by a signal,
// hangs, shows a sanitizer report or changes the helmet file it failed to
// write.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hostile_files.h"
#include "test_support.h"

namespace {

using hostile::Bytes;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::ScratchDir;

void put_big_endian(Bytes& bytes, std::uint32_t value)
{
    for (const int shift : {24, 16, 8, 0})
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One chunk: length, type, data and the CRC of type and data.
void put_chunk(Bytes& png, const char* type, const Bytes& data)
{
    put_big_endian(png, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    put_big_endian(png, static_cast<std::uint32_t>(crc32(0, typed.data(), typed.size())));
}

const Bytes SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A 48 x 48 8-bit grey header.
Bytes header_chunk()
{
    Bytes data;
    put_big_endian(data, 48);
    put_big_endian(data, 48);
    data.insert(data.end(), {8, 0, 0, 0, 0});  // depth 8, grey, deflate, no filter, no interlace
    Bytes png = SIGNATURE;
    put_chunk(png, "IHDR", data);
    return png;
}

// The rows of a grey picture with a value of its own in every column and
// row, each row led by filter byte 0.
Bytes picture_rows()
{
    Bytes rows;
    for (int y = 0; y < 48; ++y) {
        rows.push_back(0);
        for (int x = 0; x < 48; ++x)
            rows.push_back(static_cast<std::uint8_t>(5 * x + 3 * y));
    }
    return rows;
}

// The rows deflated; with ends_stream false the stream is left open behind
// them, at a byte boundary (a sync flush), for more blocks to follow.
Bytes deflated_rows(bool ends_stream)
{
    Bytes rows = picture_rows();
    z_stream stream{};
    deflateInit(&stream, 9);
    Bytes out(rows.size() + 1024);
    stream.next_in = rows.data();
    stream.avail_in = static_cast<uInt>(rows.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, ends_stream ? Z_FINISH : Z_SYNC_FLUSH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The image data in IDAT chunks of at most 1 MiB, and the end chunk.
Bytes with_image_data(Bytes png, const Bytes& data)
{
    constexpr std::size_t PIECE = 1 << 20;
    for (std::size_t at = 0; at < data.size(); at += PIECE)
        put_chunk(png, "IDAT",
                  Bytes(data.begin() + static_cast<long>(at),
                        data.begin() + static_cast<long>(std::min(data.size(), at + PIECE))));
    put_chunk(png, "IEND", {});
    return png;
}

Bytes plain_picture()
{
    return with_image_data(header_chunk(), deflated_rows(true));
}

// 42 bytes: the header, then an sPLT chunk that claims 0x7A010618 bytes
// and holds one.
Bytes huge_chunk_claim()
{
    Bytes png = header_chunk();
    put_big_endian(png, 0x7A010618);
    png.insert(png.end(), {'s', 'P', 'L', 'T', 'x'});
    return png;
}

// Bits into bytes, lowest bit first, as deflate packs them.
struct BitWriter {
    Bytes bytes;
    std::uint32_t pending = 0;
    int count = 0;
    void put(std::uint32_t bits, int length)
    {
        pending |= bits << count;
        count += length;
        while (count >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(pending));
            pending >>= 8;
            count -= 8;
        }
    }
    // A Huffman code goes in from its highest bit.
    void put_code(std::uint32_t code, int length)
    {
        std::uint32_t reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed = reversed << 1 | ((code >> i) & 1);
        put(reversed, length);
    }
};

// The picture's rows, then a deflate block with fixed codes that goes on
// for about 10 MB and never ends: a literal 0, then copies of 258 bytes at
// distance 1 (length code 285 in 8 bits, distance code 0 in 5), 13 bits for
// 258 bytes, about 13 GB inflated. Eight copies take 104 bits, so from its
// third byte on the block repeats every 13 bytes.
Bytes image_data_going_on_for_gigabytes()
{
    BitWriter block;
    block.put(0, 1);          // not the last block
    block.put(1, 2);          // fixed codes
    block.put_code(0x30, 8);  // literal 0
    for (int i = 0; i < 8 * 4; ++i) {
        block.put_code(0xC5, 8);  // length 258
        block.put_code(0, 5);     // distance 1
    }
    const Bytes period(block.bytes.begin() + 2, block.bytes.begin() + 15);
    Bytes data = deflated_rows(false);
    data.insert(data.end(), block.bytes.begin(), block.bytes.begin() + 2);
    while (data.size() < 10'000'000)
        data.insert(data.end(), period.begin(), period.end());
    return with_image_data(header_chunk(), data);
}

// A zlib stream of length zero bytes, which it packs into about a
// thousandth of that.
Bytes deflated_zeros(std::size_t length)
{
    const Bytes zeros(length, 0);
    uLongf packed_length = compressBound(static_cast<uLong>(length));
    Bytes packed(packed_length);
    compress2(packed.data(), &packed_length, zeros.data(), static_cast<uLong>(length), 9);
    packed.resize(packed_length);
    return packed;
}

// The picture behind 200 text chunks (zTXt) that each inflate to just
// under 8 MiB, an international text (iTXt) and a colour profile (iCCP)
// of that size, and a plain text of 4 MB: about 1.6 MB in all, 1.6 GB to
// inflate. None of it is needed to read the picture.
Bytes text_before_the_picture()
{
    const Bytes packed = deflated_zeros((std::size_t{8} << 20) - 64);
    Bytes png = header_chunk();
    const auto with = [](const std::string& head, const Bytes& tail) {
        Bytes data(head.begin(), head.end());
        data.insert(data.end(), tail.begin(), tail.end());
        return data;
    };
    put_chunk(png, "iCCP", with(std::string("profile\0\0", 9), packed));
    for (int i = 0; i < 200; ++i)
        put_chunk(png, "zTXt", with(std::string("Comment\0\0", 9), packed));
    put_chunk(png, "iTXt", with(std::string("Comment\0\1\0en\0Kommentar\0", 24), packed));
    put_chunk(png, "tEXt", with(std::string("Comment\0", 8), Bytes(4'000'000, 'a')));
    return with_image_data(png, deflated_rows(true));
}

// The pictures, made when a test needs them: some are large.
enum class Picture {
    plain,
    plain_pcx,
    huge_chunk_claim,
    going_on_for_gigabytes,
    oversized,
    text_before_the_picture,
};

Bytes picture_of(Picture picture)
{
    switch (picture) {
    case Picture::plain:
        return plain_picture();
    case Picture::plain_pcx:
        return hostile::pcx_file();
    case Picture::huge_chunk_claim:
        return huge_chunk_claim();
    case Picture::going_on_for_gigabytes:
        return image_data_going_on_for_gigabytes();
    case Picture::text_before_the_picture:
        return text_before_the_picture();
    case Picture::oversized: {
        Bytes bytes = plain_picture();
        bytes.resize(bytes.size() + (std::size_t{17} << 20), 0);
        return bytes;
    }
    }
    return {};
}

enum class Source { file, pipe };

// The start of the line that an import that worked writes on standard error.
const std::string IMPORT_REPORT = "helmtool: helmet 5: 2304 pixels, ";

struct PictureCase {
    const char* name;
    Picture picture;
    Source source;
    int status;
    std::string message;  // the whole message, or its start when starts_only
    bool starts_only = false;
    Picture reference = Picture::plain;  // imported from a file, what a run that works gives
    int allocation_mb = 64;              // an allocation over this is a sanitizer report
};
void PrintTo(const PictureCase& c, std::ostream* out)
{
    *out << c.name;
}

// What helmtool import makes of original with helmet 5 from picture, read
// from a file.
Bytes imported(const Bytes& original, const Bytes& picture)
{
    const ScratchDir folder;
    test_support::write_file(folder.file("a.dat"), original);
    test_support::write_file(folder.file("in.pic"), picture);
    RunOptions options;
    options.cwd = folder.path();
    const RunResult result = test_support::run_program(
        hostile::bin("helmtool"), {"helmtool", "import", "a.dat", "5", "in.pic"}, options);
    EXPECT_EQ(result.status, 0) << result.err;
    return test_support::read_file(folder.file("a.dat"));
}

class HostilePicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(HostilePicture, IsImportedOrRefusedWithItsMessage)
{
    const PictureCase& c = GetParam();
    if (c.source == Source::pipe && test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no /dev/stdin";
    const ScratchDir folder;
    const Bytes original = hostile::helmet_file(hostile::pictures(HELMET_COUNT));
    test_support::write_file(folder.file("a.dat"), original);
    RunOptions options;
    options.cwd = folder.path();
    options.timeout_seconds = 60;
    // An allocation over 64 MB is a sanitizer report, as memory a picture
    // of helmets never needs; a picture that needs nothing large, less.
    options.env["ASAN_OPTIONS"] = "max_allocation_size_mb=" + std::to_string(c.allocation_mb);
    const Bytes picture = picture_of(c.picture);
    std::string source = "in.png";
    if (c.source == Source::file) {
        test_support::write_file(folder.file(source), picture);
    } else {
        source = "/dev/stdin";
        options.input.assign(picture.begin(), picture.end());
    }
    const RunResult result = test_support::run_program(
        hostile::bin("helmtool"), {"helmtool", "import", "a.dat", "5", source}, options);

    EXPECT_EQ(hostile::trouble(result), "");
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.starts_only) {
        EXPECT_EQ(result.err.substr(0, c.message.size()), c.message) << result.err;
    } else {
        EXPECT_EQ(result.err, c.message);
    }
    const Bytes after = test_support::read_file(folder.file("a.dat"));
    if (c.status != 0) {
        EXPECT_EQ(after, original);
    } else {
        EXPECT_EQ(after, imported(original, picture_of(c.reference)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Import, HostilePicture,
    ::testing::Values(
        // libpng allocated all 2 GB before it found the file short.
        PictureCase{"AChunkClaimingTwoGigabytes", Picture::huge_chunk_claim, Source::file, 1,
                    "helmtool: in.png: damaged PNG picture (", true},
        // Trailing image data is not inflated: the picture is complete.
        // An import that works tells what it took in.
        PictureCase{"ImageDataGoingOnForGigabytes", Picture::going_on_for_gigabytes, Source::file,
                    0, IMPORT_REPORT, true},
        // A pipe cannot seek back to tell PNG from PCX: read whole first.
        PictureCase{"APipedPng", Picture::plain, Source::pipe, 0, IMPORT_REPORT, true},
        PictureCase{"APipedPcx", Picture::plain_pcx, Source::pipe, 0, IMPORT_REPORT, true,
                    Picture::plain_pcx},
        PictureCase{"APipeOfMoreThan16MiB", Picture::oversized, Source::pipe, 1,
                    "helmtool: /dev/stdin is longer than 16 MiB\n"},
        // Text and colour profiles are skipped, never inflated (nor kept):
        // nothing of 2 MB or more is allocated for them.
        PictureCase{"TextChunksInflatingToGigabytes", Picture::text_before_the_picture,
                    Source::file, 0, IMPORT_REPORT, true, Picture::plain, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
