// window_watch: starts a program that opens one window and measures it from
// outside, through the X server, for display_window_bench.sh:
//
//   window_watch [--idle SECONDS] [--settle MS] program [argument ...]
//
// It notes the time, starts the program (standard output and error to
// /dev/null), waits for a window whose _NET_WM_PID is the program's, then
// captures the window's pixels (XShmGetImage) again and again until they have
// stayed the same for the settle time. The first capture that shows the
// settled picture gives the start-up time; it is late by at most one
// capture, whose time is printed too. With nothing sent to the program, it
// then waits a second and measures SECONDS of idling (none with --idle 0):
// CPU time and wake-ups (voluntary and involuntary context switches) of all
// its threads, from /proc. Then it sends SIGTERM (which the programs take
// as a request to close) and gives the program's peak resident set from
// wait4.
//
// Output, one "name value" a line: window_ms (the window mapped),
// first_screen_ms, capture_ms (one capture's time), idle_cpu_percent (of
// one core) and idle_wakeups_per_s (unless --idle 0), exit_status,
// peak_rss_kb. Status 1 when the program ends early or shows no window
// within 20 s.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PATIENCE_MS = 20000;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

pid_t program_pid = -1;  // ended with the watcher when it fails

[[noreturn]] void fail(const char* why)
{
    std::fprintf(stderr, "window_watch: %s\n", why);
    if (program_pid > 0) {
        kill(program_pid, SIGKILL);
        waitpid(program_pid, nullptr, 0);
    }
    std::exit(1);
}

pid_t start_program(char** argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv);
        _exit(127);
    }
    return pid;
}

long window_pid(Display* display, Window window, Atom net_wm_pid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &value) == Success &&
        value != nullptr) {
        if (count == 1 && format == 32)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(value));
        XFree(value);
    }
    return pid;
}

// The program's mapped top-level window, or None after the patience.
Window find_window(Display* display, pid_t pid)
{
    const Atom net_wm_pid = XInternAtom(display, "_NET_WM_PID", False);
    const auto start = Clock::now();
    while (ms_since(start) < PATIENCE_MS) {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = None;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) !=
            0) {
            for (unsigned int i = 0; i < count && found == None; ++i) {
                XWindowAttributes attributes{};
                if (window_pid(display, children[i], net_wm_pid) == pid &&
                    XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable)
                    found = children[i];
            }
            if (children != nullptr)
                XFree(children);
        }
        if (found != None)
            return found;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            fail("the program ended before it showed a window");
        usleep(500);
    }
    return None;
}

// Captures of one window through shared memory, so that a capture costs
// little more than the copy in the X server.
struct Capturer {
    Display* display = nullptr;
    Window window = None;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};

    bool start(Display* on, Window of)
    {
        display = on;
        window = of;
        XWindowAttributes attributes{};
        if (XShmQueryExtension(display) == 0)
            fail("the X server has no MIT-SHM");
        if (XGetWindowAttributes(display, window, &attributes) == 0)
            return false;  // gone already
        image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth),
                                ZPixmap, nullptr, &segment, static_cast<unsigned>(attributes.width),
                                static_cast<unsigned>(attributes.height));
        if (image == nullptr)
            fail("XShmCreateImage failed");
        segment.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                   IPC_CREAT | 0600);
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        shmctl(segment.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        return XShmAttach(display, &segment) != 0;
    }

    void stop()
    {
        if (image == nullptr)
            return;
        XShmDetach(display, &segment);
        XDestroyImage(image);
        shmdt(segment.shmaddr);
        image = nullptr;
    }

    // FNV-1a over the window's pixels; 0 when the window cannot be read.
    std::uint64_t hash()
    {
        if (XShmGetImage(display, window, image, 0, 0, AllPlanes) == 0)
            return 0;
        std::uint64_t value = 1469598103934665603ull;
        const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * image->height;
        for (std::size_t i = 0; i < bytes; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, image->data + i, std::min<std::size_t>(8, bytes - i));
            value = (value ^ word) * 1099511628211ull;
        }
        return value;
    }
};

// Finds the program's window and gets ready to capture it; SDL makes the
// window anew when its renderer needs another kind (OpenGL), so a window
// that goes is followed to the next one.
Window attach(Display* display, pid_t pid, Capturer& capturer)
{
    const auto start = Clock::now();
    while (ms_since(start) < PATIENCE_MS) {
        const Window window = find_window(display, pid);
        if (window == None)
            break;
        if (capturer.start(display, window) && capturer.hash() != 0)
            return window;
        capturer.stop();
        usleep(1000);
    }
    fail("no window to capture");
}

// Windows come and go while the tree is read (SDL may make one to probe
// its renderers): such errors are not the program's.
int ignore_errors(Display*, XErrorEvent*)
{
    return 0;
}

struct Usage {
    long long cpu_ns = 0;
    long long switches = 0;
};

