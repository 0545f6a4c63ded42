// What a file is, told by its first bytes: the kinds the second line of a
// message names, and the near misses that must not be taken for them.
#include "common/failure_reason.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ContentCase {
    const char* name;
    std::string first;  // the file's first bytes (all of a shorter file)
    FileContent content;
};

void PrintTo(const ContentCase& c, std::ostream* out)
{
    *out << c.name;
}

class Content : public ::testing::TestWithParam<ContentCase> {};

TEST_P(Content, IsToldByTheFirstBytes)
{
    const std::string& first = GetParam().first;
    const std::vector<std::uint8_t> bytes(first.begin(), first.end());
    EXPECT_EQ(content_of(bytes), GetParam().content);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    FailureReason, Content,
    ::testing::Values(ContentCase{"Empty", "", FileContent::empty},
                      ContentCase{"HelmetFile", "kvpcanim\x28\0"s, FileContent::helmet_file},
                      // A file cut inside the magic is a helmet file cut short.
                      ContentCase{"HelmetFileCutInTheMagic", "kvpc", FileContent::helmet_file},
                      ContentCase{"MagicInUpperCase", "KVPCANIM", FileContent::other},
                      ContentCase{"Png", "\x89PNG\r\n\x1a\n"s, FileContent::png},
                      // A PNG signature whose line ending was changed in transit is none.
                      ContentCase{"PngWithItsLineEndingChanged", "\x89PNG\n\x1a\n\0"s,
                                  FileContent::other},
                      ContentCase{"Gif87", "GIF87a", FileContent::gif},
                      ContentCase{"Gif89", "GIF89a", FileContent::gif},
                      ContentCase{"GifOfNoVersion", "GIF90a", FileContent::other},
                      ContentCase{"Jpeg", "\xff\xd8\xff\xe0"s, FileContent::jpeg},
                      ContentCase{"Bmp", "BM\x36\x24"s, FileContent::bmp},
                      ContentCase{"Pcx", "\x0a\x05\x01\x08"s, FileContent::pcx},
                      ContentCase{"PcxVersion0Unpacked", "\x0a\x00\x00\x08"s, FileContent::pcx},
                      ContentCase{"PcxCutAfterItsFirstByte", "\x0a", FileContent::pcx},
                      ContentCase{"TenThenNoPcxVersion", "\x0a\x01\x01\x08"s, FileContent::other},
                      ContentCase{"TenThenNoPcxEncoding", "\x0a\x05\x02\x08"s, FileContent::other},
                      ContentCase{"Text", "Helmet ideas", FileContent::other}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
