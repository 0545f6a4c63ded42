#include "helmtool/sheet.h"

#include <algorithm>

namespace {

std::size_t cell_start(int helmet)
{
    const int x = SHEET_PITCH * (helmet % SHEET_COLUMNS);
    const int y = SHEET_PITCH * (helmet / SHEET_COLUMNS);
    return static_cast<std::size_t>(SHEET_WIDTH) * y + x;
}

}  // namespace

void compose_sheet(const HelmetSet& helmets, std::span<std::uint8_t, SHEET_PIXELS> sheet)
{
    std::fill(sheet.begin(), sheet.end(), 0);
    for (int k = 0; k < HELMET_COUNT; ++k) {
        const std::size_t start = cell_start(k);
        for (int row = 0; row < FRAME_SIDE; ++row) {
            const auto from = helmets[k].begin() + FRAME_SIDE * row;
            std::copy(from, from + FRAME_SIDE,
                      sheet.begin() + static_cast<std::ptrdiff_t>(start + SHEET_WIDTH * row));
        }
    }
}

bool in_sheet_cell(int x, int y)
{
    return x % SHEET_PITCH < FRAME_SIDE && y % SHEET_PITCH < FRAME_SIDE;
}

void cut_sheet(std::span<const std::uint8_t, SHEET_PIXELS> sheet, HelmetSet& helmets)
{
    for (int k = 0; k < HELMET_COUNT; ++k) {
        const std::size_t start = cell_start(k);
        for (int row = 0; row < FRAME_SIDE; ++row) {
            const auto from =
                sheet.begin() + static_cast<std::ptrdiff_t>(start + SHEET_WIDTH * row);
            std::copy(from, from + FRAME_SIDE, helmets[k].begin() + FRAME_SIDE * row);
        }
    }
}
