// limited_run: runs a program under the limits a fault test wants.
//
//   limited_run [--file-size BYTES] [--file-size-signal BYTES] [--open-files N]
//               [--memory BYTES] [--fail-call fchmod|ftruncate] [--user UID]
//               program name [argument ...]
//
// --file-size sets RLIMIT_FSIZE to BYTES with SIGXFSZ ignored, so a write
// past the limit fails with EFBIG instead of ending the program; the ignored
// signal and the limit both carry over into the program. --file-size-signal
// sets the limit with SIGXFSZ at its default action, as a shell's ulimit -f
// leaves it, which ends a program that writes past the limit unless the
// program itself ignores the signal. --open-files sets
// RLIMIT_NOFILE, so that no descriptor from N on can be opened, after
// closing every descriptor but standard input, output and error, which the
// program would otherwise inherit from whoever started the test. --memory
// sets RLIMIT_AS, the address space the program may map (programs built
// with AddressSanitizer cannot start under it). --fail-call makes every
// call of that system call fail with EPERM, through a seccomp filter. --user
// drops root to that user and its group of the same number. The program is
// started with "name" as its first word. When a limit cannot be set or the
// user cannot be taken, limited_run ends with status 125 and says why; when
// the program cannot be started, with 127.
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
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

void set_limit(int resource, unsigned long long value, const char* what)
{
    const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    if (setrlimit(resource, &limit) != 0)
        refuse(what);
}

// Makes every call of the system call numbered call fail with EPERM. The
// filter looks at the number alone, which is enough for the programs of
// this toolset, built for one architecture.
void fail_call(long call)
{
    sock_filter steps[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{};
    program.len = sizeof steps / sizeof steps[0];
    program.filter = steps;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        refuse("cannot install the system call filter");
}

}  // namespace

int main(int argc, char** argv)
{
    int at = 1;
    long failing_call = -1;
    while (at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0) {
        const char* option = argv[at];
        const char* text = argv[at + 1];
        at += 2;
        if (std::strcmp(option, "--fail-call") == 0) {
            if (std::strcmp(text, "fchmod") == 0)
                failing_call = SYS_fchmod;
            else if (std::strcmp(text, "ftruncate") == 0)
                failing_call = SYS_ftruncate;
            else
                refuse("--fail-call knows fchmod and ftruncate only");
            continue;
        }
        unsigned long long value = 0;
        if (!parse_number(text, value))
            refuse("a number must follow the option");
        if (std::strcmp(option, "--file-size") == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            set_limit(RLIMIT_FSIZE, value, "cannot set the file size limit");
        } else if (std::strcmp(option, "--file-size-signal") == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            set_limit(RLIMIT_FSIZE, value, "cannot set the file size limit");
        } else if (std::strcmp(option, "--open-files") == 0) {
            close_range(3, ~0U, 0);
            set_limit(RLIMIT_NOFILE, value, "cannot set the limit of open files");
        } else if (std::strcmp(option, "--memory") == 0) {
            set_limit(RLIMIT_AS, value, "cannot set the address space limit");
        } else if (std::strcmp(option, "--user") == 0) {
            const auto id = static_cast<uid_t>(value);
            if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(id)) != 0 ||
                setuid(id) != 0)
                refuse("cannot become the user asked for");
        } else {
            refuse("unknown option");
        }
    }
    if (argc - at < 2)
        refuse(
            "usage: limited_run [--file-size BYTES] [--file-size-signal BYTES] [--open-files N] "
            "[--memory BYTES] [--fail-call fchmod|ftruncate] [--user UID] program name "
            "[argument ...]");
    if (failing_call >= 0)
        fail_call(failing_call);
    const char* program = argv[at];
    execv(program, argv + at + 1);
    std::fprintf(stderr, "limited_run: cannot start %s\n", program);
    return 127;
}