// CPU time and context switches summed over the program's threads.
Usage usage_of(pid_t pid)
{
    Usage usage;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr)
        return usage;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = tasks + "/" + entry->d_name;
        if (std::FILE* file = std::fopen((task + "/schedstat").c_str(), "r")) {
            long long ns = 0;
            if (std::fscanf(file, "%lld", &ns) == 1)
                usage.cpu_ns += ns;
            std::fclose(file);
        }
        if (std::FILE* file = std::fopen((task + "/status").c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, file) != nullptr) {
                long long count = 0;
                if (std::sscanf(line, "voluntary_ctxt_switches: %lld", &count) == 1 ||
                    std::sscanf(line, "nonvoluntary_ctxt_switches: %lld", &count) == 1)
                    usage.switches += count;
            }
            std::fclose(file);
        }
    }
    closedir(folder);
    return usage;
}

// When the picture settled: the time of its first capture since start,
// and the mean time a capture took.
struct Settled {
    double first_screen_ms = 0;
    double capture_ms = 0;
};

// Captures until the picture has stayed the same for the settle time.
Settled wait_until_settled(Display* display, pid_t pid, Capturer& capturer, Clock::time_point start,
                           int settle_ms)
{
    struct Shot {
        std::uint64_t hash;
        double at_ms;
    };
    std::vector<Shot> shots;
    double capture_total_ms = 0;
    std::size_t first = 0;
    for (;;) {
        const auto before = Clock::now();
        std::uint64_t hash = capturer.hash();
        if (hash == 0) {
            capturer.stop();
            attach(display, pid, capturer);
            hash = capturer.hash();
        }
        capture_total_ms += ms_since(before);
        shots.push_back({hash, ms_since(start)});
        first = shots.size() - 1;
        while (first > 0 && shots[first - 1].hash == hash)
            --first;
        if (hash != 0 && shots.back().at_ms - shots[first].at_ms >= settle_ms)
            break;
        if (ms_since(start) > PATIENCE_MS)
            fail("the picture did not settle");
    }
    return {shots[first].at_ms, capture_total_ms / static_cast<double>(shots.size())};
}

// The processor time and wake-ups of an idle program over idle_seconds. A
// program that has just drawn may still watch the clock a moment (the
// window driver wakes at each tick for a few polls after one that read
// it): idling starts a second after the picture settled.
void report_idle(pid_t pid, double idle_seconds)
{
    usleep(1000000);
    const Usage before = usage_of(pid);
    const auto idle_start = Clock::now();
    usleep(static_cast<useconds_t>(idle_seconds * 1e6));
    const Usage after = usage_of(pid);
    const double idle_s = ms_since(idle_start) / 1000;
    std::printf("idle_cpu_percent %.3f\n",
                100.0 * static_cast<double>(after.cpu_ns - before.cpu_ns) / 1e9 / idle_s);
    std::printf("idle_wakeups_per_s %.1f\n",
                static_cast<double>(after.switches - before.switches) / idle_s);
}

// Ends the program, killing it when it does not end by itself, and prints
// its exit status and peak memory.
void end_program(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    rusage resources{};
    for (int waited = 0; waited < PATIENCE_MS; waited += 10) {
        if (wait4(pid, &status, WNOHANG, &resources) == pid)
            break;
        if (waited + 10 >= PATIENCE_MS) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &resources);
        }
        usleep(10000);
    }
    std::printf("exit_status %d\n",
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    std::printf("peak_rss_kb %ld\n", resources.ru_maxrss);
}

}  // namespace

int main(int argc, char** argv)
{
    double idle_seconds = 5;
    int settle_ms = 300;
    int at = 1;
    for (; at + 1 < argc && argv[at][0] == '-'; at += 2) {
        if (std::strcmp(argv[at], "--idle") == 0)
            idle_seconds = std::atof(argv[at + 1]);
        else if (std::strcmp(argv[at], "--settle") == 0)
            settle_ms = std::atoi(argv[at + 1]);
        else
            fail("usage: window_watch [--idle SECONDS] [--settle MS] program [argument ...]");
    }
    if (at >= argc)
        fail("usage: window_watch [--idle SECONDS] [--settle MS] program [argument ...]");
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        fail("cannot open the display");
    XSetErrorHandler(ignore_errors);

    const auto start = Clock::now();
    const pid_t pid = start_program(argv + at);
    program_pid = pid;
    Capturer capturer;
    attach(display, pid, capturer);
    const double mapped_ms = ms_since(start);
    const Settled settled = wait_until_settled(display, pid, capturer, start, settle_ms);

    std::printf("window_ms %.1f\n", mapped_ms);
    std::printf("first_screen_ms %.1f\n", settled.first_screen_ms);
    std::printf("capture_ms %.1f\n", settled.capture_ms);
    if (idle_seconds > 0)
        report_idle(pid, idle_seconds);
    end_program(pid);
    XCloseDisplay(display);
    return 0;
}
