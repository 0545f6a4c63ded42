#include "replace_file.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <span>
#include <utility>

#include "common/platform.h"
#include "common/test_hooks.h"

namespace {

// The first bytes of a name, cut where no UTF-8 character is split.
std::string start_of_name(const std::string& name, std::size_t bytes)
{
    if (name.size() <= bytes)
        return name;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

// What a name of the folder becomes in a new file's name when the whole
// name would be too long for the file system.
constexpr std::size_t SHORT_NAME_BYTES = 32;

enum class Placement { beside, in_temporary_folder };

// False for what stands at a path that is no file and can become none: a
// folder, a device, a pipe, a socket.
bool may_be_file(PathKind kind)
{
    return kind != PathKind::folder && kind != PathKind::other;
}

// Creates a new file in folder whose name is made of prefix, base and
// suffix and six random characters; a name too long for the file system is
// tried once more with the start of base only. Gives the stream or nullptr,
// and the failure of the last attempt.
std::FILE* create_named_file(const std::string& folder, const std::string& prefix,
                             const std::string& base, const std::string& suffix, std::string& path,
                             CreateFailure& failure)
{
    path = path_in(folder, prefix + base + suffix + "XXXXXX");
    std::FILE* stream = create_unique_file(path, failure);
    if (stream == nullptr && failure == CreateFailure::name_too_long) {
        path = path_in(folder, prefix + start_of_name(base, SHORT_NAME_BYTES) + suffix + "XXXXXX");
        stream = create_unique_file(path, failure);
    }
    if (stream == nullptr)
        path.clear();
    return stream;
}

// Copies everything from the start of from to the end of to.
bool copy_stream(std::FILE* from, std::FILE* to)
{
    if (std::fseek(from, 0, SEEK_SET) != 0)
        return false;
    std::array<char, 16384> block{};
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), from);
        if (got > 0 && std::fwrite(block.data(), 1, got, to) != got)
            return false;
        if (got < block.size())
            return !std::ferror(from);
    }
}

// Six letters and digits, as mkstemp picks them, that no one can foresee.
std::string random_letters()
{
    static constexpr char LETTERS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uint64_t seed = 0;
    try {
        std::random_device device;
        seed = (std::uint64_t{device()} << 32) ^ device();
    } catch (...) {  // no source of randomness: the clock, which is not foreseen to the nanosecond
    }
    seed ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937_64 generator(seed);
    std::string letters(6, 'A');
    for (char& letter : letters)
        letter = LETTERS[generator() % (sizeof LETTERS - 1)];
    return letters;
}

// How many names a copy tries before it gives up: each one taken means that
// someone put a file there in the moment between.
constexpr int COPY_NAME_TRIES = 100;

// Writes a complete, synced copy of the open target beside it, or in the
// temporary folder where its folder takes no new file. The copy is written
// under a hidden name and only then given its own, NAME.old-XXXXXX, so that
// a copy under that name is always whole. That name is new and made up
// then, never the hidden one's without the dot, which someone watching the
// folder (a shared $TMPDIR) could take first; a name that is taken all the
// same is left alone and another one tried. Gives false, with nothing left
// behind, when no such copy can be made.
bool keep_copy(ReplaceFile& file, std::FILE* target, const PathFacts& facts, std::string& copy)
{
    const std::string base(name_of(file.target));
    std::string hidden;
    CreateFailure failure = CreateFailure::none;
    std::FILE* stream =
        create_named_file(folder_of(file.target), ".", base, ".old-", hidden, failure);
    if (stream == nullptr && failure == CreateFailure::folder_takes_no_file)
        stream = create_named_file(temporary_folder(), ".", base, ".old-", hidden, failure);
    if (stream == nullptr)
        return false;
    const std::string folder = folder_of(hidden);
    // "NAME.old-": the hidden name without its dot and its six letters.
    const std::string hidden_name(name_of(hidden));
    const std::string stem = hidden_name.substr(1, hidden_name.size() - 7);
    // The owner of the file may read the copy, also when root made it.
    give_owner(stream, facts.owner, facts.group);
    const bool written = copy_stream(target, stream) && sync_file(stream);
    std::fclose(stream);
    pause_in_write();
    RenameFailure named = written ? RenameFailure::taken : RenameFailure::other;
    for (int attempt = 0; attempt < COPY_NAME_TRIES && named == RenameFailure::taken; ++attempt) {
        copy = path_in(folder, stem + random_letters());
        named = rename_to_new(hidden, copy);
    }
    if (named != RenameFailure::none) {
        remove_file(hidden);
        copy.clear();
        return false;
    }
    sync_folder(folder);
    return true;
}

