#include "replace_file.h"

#include <array>
#include <cstdint>
#include <utility>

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

// Writes a complete, synced copy of the open target beside it, or in the
// temporary folder where its folder takes no new file. The copy is written
// under a hidden name and only then given its own, NAME.old-XXXXXX, so that
// a copy under that name is always whole. Gives false, with nothing left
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
    copy = path_in(folder, std::string(name_of(hidden).substr(1)));
    // The owner of the file may read the copy, also when root made it.
    give_owner(stream, facts.owner, facts.group);
    const bool written = copy_stream(target, stream) && sync_file(stream);
    std::fclose(stream);
    if (!written || rename_over(hidden, copy) != RenameFailure::none) {
        remove_file(hidden);
        copy.clear();
        return false;
    }
    sync_folder(folder);
    return true;
}

// Writes the new contents (the memory stream, or the temporary file when a
// rename was refused) over the target from its start and cuts it behind
// them, after keeping a copy of the old file that is removed once the
// target is synced. On success file.stream is the target, at its end.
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
    if (!keep_copy(file, target, facts, copy)) {
        std::fclose(target);
        return ReplaceResult::failed;
    }

    std::uint64_t length = 0;
    bool written = std::fseek(target, 0, SEEK_SET) == 0;
    if (written && file.in_place) {
        const auto bytes = memory_bytes(file.memory);
        written = std::fwrite(bytes.data(), 1, bytes.size(), target) == bytes.size();
        length = bytes.size();
    } else if (written) {
        const long end = std::fflush(file.stream) == 0 && std::fseek(file.stream, 0, SEEK_END) == 0
                             ? std::ftell(file.stream)
                             : -1;
        written = end >= 0 && copy_stream(file.stream, target);
        length = static_cast<std::uint64_t>(end);
    }
    written = written && cut_file(target, length) && sync_file(target);
    if (!written) {
        std::fclose(target);
        file.kept_copy = std::move(copy);
        return ReplaceResult::failed;
    }
    remove_file(copy);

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
    if (exists && !facts.writable)
        return ReplaceResult::target_not_writable;

    // Every name of a file of several names must see the new contents.
    const bool may_rewrite = exists && file.user_named;
    if (may_rewrite && facts.links > 1)
        return begin_in_place(file);

    CreateFailure failure = CreateFailure::none;
    std::FILE* stream =
        create_named_file(folder_of(file.target), ".", std::string(name_of(file.target)), ".",
                          file.temp_path, failure);
    if (stream == nullptr) {
        if (failure == CreateFailure::folder_takes_no_file)
            return may_rewrite ? begin_in_place(file) : ReplaceResult::no_temp_file;
        return ReplaceResult::failed;
    }
    // A file that cannot keep its owner and group keeps its identity: it is
    // rewritten in place, as the owner expects to find it.
    if (exists && file.user_named && !give_owner(stream, facts.owner, facts.group)) {
        std::fclose(stream);
        remove_file(file.temp_path);
        file.temp_path.clear();
        return begin_in_place(file);
    }
    // Where the bits cannot be set, the file keeps those it was made with.
    give_mode(stream, exists ? facts.mode : new_file_mode());
    file.stream = stream;
    return ReplaceResult::ok;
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
    const bool flushed = durable ? sync_file(file.stream)
                                 : std::fflush(file.stream) == 0 && !std::ferror(file.stream);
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
        file.temp_path.clear();
    }
}

bool replace_out_of_memory(const ReplaceFile& file)
{
    return file.in_place && file.stream != nullptr && std::ferror(file.stream);
}

void report_kept_copy(const char* program, const ReplaceFile& file)
{
    if (!file.kept_copy.empty())
        std::fprintf(stderr, "%s: the old file is kept in %s\n", program, file.kept_copy.c_str());
}
