// An open stream that closes itself: the one owner type for std::FILE in
// the toolset.
#pragma once

#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

// Closes the stream when it goes; release() hands it on unclosed.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;