// The length of the open stream's contents; -1 when it cannot be told.
long length_of(std::FILE* stream)
{
    return std::fflush(stream) == 0 && std::fseek(stream, 0, SEEK_END) == 0 ? std::ftell(stream)
                                                                            : -1;
}

// Writes the bytes from begin to end of the new contents at the same place
// in target: of the memory stream's contents when in place, else of the
// temporary file (a rename was refused).
bool write_part(ReplaceFile& file, std::span<const std::uint8_t> contents, std::FILE* target,
                long begin, long end)
{
    if (begin >= end)
        return true;
    if (std::fseek(target, begin, SEEK_SET) != 0)
        return false;
    const auto length = static_cast<std::size_t>(end - begin);
    if (file.in_place)
        return contents.size() >= static_cast<std::size_t>(end) &&
               std::fwrite(contents.data() + begin, 1, length, target) == length;
    if (std::fseek(file.stream, begin, SEEK_SET) != 0)
        return false;
    std::array<char, 16384> block{};
    for (std::size_t left = length; left > 0;) {
        const std::size_t part = std::min(left, block.size());
        if (std::fread(block.data(), 1, part, file.stream) != part ||
            std::fwrite(block.data(), 1, part, target) != part)
            return false;
        left -= part;
    }
    return true;
}

// How long a rewrite in place or a reader waits for another's lock.
constexpr int LOCK_WAIT_MS = 10000;

// Writes the new contents over the target from its start and cuts it
// behind them, holding the target's exclusive lock, after keeping a copy of
// the old file that is removed once the target is synced. The new length
// is reached first: the part beyond the old end is written and synced
// before any old byte changes, and when that fails the target is cut back
// to its old length, whole again, and the copy removed. On success
// file.stream is the target, at its end. Interruptions wait from the copy
// to the end.
ReplaceResult rewrite_in_place(ReplaceFile& file)
{
    // Only the copy's name takes new memory, before the target changes: an
    // allocation failure cannot stop the rewrite half way.
    std::string copy;
    const PathFacts facts = look_at(file.target, FollowLinks::yes);
    OpenFailure open_failure = OpenFailure::none;
    std::FILE* target = facts.kind == PathKind::regular
                            ? open_existing(file.target.c_str(), "rb+", open_failure)
                            : nullptr;
    if (target == nullptr)
        return ReplaceResult::failed;
    // Unbuffered, so that a write that fails leaves nothing waiting in the
    // stream to reach the file later, behind a cut.
    std::setvbuf(target, nullptr, _IONBF, 0);
    if (wait_for_lock(target, LockKind::exclusive) == LockResult::busy) {
        std::fclose(target);
        file.locked_out = true;
        return ReplaceResult::failed;
    }
    hold_interrupts();
    const auto give_up = [&](ReplaceResult result) {
        std::fclose(target);  // and its lock
        release_interrupts();
        return result;
    };
    if (!keep_copy(file, target, facts, copy))
        return give_up(ReplaceResult::failed);

    // The memory stream's contents, taken once: on Windows that reads them
    // into new memory, which must not run out half way.
    const std::span<const std::uint8_t> contents =
        file.in_place ? memory_bytes(file.memory) : std::span<const std::uint8_t>{};
    const long old_length = length_of(target);
    const long new_length =
        file.in_place ? static_cast<long>(contents.size()) : length_of(file.stream);
    if (old_length < 0 || new_length < 0) {
        remove_file(copy);
        return give_up(ReplaceResult::failed);
    }
    if (!write_part(file, contents, target, old_length, new_length) || !sync_file(target)) {
        // Nothing old was overwritten: cut back, the file is whole again.
        std::clearerr(target);
        if (cut_file(target, static_cast<std::uint64_t>(old_length)) && sync_file(target))
            remove_file(copy);
        else
            file.kept_copy = std::move(copy);
        return give_up(ReplaceResult::failed);
    }
    const long front = std::min(old_length, new_length);
    bool written = write_part(file, contents, target, 0, front / 2);
    pause_in_write();
    written = written && write_part(file, contents, target, front / 2, front) &&
              cut_file(target, static_cast<std::uint64_t>(new_length)) && sync_file(target);
    if (!written) {
        file.kept_copy = std::move(copy);
        return give_up(ReplaceResult::failed);
    }
    remove_file(copy);
    unlock_file(target);
    release_interrupts();

    abandon_replace(file);  // the memory stream or the temporary file
    std::fseek(target, 0, SEEK_END);
    file.stream = target;
    return ReplaceResult::ok;
}

