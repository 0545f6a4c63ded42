// The key lists in the committed files (README.md, the manual page, the
// Windows zip's README.txt) are what the command table gives today: a row
// added, changed or removed fails here until helmed_keys --update has
// written the files again.
#include <gtest/gtest.h>

#include <string>

#include "editor/key_lists.h"
#include "test_support.h"

namespace {

TEST(GeneratedLists, InTheCommittedFilesMatchTheCommandTable)
{
    for (const GeneratedList& list : GENERATED_LISTS) {
        SCOPED_TRACE(list.file);
        const std::string text =
            test_support::read_text(std::string(HELMET_SOURCE) + "/" + list.file);
        ASSERT_FALSE(text.empty());
        std::size_t begin = 0;
        std::size_t end = 0;
        std::string why;
        ASSERT_TRUE(find_list(text, list, begin, end, why)) << why;
        EXPECT_EQ(text.substr(begin, end - begin), list_contents(list))
            << list.file << ": the list after \"" << list.first
            << "\" differs from the command table; write it again with\n"
            << "    build/bin/helmed_keys --update " << HELMET_SOURCE;
    }
}

}  // namespace
