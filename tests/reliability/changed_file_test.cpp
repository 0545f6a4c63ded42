// helmed while another program removes, replaces or damages a file it has
// open. Save writes what the editor holds, under the file's name, whatever
// became of the file since it was loaded: the user asked for exactly that.
// Altfile loads the other file as it is on disk now, or ends with the
// message of what it found, and writes nothing. A dropped file is read
// whole when it is checked: what changes it while the editor asks about
// unsaved changes changes nothing of what the editor switches to.
//
// The change happens at a known point of the script: the editor's screen
// dumps "hold1" and "hold2" go to named pipes that the test has filled, so
// that a dump's first write waits until the test reads the pipe. (Waiting
// for the pipe's reader at the opening is not enough: Wine opens a named
// pipe for writing at once, reader or not.) Once the first dump is taken
// the editor has loaded its file; it then waits at the second while the
// test changes the files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batch_run.h"
#include "hostile_files.h"
#include "test_support.h"

namespace {

using hostile::Bytes;
using test_support::RunResult;
using test_support::ScratchDir;

// A named pipe where the program under test waits at a screen dump: the
// test fills the pipe beforehand, so the dump's first write waits until
// pass() reads.
class HoldPoint {
public:
    explicit HoldPoint(std::string path) : path_(std::move(path))
    {
        if (mkfifo(path_.c_str(), 0600) != 0)
            return;
        // Read and write, so that neither the opening nor the filling waits;
        // kept from the programs the test starts (and the servers Wine
        // starts), which would otherwise hold the pipe open.
        fd_ = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        const std::string filler(4096, 'x');
        while (fd_ >= 0 && write(fd_, filler.data(), filler.size()) > 0)
            filled_ += filler.size();
    }
    HoldPoint(const HoldPoint&) = delete;
    HoldPoint& operator=(const HoldPoint&) = delete;
    ~HoldPoint()
    {
        if (fd_ >= 0)
            close(fd_);
    }

    bool ready() const { return fd_ >= 0 && filled_ > 0; }

    // Waits until the program writes its dump into the pipe, then reads the
    // dump to its end, so that the program goes on.
    void pass()
    {
        set_blocking(fd_);
        std::vector<char> buffer(filled_ + 1);
        std::size_t got = 0;
        while (got < buffer.size()) {
            const ssize_t count = read(fd_, buffer.data() + got, buffer.size() - got);
            if (count <= 0)
                return;
            got += static_cast<std::size_t>(count);
        }
        // The test's own writing end closed, the pipe ends when the
        // program closes its dump.
        const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        close(fd_);
        fd_ = -1;
        if (reader < 0)
            return;
        set_blocking(reader);
        while (read(reader, buffer.data(), buffer.size()) > 0) {
        }
        close(reader);
    }

    // For a program that ended before its dump: a byte lets pass() on.
    void let_on() const
    {
        const int writer = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0)
            return;
        const char byte = 0;
        if (write(writer, &byte, 1) < 0) {
        }
        close(writer);
    }

private:
    static void set_blocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

    std::string path_;
    int fd_ = -1;
    std::size_t filled_ = 0;
};

enum class Change {
    remove,
    replace_by_rename,
    cut_to_nothing,
    cut_into_the_table,
    write_garbage,
    new_one_frame_file,
    replace_by_pipe,
    replace_by_folder,
    replace_by_link_to_a_device,
};

