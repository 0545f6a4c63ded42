// load_helmets, save_helmets and switch_file on real files in a scratch
// folder. Where the editor ends the program, or must run as another user or
// under a limit, a death test runs it.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "editor/editor_state.h"
#include "editor_fixture.h"

namespace {

using helmet_files::Bytes;
using helmet_files::helmet_file;
using helmet_files::picture;
using helmet_files::pictures;
using helmet_files::plain;
using helmet_files::Records;
using helmet_files::word_at;
using test_support::read_file;
using test_support::write_file;

// The name is relative, so it names a file in the scratch folder that SetUp made current. Messages
// show it in upper case, which is why the patterns below say HELMETS.DAT.
constexpr const char* FILE_NAME = "helmets.dat";

void set_mode(const std::string& path, unsigned mode)
{
    // With no further option the call replaces all the permission bits instead of adding to them,
    // so 0444 really takes the write bits away. The perms values are the POSIX octal bits, so the
    // cast needs no translation.
    std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode));
}

unsigned mode_of(const std::string& path)
{
    // status follows a symbolic link to its target. The mask keeps the nine rwx bits and the
    // set-user, set-group and sticky bits.
    return static_cast<unsigned>(std::filesystem::status(path).permissions()) & 07777;
}

class EditorFiles : public EditorFixture {
protected:
    // Writes the file, starts the editor on it and loads it.
    void load(const Bytes& contents, const std::string& name = FILE_NAME)
    {
        // The file must be on disk before start, because start-up fails on a name it cannot open.
        write_file(name, contents);
        start({name});
        // A failed ASSERT returns from this helper only; the calling test still runs on after it.
        ASSERT_EQ(load_helmets(state), LoadResult::ok);
    }
    // A save that must work.
    void save()
    {
        // The message must stay empty as well as the result being true, so a save that works but
        // leaves a complaint fails the test.
        std::string message;
        EXPECT_TRUE(save_helmets(state, message)) << message;
        EXPECT_EQ(message, "");
    }
};
using EditorFilesDeathTest = EditorFiles;

// Saves in a child process (the death tests' way of running as another
// user or under a file size limit) and ends it: status 0 when the save
// worked and cleared modified (3 when it did not clear it); 1 when it failed, gave as its message
// what went to standard error and left every helmet and modified as they were; 4 when a failure
// changed any of that.
[[noreturn]] void save_and_exit(EditorState& state)
{
    const bool modified = state.modified;
    // Copies the helmets themselves, not the pointer; otherwise the comparison after a failed save
    // would set the state against itself and always hold.
    const auto helmets = std::make_unique<HelmetSet>(*state.helmets);
    std::string message;
    if (save_helmets(state, message))
        std::exit(state.modified ? 3 : 0);
    std::fputs(message.c_str(), stderr);  // a second time: the pattern wants it twice
    // The conditional takes the whole && as its condition, so status 1 needs both modified and all
    // the helmets unchanged, and a change in either gives 4.
    std::exit(state.modified == modified && *state.helmets == *helmets ? 1 : 4);
}

// ---- loading ----

TEST_F(EditorFiles, OneFrameGivesHelmetOneAndThirtyNineOfItsTopLeftColour)
{
    // Written out instead of calling load, because modified has to be set between start-up and
    // loading to show that the load is what clears it.
    write_file(FILE_NAME, helmet_file({picture(3)}));
    start({FILE_NAME});
    state.modified = true;
    ASSERT_EQ(load_helmets(state), LoadResult::ok);
    EXPECT_FALSE(state.modified);
    // The header keeps the count found in the file, although all 40 helmets in memory are filled.
    EXPECT_EQ(state.header.frame_count, 1);
    EXPECT_EQ((*state.helmets)[0], picture(3));
    for (int i = 1; i < HELMET_COUNT; ++i)
        EXPECT_EQ((*state.helmets)[i], plain(picture(3)[0])) << "helmet " << i;
}

TEST_F(EditorFiles, FortyFramesFillNothing)
{
    // With a frame for each helmet there is nothing to derive from frame 0, so every picture must
    // arrive unchanged.
    load(helmet_file(pictures(HELMET_COUNT)));
    EXPECT_EQ(helmets(), pictures(HELMET_COUNT));
}

