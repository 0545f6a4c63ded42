// Files for the reliability tests, laid out byte by byte: helmet files
// (from support/helmet_builder.h) and frames with a damaged row, and small
// PCX pictures with a palette tail. Also the runs of the programs under the
// script driver that these tests share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "batch_run.h"
#include "common/anim_file.h"
#include "common/frame_codec.h"
#include "helmet_builder.h"
#include "pcx_builder.h"
#include "test_support.h"

namespace hostile {

using test_support::Bytes;

// Frame k of the test files: a wedge of one colour that widens down the
// frame beside a gradient, both shifting with k, so a swapped, flipped or
// shifted picture shows. Coded it mixes literal and repeat runs.
inline FrameImage picture(int frame)
{
    FrameImage image{};
    for (int y = 0; y < FRAME_SIDE; ++y)
        for (int x = 0; x < FRAME_SIDE; ++x) {
            const bool wedge = x < 2 + y / 2;
            const int value = wedge ? 20 + (frame * 29) % 200 : 16 + (3 * x + y + 11 * frame) % 230;
            image[static_cast<std::size_t>(y * FRAME_SIDE + x)] = static_cast<std::uint8_t>(value);
        }
    return image;
}

inline std::vector<FrameImage> pictures(int count)
{
    std::vector<FrameImage> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(picture(i));
    return frames;
}

inline FrameImage rotated_up(FrameImage image, int rows)
{
    rows %= FRAME_SIDE;
    std::rotate(image.begin(), image.begin() + rows * FRAME_SIDE, image.end());
    return image;
}

// Helmet files as the editor's Save writes them, and of frames coded here
// (support/helmet_builder.h).
using helmet_builder::coded;
using helmet_builder::cut;
using helmet_builder::file_of_coded;
using helmet_builder::helmet_file;

// A coded frame of one colour, 48 repeat runs of 48 pixels, with the runs
// of row `row` replaced by the bytes given.
inline Bytes plain_frame_with_row(int row, const Bytes& row_bytes, std::uint8_t colour = 30)
{
    Bytes frame;
    for (int y = 0; y < FRAME_SIDE; ++y) {
        if (y == row) {
            frame.insert(frame.end(), row_bytes.begin(), row_bytes.end());
        } else {
            frame.push_back(0xD1);  // repeat run of 48
            frame.push_back(colour);
        }
    }
    return frame;
}

// ---- PCX pictures ----

// The header fields a hostile PCX test sets; the rest as an image tool
// writes them.
using PcxFields = pcx_test::HeaderFields;
using pcx_test::pcx_header;

// Picture data for 48 lines of 48 bytes that uses every kind of run: lines
// of one run, single bytes below 192, values from 192 up through a run
// header of one, a run that crosses from one line into the next, and a
// header of count 0, which gives no pixel.
inline Bytes pcx_picture_data()
{
    Bytes data;
    for (int line = 0; line < FRAME_SIDE; ++line) {
        if (line == 5) {
            // 40 pixels here; the run of 30 gives 8 more and 22 to line 6.
            data.insert(data.end(), {0xE8, 7});   // 40 of 7
            data.insert(data.end(), {0xC0, 99});  // count 0: nothing
            data.insert(data.end(), {0xDE, 8});   // 30 of 8
        } else if (line == 6) {
            // 22 pixels came from line 5; 26 more.
            for (int x = 0; x < 26; ++x)
                data.push_back(static_cast<std::uint8_t>(x * 7 % 190));
        } else if (line != 1 && line != 2 && line != 46) {
            data.insert(data.end(), {0xF0, static_cast<std::uint8_t>(line)});  // 48 of one value
        } else {
            for (int x = 0; x < 48; x += 4) {
                data.push_back(static_cast<std::uint8_t>(x + line));  // once, below 192
                data.insert(data.end(),
                            {0xC1, static_cast<std::uint8_t>(200 + x % 50)});  // once, 200 and up
                data.insert(data.end(), {0xC2, static_cast<std::uint8_t>(line * 3)});  // twice
            }
        }
    }
    return data;
}

// A palette tail: the byte that precedes the palette, then 768 bytes.
inline Bytes pcx_palette_tail()
{
    Bytes tail = {12};
    for (int i = 0; i < 256; ++i) {
        tail.push_back(static_cast<std::uint8_t>(i));
        tail.push_back(static_cast<std::uint8_t>(255 - i));
        tail.push_back(static_cast<std::uint8_t>(i * 5));
    }
    return tail;
}

inline Bytes pcx_file(const PcxFields& fields = {})
{
    Bytes bytes = pcx_header(fields);
    const Bytes data = pcx_picture_data();
    const Bytes tail = pcx_palette_tail();
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// ---- runs ----

inline std::string bin(const char* program)
{
    return test_support::bin_dir() + "/" + program;
}

// A run of a graphical program under the script driver, in folder, with
// the script's text written beside the files as name.script.
inline batch_run::Job scripted_job(const std::string& folder, const std::string& name,
                                   const char* program, std::vector<std::string> args,
                                   const std::string& script)
{
    const std::string script_path = folder + "/" + name + ".script";
    test_support::write_text(script_path, script);
    batch_run::Job job;
    job.program = bin(program);
    job.args = {program};
    job.args.insert(job.args.end(), args.begin(), args.end());
    job.cwd = folder;
    job.env["HELMET_SCRIPT"] = script_path;
    return job;
}

// What every run must not show: a signal, a hang, or a report of the
// sanitizers (which may end a program with status 1 as well).
inline std::string trouble(const test_support::RunResult& result)
{
    if (result.timed_out)
        return "did not end in time";
    if (result.signal != 0)
        return "ended by signal " + std::to_string(result.signal);
    for (const char* mark : {"Sanitizer", "runtime error", "LeakSanitizer"})
        if (result.err.find(mark) != std::string::npos)
            return "sanitizer report: " + result.err;
    return "";
}

}  // namespace hostile