// What another program does to a file.
void change_file(Change change, const std::string& path)
{
    switch (change) {
    case Change::remove:
        std::filesystem::remove(path);
        break;
    case Change::replace_by_rename:
        test_support::write_file(path + ".new", hostile::helmet_file(hostile::pictures(2)));
        std::filesystem::rename(path + ".new", path);
        break;
    case Change::cut_to_nothing:
        std::filesystem::resize_file(path, 0);
        break;
    case Change::cut_into_the_table:
        std::filesystem::resize_file(path, 30);  // inside the second record
        break;
    case Change::write_garbage:
        test_support::write_text(path, "not a helmet file at all, just some words");
        break;
    case Change::new_one_frame_file:
        test_support::write_file(path + ".new", hostile::helmet_file({hostile::picture(33)}));
        std::filesystem::rename(path + ".new", path);
        break;
    case Change::replace_by_pipe:
        std::filesystem::remove(path);
        mkfifo(path.c_str(), 0600);
        break;
    case Change::replace_by_folder:
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
        break;
    case Change::replace_by_link_to_a_device:
        std::filesystem::remove(path);
        std::filesystem::create_symlink("/dev/null", path);
        break;
    }
}

// What a.dat is after the run, when it is no regular file.
enum class Stands { file, pipe, empty_folder, link_to_null };

bool stands_as(Stands stands, const std::string& path)
{
    struct stat info {};
    switch (stands) {
    case Stands::file:
        return true;
    case Stands::pipe:
        return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    case Stands::empty_folder:
        return std::filesystem::is_directory(path) && std::filesystem::is_empty(path);
    case Stands::link_to_null:
        return std::filesystem::is_symlink(path) &&
               std::filesystem::read_symlink(path) == "/dev/null";
    }
    return false;
}

// The 40 helmets the editor makes of a file's frames: those beyond them in
// the top-left colour of the first.
std::vector<FrameImage> as_loaded(std::vector<FrameImage> frames)
{
    FrameImage plain{};
    plain.fill(frames[0][0]);
    frames.resize(HELMET_COUNT, plain);
    return frames;
}

// What Save writes after helmet 1 was rotated up by a row.
Bytes file_after_rotating_helmet_one(const std::vector<FrameImage>& frames)
{
    std::vector<FrameImage> changed = as_loaded(frames);
    changed[0] = hostile::rotated_up(changed[0], 1);
    return hostile::helmet_file(changed);
}

const Bytes A_FILE = hostile::helmet_file(hostile::pictures(HELMET_COUNT));
const Bytes B_FILE = hostile::helmet_file({hostile::picture(20), hostile::picture(21)});

// B.DAT after it was replaced by a one-frame file and saved unchanged.
Bytes saved_one_frame_file()
{
    return hostile::helmet_file(as_loaded({hostile::picture(33)}));
}

struct ChangeCase {
    const char* name;
    bool two_files;       // helmed a.dat b.dat, else helmed a.dat
    const char* changed;  // the file another program changes
    Change change;
    const char* keys;  // the script after the change
    int status;
    const char* message;
    std::optional<Bytes> a_after;    // nullopt: a.dat does not exist
    std::optional<Bytes> b_after;    // checked when two_files or dropping
    Stands a_stands = Stands::file;  // otherwise a.dat is that, a_after is not looked at
    // The script before the change: with a drop of b.dat (which then lies
    // beside a.dat), the change comes while the editor asks whether the
    // unsaved changes may go.
    const char* before = "";
};
void PrintTo(const ChangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ChangedWhileOpen : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedWhileOpen, SaveAndAltfileWorkOnWhatIsOnDiskNow)
{
    const ChangeCase& c = GetParam();
    const ScratchDir folder;
    const bool has_b = c.two_files || std::string(c.before).find("drop b.dat") != std::string::npos;
    test_support::write_file(folder.file("a.dat"), A_FILE);
    if (has_b)
        test_support::write_file(folder.file("b.dat"), B_FILE);
    HoldPoint hold1(folder.file("hold1.png"));
    HoldPoint hold2(folder.file("hold2.png"));
    ASSERT_TRUE(hold1.ready() && hold2.ready());

    std::vector<std::string> files = {"a.dat"};
    if (c.two_files)
        files.push_back("b.dat");
    const batch_run::Job job =
        hostile::scripted_job(folder.path(), "run", "helmed", files,
                              std::string(c.before) + "dump hold1\ndump hold2\n" + c.keys);

    std::atomic<bool> finished{false};
    std::thread other_program([&] {
        hold1.pass();
        change_file(c.change, folder.file(c.changed));
        hold2.pass();
        finished = true;
    });
    const RunResult result = batch_run::run_jobs({job}).front();
    // An editor that ended before its dumps left the other program waiting
    // at a pipe.
    while (!finished) {
        hold1.let_on();
        hold2.let_on();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    other_program.join();

    EXPECT_EQ(hostile::trouble(result), "");
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.err, c.message);
    if (c.a_stands != Stands::file)
        EXPECT_TRUE(stands_as(c.a_stands, folder.file("a.dat"))) << "a.dat was written";
    else if (c.a_after)
        EXPECT_EQ(test_support::read_file(folder.file("a.dat")), *c.a_after);
    else
        EXPECT_FALSE(test_support::file_exists(folder.file("a.dat")));
    if (has_b) {
        if (c.b_after)
            EXPECT_EQ(test_support::read_file(folder.file("b.dat")), *c.b_after);
        else
            EXPECT_FALSE(test_support::file_exists(folder.file("b.dat")));
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".a.dat.", 0), 0u)
            << "a temporary file is left";
}

