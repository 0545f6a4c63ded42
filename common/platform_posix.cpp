// platform.h on POSIX systems (Linux, and the web build's emulated system).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "common/platform.h"

void start_program(int, char**, ProgramKind) {}

bool same_file(std::FILE* one, std::FILE* other)
{
    struct stat first {};
    struct stat second {};
    return fstat(fileno(one), &first) == 0 && fstat(fileno(other), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool make_folder(const std::string& path)
{
    return mkdir(path.c_str(), 0777) == 0;
}

std::int64_t microseconds_since_midnight()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const std::int64_t seconds = local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
    return seconds * 1000000LL + now.tv_nsec / 1000;
}

bool open_memory_stream(MemoryStream& memory)
{
    memory.stream = open_memstream(&memory.data, &memory.size);
    return memory.stream != nullptr;
}

std::span<const std::uint8_t> memory_bytes(MemoryStream& memory)
{
    if (memory.stream == nullptr || std::fflush(memory.stream) != 0 || memory.data == nullptr)
        return {};
    return {reinterpret_cast<const std::uint8_t*>(memory.data), memory.size};
}

void close_memory_stream(MemoryStream& memory)
{
    if (memory.stream != nullptr)
        std::fclose(memory.stream);
    std::free(memory.data);
    memory = MemoryStream{};
}
