// The 40 helmets of a helmet file, read and written as the editor keeps
// them: reading fills the helmets that a shorter file lacks, and writing
// always gives a complete 40-frame file with exact frame records.
#pragma once

#include <array>
#include <cstdio>
#include <span>

#include "anim_file.h"
#include "frame_codec.h"
#include "frame_reader.h"

// Helmet k (0..39) is shown to the user as number k + 1. 92,160 bytes: the
// programs allocate one set at start-up.
using HelmetSet = std::array<FrameImage, HELMET_COUNT>;

enum class SaveResult { ok, header_failed, frame_failed };

// Reads the file from its start, whole, into bytes: header and frame table,
// then the frames in order directly behind the table, each decoded straight
// into its helmet. Then fills the helmets that the file lacks
// (fill_missing_helmets). After frame_unreadable the helmets before the
// failed frame are replaced, and the failed one in part.
LoadResult read_helmet_set(std::FILE* stream, AnimHeader& header,
                           std::span<FrameRecord, HELMET_COUNT> table, HelmetSet& helmets,
                           FileBytes& bytes);

// Helmets from frames_read (1..40) up to 39 take the top-left pixel of
// helmet 0, so a one-frame file gives helmet 1 and 39 of one plain colour.
void fill_missing_helmets(HelmetSet& helmets, int frames_read);

// The records of a 40-frame file: data_size the coded length, data_offset
// from 570 on, summed in 16-bit arithmetic (it wraps past 65,535, as no
// reader consults it).
void build_save_records(const HelmetSet& helmets, CodedBuffer& scratch,
                        std::span<FrameRecord, HELMET_COUNT> records);

// Writes magic, count 40, the records and the 40 coded frames at the
// stream's position. The stream is flushed after the header and after each
// frame, so that a write failure is told at the part it hit.
SaveResult write_helmet_set(std::FILE* stream, std::span<const std::uint8_t, 8> magic,
                            std::span<const FrameRecord, HELMET_COUNT> records,
                            const HelmetSet& helmets, CodedBuffer& scratch);
