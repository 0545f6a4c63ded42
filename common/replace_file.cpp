#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace {

std::string folder_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from path to the file they lead to, which may not
// exist yet. Gives path itself when it is no link.
std::string follow_links(std::string path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::vector<char> link(PATH_MAX + 1, '\0');
        const ssize_t length = readlink(path.c_str(), link.data(), PATH_MAX);
        if (length <= 0)
            return path;
        std::string next(link.data(), static_cast<std::size_t>(length));
        if (next[0] != '/')
            next = folder_of(path) + "/" + next;
        path = next;
    }
    return path;
}

mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

void sync_folder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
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

ReplaceResult begin_replace(const std::string& path, ReplaceFile& file)
{
    abandon_replace(file);
    // Ask the kernel first: a link may lead to a device or a pipe (as
    // /dev/stdout does), which is written directly, never replaced.
    struct stat reached {};
    if (stat(path.c_str(), &reached) == 0 && !S_ISREG(reached.st_mode))
        return ReplaceResult::not_regular_file;
    file.target = follow_links(path);

    mode_t mode = new_file_mode();
    struct stat info {};
    if (stat(file.target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return ReplaceResult::not_regular_file;
        if (access(file.target.c_str(), W_OK) != 0)
            return ReplaceResult::target_not_writable;
        mode = info.st_mode & 07777;
    }

    std::string pattern = folder_of(file.target) + "/." + base_of(file.target) + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return ReplaceResult::no_temp_file;
    file.temp_path = pattern;
    if (fchmod(fd, mode) != 0 || (file.stream = fdopen(fd, "w+b")) == nullptr) {
        close(fd);
        unlink(file.temp_path.c_str());
        file.temp_path.clear();
        return ReplaceResult::no_temp_file;
    }
    return ReplaceResult::ok;
}

ReplaceResult commit_replace(ReplaceFile& file, ReplaceSync sync)
{
    if (file.stream == nullptr || file.temp_path.empty())
        return ReplaceResult::failed;
    const bool durable = sync == ReplaceSync::durable;
    if (std::fflush(file.stream) != 0 || std::ferror(file.stream) ||
        (durable && fsync(fileno(file.stream)) != 0) ||
        std::rename(file.temp_path.c_str(), file.target.c_str()) != 0) {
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
    if (file.stream != nullptr) {
        std::fclose(file.stream);
        file.stream = nullptr;
    }
    if (!file.temp_path.empty()) {
        unlink(file.temp_path.c_str());
        file.temp_path.clear();
    }
}
