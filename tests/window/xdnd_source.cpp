// xdnd_source: drops files on a window as a file manager does, through the
// X drag-and-drop protocol (XDND, version 5), for the real-window tests.
//
//   xdnd_source WINDOW-ID PATH...
//
// It owns the XdndSelection with a window of its own, sends the target
// XdndEnter (offering text/uri-list), XdndPosition over the target's
// middle and, once the target's XdndStatus accepts, XdndDrop; it answers
// the target's selection request with the paths as file:// URIs, one a
// line, and ends when the target sends XdndFinished. Status 0 when the
// target said it took the drop; 1 on any failure, with the reason on
// standard error. Gives up after PATIENCE_MS.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int PATIENCE_MS = 10000;
constexpr long XDND_VERSION = 5;

struct Atoms {
    Atom aware;
    Atom selection;
    Atom enter;
    Atom position;
    Atom status;
    Atom drop;
    Atom finished;
    Atom action_copy;
    Atom uri_list;
};

[[noreturn]] void fail(const char* why)
{
    std::fprintf(stderr, "xdnd_source: %s\n", why);
    std::exit(1);
}

// A file:// URI: every byte but the unreserved ones and '/' as %XX.
std::string file_uri(const std::string& path)
{
    static const char* const HEX = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || std::strchr("-._~/", byte) != nullptr) {
            uri += c;
        } else {
            uri += '%';
            uri += HEX[byte >> 4];
            uri += HEX[byte & 15];
        }
    }
    return uri;
}

void send_message(Display* display, Window target, Atom type, const long (&data)[5])
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// The next event, waiting at most until the deadline.
bool next_event(Display* display, std::chrono::steady_clock::time_point deadline, XEvent& event)
{
    while (XPending(display) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()));
    }
    XNextEvent(display, &event);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        fail("usage: xdnd_source WINDOW-ID PATH...");
    const Window target = std::strtoul(argv[1], nullptr, 0);
    std::string uri_list;
    for (int i = 2; i < argc; ++i)
        uri_list += file_uri(argv[i]) + "\r\n";

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        fail("cannot open the display");
    const Atoms atoms{
        XInternAtom(display, "XdndAware", False),     XInternAtom(display, "XdndSelection", False),
        XInternAtom(display, "XdndEnter", False),     XInternAtom(display, "XdndPosition", False),
        XInternAtom(display, "XdndStatus", False),    XInternAtom(display, "XdndDrop", False),
        XInternAtom(display, "XdndFinished", False),  XInternAtom(display, "XdndActionCopy", False),
        XInternAtom(display, "text/uri-list", False),
    };

    // The target must say which protocol versions it speaks.
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, target, atoms.aware, 0, 1, False, XA_ATOM, &type, &format,
                           &count, &after, &value) != Success ||
        count != 1)
        fail("the window is not XdndAware");
    XFree(value);

    const Window source =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, atoms.selection, source, CurrentTime);
    if (XGetSelectionOwner(display, atoms.selection) != source)
        fail("cannot own the XdndSelection");

    XWindowAttributes attributes{};
    XGetWindowAttributes(display, target, &attributes);
    int root_x = 0;
    int root_y = 0;
    Window child = None;
    XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2,
                          attributes.height / 2, &root_x, &root_y, &child);

    const long source_id = static_cast<long>(source);
    send_message(display, target, atoms.enter,
                 {source_id, XDND_VERSION << 24, static_cast<long>(atoms.uri_list), 0, 0});
    send_message(display, target, atoms.position,
                 {source_id, 0, (static_cast<long>(root_x) << 16) | root_y, CurrentTime,
                  static_cast<long>(atoms.action_copy)});

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PATIENCE_MS);
    bool dropped = false;
    XEvent event{};
    while (next_event(display, deadline, event)) {
        if (event.type == ClientMessage && event.xclient.message_type == atoms.status) {
            if ((event.xclient.data.l[1] & 1) == 0)
                fail("the window refused the drop");
            if (!dropped)
                send_message(display, target, atoms.drop, {source_id, 0, CurrentTime, 0, 0});
            dropped = true;
        } else if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = display;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = None;
            if (request.selection == atoms.selection && request.target == atoms.uri_list) {
                XChangeProperty(display, request.requestor, request.property, atoms.uri_list, 8,
                                PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uri_list.data()),
                                static_cast<int>(uri_list.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished) {
            XCloseDisplay(display);
            return 0;
        }
    }
    fail(dropped ? "the window did not finish the drop" : "the window gave no status");
}