TEST_F(EditorFiles, RecordsPointingElsewhereAndBytesBehindTheFramesAreIgnored)
{
    // The offsets in these records are wrong, so the pictures come out right only if the frames
    // are read one after another from the end of the table.
    Bytes contents = helmet_file(pictures(HELMET_COUNT), Records::junk);
    contents.insert(contents.end(), 300, 0x7F);  // a run header that would overrun its row
    load(contents);
    EXPECT_EQ(helmets(), pictures(HELMET_COUNT));
}

TEST_F(EditorFiles, ReloadReadsTheFileFromItsStartAgain)
{
    // The first load leaves the stream behind the frames it read. The second call gets no new
    // start-up, so it has to go back to the beginning of the same stream itself.
    load(helmet_file(pictures(2)));
    (*state.helmets)[0].fill(1);
    state.modified = true;
    ASSERT_EQ(load_helmets(state), LoadResult::ok);
    EXPECT_EQ((*state.helmets)[0], picture(0));
    EXPECT_FALSE(state.modified);
}

struct LoadFailureCase {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    Bytes contents;
    LoadResult expected;
};
// GoogleTest finds this through the argument's namespace and uses it in its reports; without it
// the case would be printed as raw bytes.
void PrintTo(const LoadFailureCase& c, std::ostream* out)
{
    *out << c.name;
}

using helmet_builder::cut;
using helmet_builder::with_byte;

Bytes with_count(const Bytes& bytes, std::uint16_t count)
{
    return helmet_builder::with_word(bytes, 8, count);
}

std::vector<LoadFailureCase> load_failure_cases()
{
    const Bytes two = helmet_file(pictures(2));
    // Ten bytes of magic and count, then one 14-byte record for each frame: 38 for two frames.
    const std::size_t frames_start = 10 + 14 * 2;
    // The first byte of the second frame. A file cut to this length holds frame 0 whole and
    // nothing of frame 1.
    const std::size_t frame0_end = frames_start + helmet_files::coded(picture(0)).size();
    Bytes upper = two;
    for (int i = 0; i < 8; ++i)
        upper[i] = static_cast<std::uint8_t>(ANIM_MAGIC[i] - 'a' + 'A');
    // The cases also fix the order of the checks. A wrong magic in a file cut at byte 29, inside
    // the second record, counts as unreadable, so the table is read before the magic is judged. A
    // count of zero needs no table, so ten bytes are enough for bad_format.
    return {
        {"MagicInUpperCase", upper, LoadResult::bad_format},
        {"MagicLastByteDiffers", with_byte(two, 7, 'n'), LoadResult::bad_format},
        {"FirstTagNot1774", with_byte(two, 10, 0xEF), LoadResult::bad_format},
        {"CountZero", cut(with_count(two, 0), 10), LoadResult::bad_format},
        {"CountAboveForty", with_count(helmet_file(pictures(HELMET_COUNT)), 41),
         LoadResult::bad_format},
        {"Empty", {}, LoadResult::header_unreadable},
        {"CutInsideTheCount", cut(two, 9), LoadResult::header_unreadable},
        {"CutInsideTheTable", cut(two, 10 + 14 + 5), LoadResult::header_unreadable},
        {"CutInsideTheTableWithAWrongMagic", cut(with_byte(two, 0, 'X'), 10 + 14 + 5),
         LoadResult::header_unreadable},
        {"CutAtTheRunHeaderOfTheSecondFrame", cut(two, frame0_end), LoadResult::frame_unreadable},
        {"CutInsideTheLastRunOfTheLastFrame", cut(two, two.size() - 1),
         LoadResult::frame_unreadable},
        {"RunLongerThanItsRow", with_byte(two, frames_start, 0x7F), LoadResult::frame_unreadable},
    };
}

