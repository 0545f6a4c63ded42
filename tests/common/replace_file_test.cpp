// Replacing files whole: the target only changes at the rename, links stay
// links, permission bits carry over, and nothing is left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/replace_file.h"
#include "test_support.h"
#include "test_system.h"

namespace {

using test_support::read_file;
using test_support::read_text;
using test_support::ScratchDir;
using test_support::write_text;

std::size_t entries_in(const std::string& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

unsigned mode_of(const std::string& path)
{
    return static_cast<unsigned>(std::filesystem::status(path).permissions()) & 07777;
}

void set_mode(const std::string& path, unsigned mode)
{
    std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode));
}

TEST(ReplaceFile, TargetChangesOnlyAtCommit)
{
    ScratchDir dir;
    const std::string target = dir.file("HELMETS.DAT");
    write_text(target, "old");
    ReplaceFile file;
    ASSERT_EQ(begin_replace(target, file), ReplaceResult::ok);
    std::fputs("new contents", file.stream);
    EXPECT_EQ(read_text(target), "old");
    ASSERT_EQ(commit_replace(file), ReplaceResult::ok);
    EXPECT_EQ(read_text(target), "new contents");
    EXPECT_EQ(entries_in(dir.path()), 1u);

    // The stream now belongs to the replaced file.
    std::rewind(file.stream);
    EXPECT_EQ(std::fgetc(file.stream), 'n');
}

TEST(ReplaceFile, TheNewFileKeepsTheTargetsMode)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows files have no POSIX permission bits";
    ScratchDir dir;
    const std::string target = dir.file("HELMETS.DAT");
    write_text(target, "old");
    set_mode(target, 0640);
    ReplaceFile file;
    ASSERT_EQ(begin_replace(target, file), ReplaceResult::ok);
    ASSERT_EQ(commit_replace(file), ReplaceResult::ok);
    EXPECT_EQ(mode_of(target), 0640u);
}

TEST(ReplaceFile, NewFileGetsTheUmaskMode)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "Windows has no umask";
    ScratchDir dir;
    const mode_t old_mask = umask(022);
    ReplaceFile file;
    ASSERT_EQ(begin_replace(dir.file("NEW.DAT"), file), ReplaceResult::ok);
    ASSERT_EQ(commit_replace(file), ReplaceResult::ok);
    umask(old_mask);
    EXPECT_EQ(mode_of(dir.file("NEW.DAT")), 0644u);
}

TEST(ReplaceFile, AbandonLeavesTheTargetAndNoTemporaryFile)
{
    ScratchDir dir;
    const std::string target = dir.file("HELMETS.DAT");
    write_text(target, "old");
    {
        ReplaceFile file;
        ASSERT_EQ(begin_replace(target, file), ReplaceResult::ok);
        std::fputs("half", file.stream);
        // Going out of scope abandons it.
    }
    EXPECT_EQ(read_text(target), "old");
    EXPECT_EQ(entries_in(dir.path()), 1u);

    ReplaceFile again;
    ASSERT_EQ(begin_replace(dir.file("NEW.DAT"), again), ReplaceResult::ok);
    abandon_replace(again);
    EXPECT_EQ(entries_in(dir.path()), 1u);
    EXPECT_FALSE(test_support::file_exists(dir.file("NEW.DAT")));
}

TEST(ReplaceFile, ALinkStaysALinkAndItsTargetIsReplaced)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "symbolic links on Windows need a right that users do not have";
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("real"));
    write_text(dir.file("real/HELMETS.DAT"), "old");
    std::filesystem::create_symlink("real/HELMETS.DAT", dir.file("link.dat"));
    ReplaceFile file;
    ASSERT_EQ(begin_replace(dir.file("link.dat"), file), ReplaceResult::ok);
    std::fputs("new", file.stream);
    ASSERT_EQ(commit_replace(file), ReplaceResult::ok);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.dat")));
    EXPECT_EQ(read_text(dir.file("real/HELMETS.DAT")), "new");
    EXPECT_EQ(entries_in(dir.file("real")), 1u);
}

TEST(ReplaceFile, RefusesWhatItCannotReplace)
{
    ScratchDir dir;
    ReplaceFile file;
    EXPECT_EQ(begin_replace(test_support::null_device(), file), ReplaceResult::not_regular_file);
    // A folder that is missing is no folder that refuses a new file.
    EXPECT_EQ(begin_replace(dir.file("no/such/folder/X.DAT"), file), ReplaceResult::failed);
    if (!test_support::is_superuser()) {  // root may write anything
        write_text(dir.file("RO.DAT"), "old");
        set_mode(dir.file("RO.DAT"), 0444);
        EXPECT_EQ(begin_replace(dir.file("RO.DAT"), file), ReplaceResult::target_not_writable);
    }
}