// Collects the new contents in memory, for a rewrite in place at commit.
ReplaceResult begin_in_place(ReplaceFile& file)
{
    if (!open_memory_stream(file.memory))
        return ReplaceResult::failed;
    file.in_place = true;
    file.stream = file.memory.stream;
    return ReplaceResult::ok;
}

}  // namespace

ReplaceFile::~ReplaceFile()
{
    abandon_replace(*this);
}

std::FILE* ReplaceFile::take_stream()
{
    std::FILE* taken = stream;
    stream = nullptr;
    return taken;
}

ReplaceResult begin_replace(const std::string& path, ReplaceFile& file, ReplaceName name)
{
    abandon_replace(file);
    file.kept_copy.clear();
    file.locked_out = false;
    file.user_named = name == ReplaceName::user_named;

    PathFacts facts;
    if (file.user_named) {
        // Ask the kernel first: a link may lead to a device or a pipe (as
        // /dev/stdout does), which is written directly, never replaced.
        if (!may_be_file(look_at(path, FollowLinks::yes).kind))
            return ReplaceResult::not_regular_file;
        file.target = resolve_links(path);
        facts = look_at(file.target, FollowLinks::yes);
    } else {
        // The name itself is replaced: a link standing there counts as no file.
        file.target = path;
        facts = look_at(file.target, FollowLinks::no);
        if (facts.kind == PathKind::link)
            facts = PathFacts{};
    }
    if (!may_be_file(facts.kind))
        return ReplaceResult::not_regular_file;
    const bool exists = facts.kind == PathKind::regular;
    file.target_existed = exists;
    if (exists && !facts.writable)
        return ReplaceResult::target_not_writable;

    // Every name of a file of several names must see the new contents.
    const bool may_rewrite = exists && file.user_named;
    if (may_rewrite && facts.links > 1)
        return begin_in_place(file);

    // From its making the temporary file goes when an interruption ends the
    // program; none comes between the two.
    CreateFailure failure = CreateFailure::none;
    hold_interrupts();
    std::FILE* stream =
        create_named_file(folder_of(file.target), ".", std::string(name_of(file.target)), ".",
                          file.temp_path, failure);
    if (stream != nullptr)
        remove_on_interrupt(file.temp_path.c_str());
    release_interrupts();
    if (stream == nullptr) {
        if (failure == CreateFailure::folder_takes_no_file)
            return may_rewrite ? begin_in_place(file) : ReplaceResult::no_temp_file;
        return ReplaceResult::failed;
    }
    file.stream = stream;
    // A file that cannot keep its owner and group keeps its identity: it is
    // rewritten in place, as the owner expects to find it.
    if (exists && file.user_named && !give_owner(stream, facts.owner, facts.group)) {
        abandon_replace(file);
        return begin_in_place(file);
    }
    // Where the bits cannot be set, the file keeps those it was made with.
    give_mode(stream, exists ? facts.mode : new_file_mode());
    return ReplaceResult::ok;
}

ReplaceResult finish_writing(ReplaceFile& file, ReplaceSync sync)
{
    if (file.stream == nullptr)
        return ReplaceResult::failed;
    if (file.in_place)
        return std::fflush(file.stream) == 0 && !std::ferror(file.stream) ? ReplaceResult::ok
                                                                          : ReplaceResult::failed;
    const bool flushed = sync == ReplaceSync::durable
                             ? sync_file(file.stream)
                             : std::fflush(file.stream) == 0 && !std::ferror(file.stream);
    return flushed ? ReplaceResult::ok : ReplaceResult::failed;
}