// Only the parameter interface is added, because EditorFixture already derives from
// ::testing::Test and TestWithParam would bring in a second copy of that base.
class LoadFailure : public EditorFiles, public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(LoadFailure, IsTold)
{
    // load cannot be used here, as it insists on success. Start-up has to get through even with an
    // empty file, since it is load_helmets that judges the contents.
    write_file(FILE_NAME, GetParam().contents);
    start({FILE_NAME});
    EXPECT_EQ(load_helmets(state), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadFailure, ::testing::ValuesIn(load_failure_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// GoogleTest runs suites whose names end in DeathTest before the others. The file here is a good
// one: fail_load is called directly and takes only the path from the state.
TEST_F(EditorFilesDeathTest, FailLoadRestoresTheModeAndNamesThePathInUpperCase)
{
    std::filesystem::create_directory("sub");
    write_file("sub/Helmets.dat", helmet_file({picture(0)}));
    start({"sub/Helmets.dat"});
    // Each EXPECT_EXIT runs its statement in a child process, so the state here survives and can
    // be used for the next result. The anchors make the pattern cover everything written to
    // standard error.
    EXPECT_EXIT(fail_load(state, LoadResult::header_unreadable), ::testing::ExitedWithCode(1),
                "^helmed: error reading SUB/HELMETS.DAT header\n$");
    EXPECT_EXIT(fail_load(state, LoadResult::bad_format), ::testing::ExitedWithCode(1),
                "^helmed: SUB/HELMETS.DAT: bad format\n$");
    EXPECT_EXIT(fail_load(state, LoadResult::frame_unreadable), ::testing::ExitedWithCode(1),
                "^helmed: error reading SUB/HELMETS.DAT\n$");
}

// ---- saving ----

TEST_F(EditorFiles, FortyOneColourHelmetsGiveTheSmallestFileAndCutALongerOne)
{
    // The 5000 extra bytes are ignored on loading, but would remain behind the new frames if a
    // save only wrote over the start of the file.
    Bytes longer = helmet_file(pictures(HELMET_COUNT));
    longer.insert(longer.end(), 5000, 0x55);
    load(longer);
    std::vector<FrameImage> plains;
    for (int i = 0; i < HELMET_COUNT; ++i) {
        plains.push_back(plain(static_cast<std::uint8_t>(100 + i)));
        (*state.helmets)[i] = plains.back();
    }
    state.modified = true;
    save();

    const Bytes saved = read_file(FILE_NAME);
    // 10 bytes of header, 40 records of 14 and 40 one-colour frames of 96: 10 + 560 + 3840 = 4410.
    ASSERT_EQ(saved.size(), 4410u);
    EXPECT_EQ(word_at(saved, 8), 40);
    for (int i = 0; i < HELMET_COUNT; ++i) {
        const std::size_t record = 10 + 14 * static_cast<std::size_t>(i);
        // The word at offset 2 of a record is where its frame starts and the one at offset 6 is
        // its length. Frame 39 starts at 570 + 96 * 39 = 4314 and ends at 4410, the end of the
        // file.
        EXPECT_EQ(word_at(saved, record + 2), 570 + 96 * i) << "record " << i;
        EXPECT_EQ(word_at(saved, record + 6), 96) << "record " << i;
    }
    EXPECT_EQ(saved, helmet_file(plains));
    EXPECT_FALSE(state.modified);
    EXPECT_EQ(state.header.frame_count, 40);
}

TEST_F(EditorFiles, OneFrameFileBecomesFortyFramesThatLoadBackTheSame)
{
    load(helmet_file({picture(5)}));
    (*state.helmets)[39].fill(3);
    const std::vector<FrameImage> before = helmets();
    save();

    EXPECT_EQ(read_file(FILE_NAME), helmet_file(before));
    // Wiped so that the comparison below can succeed only with what the load brings back from
    // disk.
    for (auto& helmet : *state.helmets)
        helmet.fill(0);
    ASSERT_EQ(load_helmets(state), LoadResult::ok);
    EXPECT_EQ(state.header.frame_count, 40);
    EXPECT_EQ(helmets(), before);
}

TEST_F(EditorFiles, SavingAFileThisEditorWroteGivesTheSameBytesEveryTime)
{
    const Bytes original = helmet_file(pictures(HELMET_COUNT));
    load(original);
    save();
    EXPECT_EQ(read_file(FILE_NAME), original);
    // The second save starts from the stream and header the first one left in the state, so it
    // would show anything left wrong there.
    save();
    EXPECT_EQ(read_file(FILE_NAME), original);
}

TEST_F(EditorFiles, JunkRecordsAreRebuilt)
{
    // Loading passes over the junk table, so the offsets and lengths saved have to be worked out
    // from the frames.
    load(helmet_file(pictures(HELMET_COUNT), Records::junk));
    save();
    EXPECT_EQ(read_file(FILE_NAME), helmet_file(pictures(HELMET_COUNT)));
}

TEST_F(EditorFiles, SaveReplacesTheFileAndLeavesNothingElse)
{
    write_file(FILE_NAME, helmet_file({picture(1)}));
    const std::uint64_t old_inode = inode_of(FILE_NAME);
    start({FILE_NAME});
    ASSERT_EQ(load_helmets(state), LoadResult::ok);
    save();

    const std::uint64_t new_inode = inode_of(FILE_NAME);
    ASSERT_NE(new_inode, 0u);
    EXPECT_NE(new_inode, old_inode);  // a new file took the old one's place
    EXPECT_EQ(entries(), std::set<std::string>{FILE_NAME});
    // The stream now refers to the new file.
    EXPECT_EQ(test_support::file_identity(state.current_file.handle.get()), new_inode);
}

TEST_F(EditorFiles, SaveKeepsThePermissionBits)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows files have no POSIX permission bits";
    write_file(FILE_NAME, helmet_file({picture(1)}));
    // A newly made file gets its mode from the umask, 0644 with the common 022, so 0640 survives
    // only if the save carries it over to the new file.
    set_mode(FILE_NAME, 0640);
    start({FILE_NAME});
    ASSERT_EQ(load_helmets(state), LoadResult::ok);
    save();
    EXPECT_EQ(mode_of(FILE_NAME), 0640u);
}

TEST_F(EditorFiles, SaveThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "symbolic links on Windows need a right that users do not have";
    std::filesystem::create_directory("real");
    write_file("real/helmets.dat", helmet_file({picture(2)}));
    // Renaming a new file over link.dat would turn the link into an ordinary file, so the save has
    // to find the target and replace that instead.
    std::filesystem::create_symlink("real/helmets.dat", "link.dat");
    start({"link.dat"});
    ASSERT_EQ(load_helmets(state), LoadResult::ok);
    const std::vector<FrameImage> before = helmets();
    save();

    EXPECT_TRUE(std::filesystem::is_symlink("link.dat"));
    EXPECT_EQ(std::filesystem::read_symlink("link.dat"), "real/helmets.dat");
    EXPECT_EQ(read_file("real/helmets.dat"), helmet_file(before));
    EXPECT_EQ(entries("real"), std::set<std::string>{"helmets.dat"});
}

// Where no new file can be made beside the old one, the file is rewritten in
// place: the same inode, cut to its new length. Root may write in any folder,
// so the save runs as an ordinary user in a child process.
TEST_F(EditorFilesDeathTest, AFolderThatTakesNoNewFileGetsTheFileRewrittenInPlace)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "a Windows folder takes new files whatever its attributes say";
    std::filesystem::create_directory("locked");
    Bytes longer = helmet_file(pictures(HELMET_COUNT));
    longer.insert(longer.end(), 3000, 0);
    write_file("locked/helmets.dat", longer);
    // Lets the ordinary user write the file itself, so that only the folder stands in the way of
    // the save.
    set_mode("locked/helmets.dat", 0666);
    const std::uint64_t old_inode = inode_of("locked/helmets.dat");
    start({"locked/helmets.dat"});
    ASSERT_EQ(load_helmets(state), LoadResult::ok);
    (*state.helmets)[7] = plain(9);
    const std::vector<FrameImage> edited = helmets();
    set_mode(".", 0755);  // the ordinary user may look in
    // Without the write bit no name can be added to or removed from the folder, while files in it
    // can still be opened.
    set_mode("locked", 0555);

    // Status 2 means the user could not be changed; it matches no expected status, so the test
    // fails instead of passing with the wrong rights.
    EXPECT_EXIT(
        {
            if (!test_support::become_ordinary_user())
                std::exit(2);
            save_and_exit(state);
        },
        ::testing::ExitedWithCode(0), "^$");

    // Gives the write bit back, without which only root could remove the file from this folder.
    set_mode("locked", 0755);
    // The same inode shows that the file was written in place, and the exact bytes that the 3000
    // extra ones were cut off.
    EXPECT_EQ(inode_of("locked/helmets.dat"), old_inode);
    EXPECT_EQ(read_file("locked/helmets.dat"), helmet_file(edited));
    EXPECT_EQ(entries("locked"), std::set<std::string>{"helmets.dat"});
}

// A file whose write permission was taken away while the editor had it
// open is not written behind the user's back.
TEST_F(EditorFilesDeathTest, AFileMadeReadOnlySinceStartUpIsLeftAlone)
{
    const Bytes original = helmet_file({picture(6)});
    load(original);
    set_mode(".", 0755);  // the ordinary user may look in
    set_mode(FILE_NAME, 0444);
    EXPECT_EXIT(
        {
            if (!test_support::become_ordinary_user())
                std::exit(2);
            save_and_exit(state);
        },
        ::testing::ExitedWithCode(1),
        "^helmed: can't write to HELMETS.DAT\nhelmed: HELMETS.DAT may not be written\n"
        "helmed: can't write to HELMETS.DAT\nhelmed: HELMETS.DAT may not be written\n$");
    EXPECT_EQ(read_file(FILE_NAME), original);
    EXPECT_EQ(entries(), std::set<std::string>{FILE_NAME});
}

struct WriteFailureCase {
    const char* name;
    std::uint64_t size_limit;  // bytes a file may grow to
    const char* message;
};
void PrintTo(const WriteFailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// A write past the limit fails instead of ending the process.
void limit_file_size(std::uint64_t bytes)
{
    // To be called only inside a death test's statement, as both the limit and the exit apply to
    // the whole process.
    if (!test_support::limit_file_size(bytes))
        std::exit(2);
}

class SaveFailureDeathTest : public EditorFiles,
                             public ::testing::WithParamInterface<WriteFailureCase> {};

// The file size limit stops the write in the table (which ends at byte 570),
// in the first frame or in a later one. The limit holds for the captured
// standard error too, so it stays above the length of a message.
TEST_P(SaveFailureDeathTest, TellsWhereItFailedAndLeavesTheOldFileAlone)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no file size limits";
    // Junk records make the original differ from what a save writes, so equal bytes afterwards
    // mean the old file was not replaced.
    const Bytes original = helmet_file(pictures(HELMET_COUNT), Records::junk);
    load(original);
    // The records are rebuilt, so a save that got through would show.
    ASSERT_GT(helmet_file(helmets()).size(), GetParam().size_limit);

    const std::string line = std::string("helmed: ") + GetParam().message + " HELMETS.DAT\n";
    EXPECT_EXIT(
        {
            limit_file_size(GetParam().size_limit);
            save_and_exit(state);
        },
        ::testing::ExitedWithCode(1), "^" + line + line + "$");

    EXPECT_EQ(read_file(FILE_NAME), original);
    EXPECT_EQ(entries(), std::set<std::string>{FILE_NAME});
}

// A limit of 569 is one byte short of the whole table and still gives the table's message. With
// 600 the table fits and 30 bytes remain for the first frame, so the message changes to the one
// for frames.
INSTANTIATE_TEST_SUITE_P(
    Files, SaveFailureDeathTest,
    ::testing::Values(WriteFailureCase{"InTheTable", 100, "can't write to"},
                      WriteFailureCase{"AtTheTablesLastByte", 569, "can't write to"},
                      WriteFailureCase{"InTheFirstFrame", 600, "error writing"},
                      WriteFailureCase{"InALaterFrame", 6000, "error writing"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- opening ----

// The one opener: a file it opens comes with its names; one it cannot open
// leaves the file it was given as it was, so a refused drop changes nothing.
TEST_F(EditorFiles, OpeningGivesTheNamesOrTheMessageAndLeavesTheFileAlone)
{
    std::filesystem::create_directory("sub");
    write_file("sub/Mixed.dat", helmet_file({picture(0)}));
    write_file(FILE_NAME, helmet_file({picture(1)}));
    start({FILE_NAME});
    HelmetFile file;
    std::string message;
    ASSERT_TRUE(open_helmet_file(state, "sub/Mixed.dat", file, message)) << message;
    EXPECT_TRUE(file.handle);
    EXPECT_EQ(file.argument, "sub/Mixed.dat");
    EXPECT_EQ(file.path, "SUB/MIXED.DAT");
    EXPECT_EQ(file.name, "MIXED.DAT");
    EXPECT_EQ(message, "");

    std::FILE* const kept = file.handle.get();
    EXPECT_FALSE(open_helmet_file(state, "sub/none.dat", file, message));
    EXPECT_EQ(message,
              "helmed: cannot open sub/none.dat for update\n"
              "helmed: sub/none.dat does not exist");
    EXPECT_EQ(file.handle.get(), kept);
    EXPECT_EQ(file.argument, "sub/Mixed.dat");
    EXPECT_EQ(file.name, "MIXED.DAT");
}

// ---- switching ----

TEST_F(EditorFiles, AltfileSwapsTheFilesAndLoadsWhatASaveLeftOnDisk)
{
    std::filesystem::create_directory("sub");
    write_file("first.dat", helmet_file(pictures(HELMET_COUNT)));
    write_file("sub/Second.dat", helmet_file({picture(30)}));
    start({"first.dat", "sub/Second.dat"});
    ASSERT_EQ(load_helmets(state), LoadResult::ok);
    state.current_helmet = 7;
    state.clipboard->fill(4);
    (*state.helmets)[3] = plain(9);
    save();
    const std::vector<FrameImage> saved = helmets();

    switch_file(state);
    EXPECT_EQ(state.current_file.argument, "sub/Second.dat");
    EXPECT_EQ(state.current_file.path, "SUB/SECOND.DAT");
    EXPECT_EQ(state.current_file.name, "SECOND.DAT");
    EXPECT_EQ(state.other_file.argument, "first.dat");
    EXPECT_EQ(state.other_file.path, "FIRST.DAT");
    EXPECT_EQ(state.other_file.name, "FIRST.DAT");
    EXPECT_EQ((*state.helmets)[0], picture(30));
    EXPECT_EQ((*state.helmets)[39], plain(picture(30)[0]));
    EXPECT_EQ(state.current_helmet, 7);
    EXPECT_EQ(*state.clipboard, plain(4));

    // Edits that were not saved are given up by switching back.
    (*state.helmets)[0] = plain(1);
    state.modified = true;
    switch_file(state);
    EXPECT_EQ(state.current_file.path, "FIRST.DAT");
    EXPECT_EQ(helmets(), saved);
    EXPECT_FALSE(state.modified);
    switch_file(state);
    EXPECT_EQ((*state.helmets)[0], picture(30));
}

TEST_F(EditorFiles, AltfileOnTheSameFileTwiceLoadsTheSavedHelmets)
{
    write_file(FILE_NAME, helmet_file({picture(0)}));
    start({FILE_NAME, FILE_NAME});
    ASSERT_EQ(load_helmets(state), LoadResult::ok);
    (*state.helmets)[0] = plain(1);
    (*state.helmets)[20] = picture(20);
    // The save puts a new file under this name, so a stream opened on it earlier would still read
    // the old helmets. The switch has to open the name again.
    save();
    const std::vector<FrameImage> saved = helmets();
    for (auto& helmet : *state.helmets)
        helmet.fill(0);

    switch_file(state);
    EXPECT_EQ(helmets(), saved);
}

TEST_F(EditorFilesDeathTest, AltfileFailuresNameTheFileThatBecameCurrent)
{
    std::filesystem::create_directory("sub");
    write_file(FILE_NAME, helmet_file({picture(0)}));
    write_file("sub/bad.dat", with_byte(helmet_file({picture(1)}), 0, 'K'));
    start({FILE_NAME, "sub/bad.dat"});
    ASSERT_EQ(load_helmets(state), LoadResult::ok);
    EXPECT_EXIT(switch_file(state), ::testing::ExitedWithCode(1),
                "^helmed: SUB/BAD.DAT: bad format\n"
                "helmed: SUB/BAD.DAT is no helmet file; helmet files begin with kvpcanim\n$");
}

TEST_F(EditorFilesDeathTest, AltfileToAFileRemovedSinceStartUpNamesIt)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows removes no file that a program holds open";
    std::filesystem::create_directory("sub");
    write_file(FILE_NAME, helmet_file({picture(0)}));
    write_file("sub/gone.dat", helmet_file({picture(1)}));
    start({FILE_NAME, "sub/gone.dat"});
    ASSERT_EQ(load_helmets(state), LoadResult::ok);
    ASSERT_EQ(std::remove("sub/gone.dat"), 0);
    EXPECT_EXIT(
        switch_file(state), ::testing::ExitedWithCode(1),
        "^helmed: cannot open sub/gone.dat for update\nhelmed: sub/gone.dat does not exist\n$");
}

}  // namespace