// A failed save shows its message in a box that Escape takes away; Quit
// then asks, the rotation being unsaved, and y ends the program, with
// status 1 as the last save failed.
constexpr const char* SAVE_FAILS_AND_QUIT = "key Up\nkey s\nkey Escape\nkey q\nkey y\n";
const Bytes A_SAVED = file_after_rotating_helmet_one(hostile::pictures(HELMET_COUNT));
const Bytes REPLACEMENT = hostile::helmet_file(hostile::pictures(2));
const Bytes B_CUT = hostile::cut(B_FILE, 30);

// Helmet 1 rotated and b.dat dropped; after the change, y lets the
// rotation go, and helmet 1 of b.dat as checked is rotated and saved.
constexpr const char* DROP_B = "key Up\ndrop b.dat\n";
constexpr const char* DROP_SAVED_AS_CHECKED = "key y\nkey Up\nkey s\nkey q\n";
const Bytes B_SAVED = file_after_rotating_helmet_one({hostile::picture(20), hostile::picture(21)});

Bytes b_with_helmet_one_of_a()
{
    std::vector<FrameImage> frames = as_loaded({hostile::picture(20), hostile::picture(21)});
    frames[1] = hostile::picture(0);
    return hostile::helmet_file(frames);
}
const Bytes B_WITH_HELMET_ONE_OF_A = b_with_helmet_one_of_a();