TEST(ReplaceFile, RefusesALinkToADevice)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "symbolic links on Windows need a right that users do not have";
    // As /dev/stdout can be.
    ScratchDir dir;
    std::filesystem::create_symlink("/dev/null", dir.file("to-null"));
    ReplaceFile file;
    EXPECT_EQ(begin_replace(dir.file("to-null"), file), ReplaceResult::not_regular_file);
}

// A file of two names keeps both: it is rewritten in place, and the stream
// then belongs to it, standing at its end. Nothing else is left.
TEST(ReplaceFile, AFileOfTwoNamesIsRewrittenInPlace)
{
    ScratchDir dir;
    const std::string target = dir.file("A.DAT");
    write_text(target, "the old contents, longer than the new");
    std::filesystem::create_hard_link(target, dir.file("B.DAT"));
    const std::uint64_t before = test_support::file_identity(target);

    ReplaceFile file;
    ASSERT_EQ(begin_replace(target, file), ReplaceResult::ok);
    std::fputs("new", file.stream);
    EXPECT_EQ(read_text(target), "the old contents, longer than the new");
    ASSERT_EQ(commit_replace(file), ReplaceResult::ok);
    EXPECT_EQ(read_text(target), "new");
    EXPECT_EQ(read_text(dir.file("B.DAT")), "new");
    EXPECT_EQ(test_support::file_identity(target), before);
    EXPECT_EQ(entries_in(dir.path()), 2u);
    EXPECT_EQ(file.kept_copy, "");
    EXPECT_EQ(std::ftell(file.stream), 3);
}

// A name the program made up is replaced whatever stands there: the link
// goes, and the file it led to is not touched.
TEST(ReplaceFile, AMadeUpNameReplacesTheLinkStandingThere)
{
    if (test_support::target_is_windows())
        GTEST_SKIP() << "symbolic links on Windows need a right that users do not have";
    ScratchDir dir;
    write_text(dir.file("elsewhere"), "not to be written");
    std::filesystem::create_symlink("elsewhere", dir.file("helmet-07.png"));
    ReplaceFile file;
    ASSERT_EQ(begin_replace(dir.file("helmet-07.png"), file, ReplaceName::made_up),
              ReplaceResult::ok);
    std::fputs("picture", file.stream);
    ASSERT_EQ(commit_replace(file, ReplaceSync::atomic_only), ReplaceResult::ok);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("helmet-07.png")));
    EXPECT_EQ(read_text(dir.file("helmet-07.png")), "picture");
    EXPECT_EQ(read_text(dir.file("elsewhere")), "not to be written");
}

// A name that is taken stays as it is, whatever stands there; a free one
// is given to the file.
TEST(RenameToNew, GivesAFreeNameAndLeavesATakenOne)
{
    ScratchDir dir;
    write_text(dir.file("copy"), "the copy");
    write_text(dir.file("taken"), "someone else's");
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_EQ(rename_to_new(dir.file("copy"), dir.file("taken")), RenameFailure::taken);
    EXPECT_EQ(rename_to_new(dir.file("copy"), dir.file("folder")), RenameFailure::taken);
    EXPECT_EQ(read_text(dir.file("taken")), "someone else's");
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
    ASSERT_EQ(rename_to_new(dir.file("copy"), dir.file("free")), RenameFailure::none);
    EXPECT_EQ(read_text(dir.file("free")), "the copy");
    EXPECT_FALSE(test_support::file_exists(dir.file("copy")));
    EXPECT_EQ(entries_in(dir.path()), 3u);
}

// Two streams on one file, as two programs have them: readers share, a
// writer is alone, and an unlocked or closed stream lets the next one in.
TEST(FileLock, ReadersShareAndAWriterIsAlone)
{
    ScratchDir dir;
    write_text(dir.file("A.DAT"), "contents");
    OpenFailure failure = OpenFailure::none;
    const FileHandle one(open_existing(dir.file("A.DAT").c_str(), "rb+", failure));
    FileHandle other(open_existing(dir.file("A.DAT").c_str(), "rb+", failure));
    ASSERT_TRUE(one && other);
    ASSERT_EQ(try_lock_file(one.get(), LockKind::shared), LockResult::locked);
    EXPECT_EQ(try_lock_file(other.get(), LockKind::shared), LockResult::locked);
    unlock_file(other.get());
    EXPECT_EQ(try_lock_file(other.get(), LockKind::exclusive), LockResult::busy);
    unlock_file(one.get());
    ASSERT_EQ(try_lock_file(other.get(), LockKind::exclusive), LockResult::locked);
    EXPECT_EQ(try_lock_file(one.get(), LockKind::shared), LockResult::busy);
    other.reset();
    EXPECT_EQ(try_lock_file(one.get(), LockKind::exclusive), LockResult::locked);
    // The lock keeps no reader or writer from the file's bytes.
    EXPECT_EQ(read_text(dir.file("A.DAT")), "contents");
}