ReplaceResult commit_replace(ReplaceFile& file, ReplaceSync sync)
{
    if (file.stream == nullptr)
        return ReplaceResult::failed;
    if (file.in_place) {
        if (std::fflush(file.stream) != 0 || std::ferror(file.stream)) {
            abandon_replace(file);
            return ReplaceResult::failed;
        }
        const ReplaceResult result = rewrite_in_place(file);
        if (result != ReplaceResult::ok)
            abandon_replace(file);
        return result;
    }
    if (file.temp_path.empty())
        return ReplaceResult::failed;

    const bool durable = sync == ReplaceSync::durable;
    const bool flushed = finish_writing(file, sync) == ReplaceResult::ok;
    if (flushed)
        pause_in_write();
    const RenameFailure renamed =
        flushed ? rename_over(file.temp_path, file.target) : RenameFailure::other;
    if (renamed == RenameFailure::refused && file.user_named) {
        const ReplaceResult result = rewrite_in_place(file);
        if (result != ReplaceResult::ok)
            abandon_replace(file);
        return result;
    }
    if (renamed != RenameFailure::none) {
        abandon_replace(file);
        return ReplaceResult::failed;
    }
    forget_on_interrupt(file.temp_path.c_str());
    file.temp_path.clear();
    if (durable)
        sync_folder(folder_of(file.target));
    return ReplaceResult::ok;
}

void abandon_replace(ReplaceFile& file)
{
    if (file.in_place) {
        close_memory_stream(file.memory);
        file.in_place = false;
        file.stream = nullptr;
    }
    if (file.stream != nullptr) {
        std::fclose(file.stream);
        file.stream = nullptr;
    }
    if (!file.temp_path.empty()) {
        remove_file(file.temp_path);
        forget_on_interrupt(file.temp_path.c_str());
        file.temp_path.clear();
    }
}

bool replace_out_of_memory(const ReplaceFile& file)
{
    return file.in_place && file.stream != nullptr && std::ferror(file.stream);
}

std::string kept_copy_line(const char* program, const ReplaceFile& file)
{
    if (!file.kept_copy.empty())
        return std::string(program) + ": the old file is kept in " + file.kept_copy;
    if (file.locked_out)
        return std::string(program) +
               ": another program is writing the file; it was left as it was";
    return "";
}

void report_kept_copy(const char* program, const ReplaceFile& file)
{
    const std::string line = kept_copy_line(program, file);
    if (!line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
}

LockResult wait_for_lock(std::FILE* file, LockKind kind)
{
    constexpr int STEP_MS = 5;
    const int wait = lock_wait_milliseconds(LOCK_WAIT_MS);
    for (int waited = 0;; waited += STEP_MS) {
        const LockResult result = try_lock_file(file, kind);
        if (result != LockResult::busy || waited >= wait)
            return result;
        sleep_milliseconds(STEP_MS);
    }
}

std::vector<std::string> kept_copies_of(const std::string& path)
{
    const std::string target = resolve_links(path);
    const std::string folder = folder_of(target);
    const std::string base(name_of(target));
    // The stems a copy's name may have: the whole name, or its start when
    // the whole one was too long (create_named_file).
    const std::array<std::string, 2> stems = {base + ".old-",
                                              start_of_name(base, SHORT_NAME_BYTES) + ".old-"};
    const auto is_letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    std::vector<std::string> copies;
    for (const std::string& name : names_in_folder(folder)) {
        const bool is_copy = std::any_of(stems.begin(), stems.end(), [&](const std::string& stem) {
            return name.size() == stem.size() + 6 && name.compare(0, stem.size(), stem) == 0 &&
                   std::all_of(name.begin() + static_cast<long>(stem.size()), name.end(),
                               is_letter);
        });
        if (is_copy && look_at(path_in(folder, name), FollowLinks::no).kind == PathKind::regular)
            copies.push_back(path_in(folder, name));
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

std::string kept_copies_notice(const char* program, const std::string& path,
                               const std::string& shown)
{
    std::string notice;
    for (const std::string& copy : kept_copies_of(path))
        notice += std::string(program) + ": " + copy + " holds " + shown +
                  " as it was before a save that did not finish\n";
    return notice;
}
