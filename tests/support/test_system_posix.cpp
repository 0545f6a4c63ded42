// test_system.h on POSIX systems.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "test_system.h"

namespace test_support {

namespace {

rlimit limit_before{};
bool limited = false;

}  // namespace

bool limit_file_size(std::uint64_t bytes)
{
    if (!limited && getrlimit(RLIMIT_FSIZE, &limit_before) != 0)
        return false;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = limit_before;
    small.rlim_cur = static_cast<rlim_t>(bytes);
    limited = setrlimit(RLIMIT_FSIZE, &small) == 0;
    return limited;
}

void end_file_size_limit()
{
    if (limited)
        setrlimit(RLIMIT_FSIZE, &limit_before);
    limited = false;
    std::signal(SIGXFSZ, SIG_DFL);
}

bool is_superuser()
{
    return geteuid() == 0;
}

bool become_ordinary_user()
{
    return geteuid() != 0 || setuid(65534) == 0;
}

std::uint64_t file_identity(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::uint64_t file_identity(std::FILE* stream)
{
    struct stat info {};
    return fstat(fileno(stream), &info) == 0 ? info.st_ino : 0;
}

std::FILE* scratch_file()
{
    return std::tmpfile();
}

bool built_for_windows()
{
    return false;
}

std::string null_device()
{
    return "/dev/null";
}

std::string full_device()
{
    return "/dev/full";
}

void set_environment(const char* name, const char* value)
{
    if (*value == '\0')
        unsetenv(name);
    else
        setenv(name, value, 1);
}

}  // namespace test_support
