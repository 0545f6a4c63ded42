// start_named: starts a Windows program with the first word a test gives,
// as a command typed at a prompt does ("tools\hv" for tools\hv.exe).
//
//   start_named PROGRAM NAME [ARGUMENT ...]
//
// PROGRAM is the file to run; it sees NAME as its argv[0] and the
// arguments after it, quoted as the C runtime reads them back. Standard
// input, output and error are passed on, and the exit status is the
// program's. The program ends with start_named: it runs in a job that is
// killed when start_named's handle on it goes, so a test that kills
// start_named ends the program too. Status 127 when the program cannot be
// started.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// One argument as CommandLineToArgvW and the C runtime split it again:
// quotes around it when it holds a blank or a quote, each quote escaped,
// and backslashes doubled where a quote follows them.
std::wstring quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

}  // namespace

int main()
{
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr || count < 3) {
        std::fputs("usage: start_named PROGRAM NAME [ARGUMENT ...]\n", stderr);
        return 127;
    }
    std::wstring command = quoted(words[2]);
    for (int i = 3; i < count; ++i)
        command += L" " + quoted(words[i]);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(words[1], command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &started)) {
        std::fprintf(stderr, "start_named: cannot start %ls (error %lu)\n", words[1],
                     GetLastError());
        return 127;
    }
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job != nullptr &&
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        AssignProcessToJobObject(job, started.hProcess);
    ResumeThread(started.hThread);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 127;
    GetExitCodeProcess(started.hProcess, &status);
    return static_cast<int>(status);
}
