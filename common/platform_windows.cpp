// platform.h on Windows. Strings are UTF-8 throughout the toolset: the
// programs carry a manifest that makes UTF-8 their active code page, so
// argv, fopen and the other narrow calls take UTF-8, and the wide calls
// here convert from it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "common/file_system.h"
#include "common/platform.h"
#include "common/program_info.h"
#include "common/wide_text_windows.h"

namespace {

// The program file's base name without ".exe": what the programs call
// themselves in messages. argv[0] is the command as typed or as Explorer
// gives it, either separator, with or without the extension.
std::string shown_name(const char* argv0)
{
    std::string name(name_of(argv0 != nullptr ? argv0 : ""));
    if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0)
        name.resize(name.size() - 4);
    return name;
}

// What start_program keeps for the whole run.
struct ProgramState {
    std::string name;            // argv[0] points here
    UINT console_output_cp = 0;  // the console's code page before, 0: unchanged
    MemoryStream errors;         // where standard error goes without a console
    std::wstring message_title;  // the message box's title: the program's name
    bool errors_seen = true;     // someone sees standard error (see standard_error_is_seen)
};
ProgramState program;

void restore_console_code_page()
{
    if (program.console_output_cp != 0)
        SetConsoleOutputCP(program.console_output_cp);
}

// True when someone will see what is written to standard error: it goes to
// a file, a pipe or a device, or to a console that the program shares with
// the one that started it (a command prompt). A console that the program
// alone is attached to was made for it by Windows, because it was started
// from Explorer.
bool errors_are_seen()
{
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode) == 0)
        return GetFileType(handle) != FILE_TYPE_UNKNOWN;
    DWORD processes[2] = {};
    return GetConsoleProcessList(processes, 2) > 1;
}

// At the end of a window program without a console: what it wrote to
// standard error, shown in a message box, unless HELMET_MESSAGE_BOX says
// "off".
void show_errors_in_box()
{
    std::fflush(stderr);
    if (message_boxes_off())
        return;
    const std::span<const std::uint8_t> written = memory_bytes(program.errors);
    std::string text(written.begin(), written.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty())
        MessageBoxW(nullptr, widened(text).c_str(), program.message_title.c_str(),
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// Gives the console back. Standard input and output go to NUL from then
// on, and standard error to a memory stream that show_errors_in_box reads
// at the end. Each stream gets a handle of its own first, and the process's
// standard handles are cleared while the console goes: FreeConsole may
// close whatever they name (Wine does), and no stream may be left on a
// handle number that something else gets next. False, with the console
// kept, when the memory stream cannot be made.
bool leave_console()
{
    if (!open_memory_stream(program.errors))
        return false;
    const HANDLE self = GetCurrentProcess();
    HANDLE for_stderr = nullptr;
    DuplicateHandle(self, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(program.errors.stream))),
                    self, &for_stderr, 0, FALSE, DUPLICATE_SAME_ACCESS);
    struct Redirect {
        int fd;
        DWORD standard;
        HANDLE handle;
        int flags;
    };
    const Redirect redirects[] = {
        {0, STD_INPUT_HANDLE,
         CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr),
         _O_RDONLY},
        {1, STD_OUTPUT_HANDLE,
         CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr),
         _O_WRONLY},
        {2, STD_ERROR_HANDLE, for_stderr, _O_WRONLY},
    };
    for (const Redirect& redirect : redirects) {
        const int fd = redirect.handle == INVALID_HANDLE_VALUE || redirect.handle == nullptr
                           ? -1
                           : _open_osfhandle(reinterpret_cast<intptr_t>(redirect.handle),
                                             redirect.flags | _O_BINARY);
        if (fd >= 0) {
            _dup2(fd, redirect.fd);
            _close(fd);
        }
        SetStdHandle(redirect.standard, nullptr);
    }
    FreeConsole();
    for (const Redirect& redirect : redirects)
        SetStdHandle(redirect.standard, reinterpret_cast<HANDLE>(_get_osfhandle(redirect.fd)));
    std::atexit(show_errors_in_box);
    return true;
}

// The files to remove when the program is interrupted (platform.h), and
// the lock that the program and the interruption's thread take them under.
std::array<const char*, 64> to_remove{};
SRWLOCK to_remove_lock = SRWLOCK_INIT;
bool handler_set = false;
std::atomic<int> holds{0};

// Windows calls this on a thread of its own at Ctrl+C, Ctrl+Break and the
// console's closing, and ends the program once it returns FALSE. A rewrite
// in place under way is waited for (Windows gives a closing console 5
// seconds in all); then the files are removed, and the lock stays taken,
// so that the program names or forgets no file until it has ended.
BOOL WINAPI end_on_interrupt(DWORD)
{
    for (int waited = 0; holds.load() > 0 && waited < 4000; waited += 10)
        Sleep(10);
    AcquireSRWLockExclusive(&to_remove_lock);
    for (const char* path : to_remove)
        if (path != nullptr)
            DeleteFileW(widened(path).c_str());
    return FALSE;
}

}  // namespace

void start_program(int argc, char** argv, ProgramKind kind)
{
    program.name = shown_name(argc > 0 ? argv[0] : nullptr);
    if (argc > 0 && argv[0] != nullptr)
        argv[0] = program.name.data();
    program.message_title = widened(program.name);
    // The programs write the same bytes as on POSIX systems: lines end in
    // "\n" alone, and what goes through a pipe is not changed on its way.
    for (std::FILE* stream : {stdin, stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);

    // The console window that Windows opened for a window program would
    // stay empty beside the program's own window.
    // Asked once: once the console is given back, standard error is a file.
    program.errors_seen = errors_are_seen();
    if (kind == ProgramKind::window && !program.errors_seen && leave_console())
        return;
    // The programs write UTF-8 (file names); the console shows it as such
    // while the program runs and its own code page again afterwards.
    const UINT output_cp = GetConsoleOutputCP();
    if (output_cp != 0 && output_cp != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        program.console_output_cp = output_cp;
        std::atexit(restore_console_code_page);
    }
}

bool standard_error_is_seen()
{
    return program.errors_seen;
}

std::int64_t microseconds_since_midnight()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::int64_t seconds = now.wHour * 3600LL + now.wMinute * 60LL + now.wSecond;
    return seconds * 1000000LL + now.wMilliseconds * 1000LL;
}

void sleep_milliseconds(int milliseconds)
{
    Sleep(static_cast<DWORD>(milliseconds));
}

void remove_on_interrupt(const char* path)
{
    AcquireSRWLockExclusive(&to_remove_lock);
    if (!handler_set)
        handler_set = SetConsoleCtrlHandler(end_on_interrupt, TRUE) != 0;
    for (const char*& slot : to_remove)
        if (slot == nullptr) {
            slot = path;
            break;
        }
    ReleaseSRWLockExclusive(&to_remove_lock);
}

void forget_on_interrupt(const char* path)
{
    AcquireSRWLockExclusive(&to_remove_lock);
    for (const char*& slot : to_remove)
        if (slot == path) {
            slot = nullptr;
            break;
        }
    ReleaseSRWLockExclusive(&to_remove_lock);
}

void hold_interrupts()
{
    ++holds;
}

void release_interrupts()
{
    if (holds.load() > 0)
        --holds;
}
