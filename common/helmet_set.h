// The 40 helmets of a helmet file, read and written as the editor keeps
// them: reading fills the helmets that a shorter file lacks, and writing
// always gives a complete 40-frame file with exact frame records.
#pragma once

#include <array>
#include <cstdio>
#include <span>

#include "anim_file.h"
#include "frame_codec.h"

enum class LoadResult { ok, header_unreadable, bad_format, frame_unreadable };
enum class SaveResult { ok, header_failed, frame_failed };

// Reads the file from its start: header and frame table, then the frames in
// order directly behind the table, each decoded into its helmet. Helmets
// from the file's frame count up to 39 take the top-left pixel of helmet 0.
// After frame_unreadable the helmets before the failed frame are replaced.
LoadResult read_helmet_set(std::FILE* stream, AnimHeader& header,
                           std::span<FrameRecord, HELMET_COUNT> table,
                           std::span<FrameImage* const, HELMET_COUNT> helmets, CodedBuffer& coded,
                           FrameImage& decoded);

// The records of a 40-frame file: data_size the coded length, data_offset
// from 570 on, summed in 16-bit arithmetic (it wraps past 65,535, as no
// reader consults it).
void build_save_records(std::span<const FrameImage* const, HELMET_COUNT> helmets,
                        CodedBuffer& scratch, std::span<FrameRecord, HELMET_COUNT> records);

// Writes magic, count 40, the records and the 40 coded frames at the
// stream's position. The stream is flushed after the header and after each
// frame, so that a write failure is told at the part it hit.
SaveResult write_helmet_set(std::FILE* stream, std::span<const std::uint8_t, 8> magic,
                            std::span<const FrameRecord, HELMET_COUNT> records,
                            std::span<const FrameImage* const, HELMET_COUNT> helmets,
                            CodedBuffer& scratch);