// A rewrite in place waits for a reader's lock, and gives up after its
// time (a short one here, through the test build's hook), leaving the file
// and nothing beside it.
TEST(FileLock, ARewriteInPlaceGivesUpWhileAReaderHoldsTheFile)
{
    ScratchDir dir;
    const std::string target = dir.file("A.DAT");
    write_text(target, "the old contents");
    std::filesystem::create_hard_link(target, dir.file("B.DAT"));
    test_support::set_environment("HELMET_TEST_LOCK_WAIT_MS", "50");
    OpenFailure failure = OpenFailure::none;
    const FileHandle reader(open_existing(target.c_str(), "rb", failure));
    ASSERT_TRUE(reader);
    ASSERT_EQ(wait_for_lock(reader.get(), LockKind::shared), LockResult::locked);

    ReplaceFile file;
    ASSERT_EQ(begin_replace(target, file), ReplaceResult::ok);
    std::fputs("new", file.stream);
    EXPECT_EQ(commit_replace(file), ReplaceResult::failed);
    test_support::set_environment("HELMET_TEST_LOCK_WAIT_MS", "");
    EXPECT_TRUE(file.locked_out);
    EXPECT_EQ(kept_copy_line("helmed", file),
              "helmed: another program is writing the file; it was left as it was");
    EXPECT_EQ(read_text(target), "the old contents");
    EXPECT_EQ(entries_in(dir.path()), 2u);
}

// Same file: by its own name, another of its names; not another file with
// the same bytes, nor a missing one, nor a device or a folder, which no
// write replaces.
TEST(SameFileAt, TellsTheFileWhateverItsName)
{
    ScratchDir dir;
    write_text(dir.file("A.DAT"), "same");
    write_text(dir.file("C.DAT"), "same");
    std::filesystem::create_hard_link(dir.file("A.DAT"), dir.file("B.DAT"));
    EXPECT_TRUE(same_file_at(dir.file("A.DAT"), dir.file("A.DAT")));
    EXPECT_TRUE(same_file_at(dir.file("A.DAT"), dir.file("B.DAT")));
    EXPECT_FALSE(same_file_at(dir.file("A.DAT"), dir.file("C.DAT")));
    EXPECT_FALSE(same_file_at(dir.file("A.DAT"), dir.file("MISSING.DAT")));
    EXPECT_FALSE(same_file_at(dir.file("MISSING.DAT"), dir.file("MISSING.DAT")));
    EXPECT_FALSE(same_file_at(dir.path(), dir.path()));
    const std::string device = test_support::null_device();
    if (!device.empty()) {
        EXPECT_FALSE(same_file_at(device, device));
    }
}

// The copies a rewrite in place leaves, NAME.old- and six letters or
// digits, also under the start of a name too long for that; a hidden copy,
// names only alike and other files' copies are none.
TEST(KeptCopies, AreTheCopiesOfThatFileAlone)
{
    ScratchDir dir;
    const std::string long_name = std::string(240, 'h') + ".dat";
    for (const std::string& name :
         {std::string("A.DAT"), std::string("A.DAT.old-Xb3kQ9"), std::string("A.DAT.old-00000a"),
          std::string(".A.DAT.old-Hd5kQ2"), std::string("A.DAT.old-short"),
          std::string("A.DAT.old-Xb3kQ9.png"), std::string("A.DAT.old-Xb3k-9"),
          std::string("B.DAT.old-Xb3kQ9"), long_name, std::string(32, 'h') + ".old-LongOK"})
        write_text(dir.file(name), "x");
    std::filesystem::create_directory(dir.file("A.DAT.old-Folder"));
    const std::string folder = dir.path();
    EXPECT_EQ(kept_copies_of(dir.file("A.DAT")),
              (std::vector<std::string>{path_in(folder, "A.DAT.old-00000a"),
                                        path_in(folder, "A.DAT.old-Xb3kQ9")}));
    EXPECT_EQ(kept_copies_of(dir.file(long_name)),
              std::vector<std::string>{path_in(folder, std::string(32, 'h') + ".old-LongOK")});
    EXPECT_EQ(kept_copies_of(dir.file("C.DAT")), std::vector<std::string>{});
    EXPECT_EQ(kept_copies_notice("helmtool", dir.file("B.DAT"), "B.DAT"),
              "helmtool: " + path_in(folder, "B.DAT.old-Xb3kQ9") +
                  " holds B.DAT as it was before a save that did not finish\n");
}

}  // namespace
