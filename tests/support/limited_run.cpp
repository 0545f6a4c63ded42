// limited_run: runs a program under the limits a fault test wants.
//
//   limited_run [--file-size BYTES] [--memory BYTES] [--user UID] program name [argument ...]
//
// --file-size sets RLIMIT_FSIZE to BYTES with SIGXFSZ ignored, so a write
// past the limit fails with EFBIG instead of ending the program; the ignored
// signal and the limit both carry over into the program. --memory sets
// RLIMIT_AS (what ulimit -v sets) to BYTES, so that allocations past it
// fail (not usable with AddressSanitizer, which reserves far more address
// space at its start). --user drops root
// to that user and its group of the same number. The program is started
// with "name" as its first word. When the limit cannot be set or the user
// cannot be taken, limited_run ends with status 125 and says why; when the
// program cannot be started, with 127.
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void refuse(const char* what)
{
    std::fprintf(stderr, "limited_run: %s\n", what);
    std::exit(125);
}

bool parse_number(const char* text, unsigned long long& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return *end == '\0';
}

}  // namespace

int main(int argc, char** argv)
{
    int at = 1;
    while (at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0) {
        unsigned long long value = 0;
        if (!parse_number(argv[at + 1], value))
            refuse("a number must follow the option");
        if (std::strcmp(argv[at], "--file-size") == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                refuse("cannot set the file size limit");
        } else if (std::strcmp(argv[at], "--memory") == 0) {
            const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                refuse("cannot set the address space limit");
        } else if (std::strcmp(argv[at], "--user") == 0) {
            const auto id = static_cast<uid_t>(value);
            if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(id)) != 0 ||
                setuid(id) != 0)
                refuse("cannot become the user asked for");
        } else {
            refuse("unknown option");
        }
        at += 2;
    }
    if (argc - at < 2)
        refuse(
            "usage: limited_run [--file-size BYTES] [--memory BYTES] [--user UID] program name "
            "[argument ...]");
    const char* program = argv[at];
    execv(program, argv + at + 1);
    std::fprintf(stderr, "limited_run: cannot start %s\n", program);
    return 127;
}