INSTANTIATE_TEST_SUITE_P(
    Editor, ChangedWhileOpen,
    ::testing::Values(
        // Save brings back a file that was removed, and writes over one that
        // was replaced or cut: what the editor shows is what the user saves.
        ChangeCase{"SaveAfterTheFileWasRemoved", false, "a.dat", Change::remove,
                   "key Up\nkey s\nkey q\n", 0, "", A_SAVED, std::nullopt},
        ChangeCase{"SaveAfterTheFileWasReplaced", false, "a.dat", Change::replace_by_rename,
                   "key Up\nkey s\nkey q\n", 0, "", A_SAVED, std::nullopt},
        ChangeCase{"SaveAfterTheFileWasCutToNothing", false, "a.dat", Change::cut_to_nothing,
                   "key Up\nkey s\nkey q\n", 0, "", A_SAVED, std::nullopt},
        // A name that now stands for a pipe, a folder or a device takes
        // nothing: the save fails before anything is written, rather than
        // going into the file that was removed.
        ChangeCase{"SaveAfterTheFileWasReplacedByAPipe", false, "a.dat", Change::replace_by_pipe,
                   SAVE_FAILS_AND_QUIT, 1,
                   "helmed: can't write to A.DAT\nhelmed: A.DAT is not a regular file\n",
                   std::nullopt, std::nullopt, Stands::pipe},
        ChangeCase{"SaveAfterTheFileWasReplacedByAFolder", false, "a.dat",
                   Change::replace_by_folder, SAVE_FAILS_AND_QUIT, 1,
                   "helmed: can't write to A.DAT\nhelmed: A.DAT is a folder\n", std::nullopt,
                   std::nullopt, Stands::empty_folder},
        ChangeCase{"SaveAfterTheFileWasReplacedByALinkToADevice", false, "a.dat",
                   Change::replace_by_link_to_a_device, SAVE_FAILS_AND_QUIT, 1,
                   "helmed: can't write to A.DAT\nhelmed: A.DAT is not a regular file\n",
                   std::nullopt, std::nullopt, Stands::link_to_null},
        // Quitting without saving leaves the other program's file alone.
        ChangeCase{"QuitAfterTheFileWasReplaced", false, "a.dat", Change::replace_by_rename,
                   "key q\n", 0, "", REPLACEMENT, std::nullopt},
        // Altfile reads the other file as it is now.
        ChangeCase{"AltfileLoadsTheReplacement", true, "b.dat", Change::new_one_frame_file,
                   "key a\nkey s\nkey q\n", 0, "", A_FILE, saved_one_frame_file()},
        ChangeCase{"AltfileToARemovedFile", true, "b.dat", Change::remove, "key a\nkey q\n", 1,
                   "helmed: cannot open b.dat for update\nhelmed: b.dat does not exist\n", A_FILE,
                   std::nullopt},
        ChangeCase{
            "AltfileToACutFile", true, "b.dat", Change::cut_into_the_table, "key a\nkey q\n", 1,
            "helmed: error reading B.DAT header\nhelmed: B.DAT is cut short inside its header\n",
            A_FILE, B_CUT},
        ChangeCase{"AltfileBackToADamagedFile", true, "a.dat", Change::write_garbage,
                   "key a\nkey a\nkey q\n", 1,
                   "helmed: A.DAT: bad format\n"
                   "helmed: A.DAT is no helmet file; helmet files begin with kvpcanim\n",
                   Bytes{std::begin("not a helmet file at all, just some words"),
                         std::end("not a helmet file at all, just some words") - 1},
                   B_FILE},
        // Saved after a switch to the other file and back, the first file
        // holds what was on disk when the editor came back to it.
        ChangeCase{"SaveAfterSwitchingBackToAReplacedFile", true, "a.dat",
                   Change::replace_by_rename, "key a\nkey a\nkey Up\nkey s\nkey q\n", 0, "",
                   file_after_rotating_helmet_one(hostile::pictures(2)), B_FILE},
        // A dropped file is read whole when it is checked, before the
        // question about the unsaved changes: what was checked is what the
        // editor switches to, whatever became of the file meanwhile, and
        // Save writes that under its name.
        ChangeCase{"DropOfAFileRemovedDuringTheQuestion", false, "b.dat", Change::remove,
                   DROP_SAVED_AS_CHECKED, 0, "", A_FILE, B_SAVED, Stands::file, DROP_B},
        ChangeCase{"DropOfAFileDamagedDuringTheQuestion", false, "b.dat", Change::write_garbage,
                   DROP_SAVED_AS_CHECKED, 0, "", A_FILE, B_SAVED, Stands::file, DROP_B},
        ChangeCase{"DropOfAFileReplacedDuringTheQuestion", false, "b.dat",
                   Change::new_one_frame_file, DROP_SAVED_AS_CHECKED, 0, "", A_FILE, B_SAVED,
                   Stands::file, DROP_B},
        // And Altfile back to the first file keeps the clipboard: helmet 1
        // of a.dat, copied before the drop, pasted over helmet 2 of b.dat.
        ChangeCase{"DropThenAltfileKeepsTheClipboard", false, "b.dat", Change::write_garbage,
                   "key y\nkey +\nkey p\nkey s\nkey a\nkey q\n", 0, "", A_FILE,
                   B_WITH_HELMET_ONE_OF_A, Stands::file, "key c\nkey Up\ndrop b.dat\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
