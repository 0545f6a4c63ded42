// Leaks that LeakSanitizer finds at exit in system libraries that SDL
// loads, and that no program can free: libdbus keeps blocks for the
// process's life on purpose. Linked into the programs that open windows in
// the sanitizer build only, so that a window run ends with its own status;
// leaks anywhere else, ours above all, are still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

// Without this the runtime lists the suppressions it used on standard
// error at every exit, after the program's own messages.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
