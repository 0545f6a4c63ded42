// The sheet: all 40 helmets in one picture, 8 columns by 5 rows of 48 x 48
// cells with a 1-pixel gap of colour 0 between neighbouring cells and no
// border, so 8 * 48 + 7 = 391 by 5 * 48 + 4 = 244 pixels. Helmet k (0..39)
// sits in column k % 8 and row k / 8, its top-left pixel at
// (49 * (k % 8), 49 * (k / 8)).
#pragma once

#include <cstdint>
#include <span>

#include "common/helmet_set.h"

inline constexpr int SHEET_COLUMNS = 8;
inline constexpr int SHEET_ROWS = 5;
inline constexpr int SHEET_GAP = 1;
inline constexpr int SHEET_PITCH = FRAME_SIDE + SHEET_GAP;  // 49
inline constexpr int SHEET_WIDTH = SHEET_COLUMNS * FRAME_SIDE + (SHEET_COLUMNS - 1) * SHEET_GAP;
inline constexpr int SHEET_HEIGHT = SHEET_ROWS * FRAME_SIDE + (SHEET_ROWS - 1) * SHEET_GAP;
inline constexpr std::size_t SHEET_PIXELS = static_cast<std::size_t>(SHEET_WIDTH) * SHEET_HEIGHT;
static_assert(SHEET_COLUMNS * SHEET_ROWS == HELMET_COUNT);

// Lays the helmets out on sheet (SHEET_PIXELS indices, row by row); the
// gaps become colour 0.
void compose_sheet(const HelmetSet& helmets, std::span<std::uint8_t, SHEET_PIXELS> sheet);

// Whether pixel (x, y) of the sheet lies in a cell rather than in a gap.
bool in_sheet_cell(int x, int y);

// Takes each helmet back from its cell; the gaps are not looked at.
void cut_sheet(std::span<const std::uint8_t, SHEET_PIXELS> sheet, HelmetSet& helmets);
